#include <QtTest>

#include "core/app_paths.h"

class TestAppPaths : public QObject {
    Q_OBJECT
private slots:
    void roots_are_the_executable_folder_without_internal()
    {
        const QString exe_dir = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
        QCOMPARE(writable_root(), exe_dir);
        if (!QFileInfo::exists(exe_dir + "/_internal"))
            QCOMPARE(resource_root(), exe_dir);
        QVERIFY(app_temp_dir().endsWith(QStringLiteral("app/temp")));
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_app_paths.moc"
