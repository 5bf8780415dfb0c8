/*
 * Checks which folders the program reads from and writes to, first for the test executable itself
 * and then for layouts built below one temporary root. initTestCase() redirects the environment
 * before a path is asked for. The data rows name folders relative to the root; make_dir() creates
 * them and full() turns them back into absolute paths. The rows share the root, so what one row
 * makes is still there for the next, apart from the Videos folder, which is removed at the end of
 * a row that passes.
 */
#include <QtTest>

#include "core/app/app_paths.h"

// The three layouts a program can run from, built in a temporary folder, with the user's
// folders (cache, Videos, home) pointed inside it too.
class TestAppPaths : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_root;

    QString make_dir(const QString &relative)
    {
        const QString path = m_root + "/" + relative;
        QDir().mkpath(path);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // Paths are compared as text, so a temporary folder reached through a symbolic link is
        // resolved once here and not in each comparison.
        m_root = QFileInfo(m_tmp.path()).canonicalFilePath();
        qputenv("HOME", (m_root + "/home").toUtf8());
        qputenv("XDG_CACHE_HOME", (m_root + "/cache").toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_root + "/config").toUtf8());
        make_dir("home");
        make_dir("config");
        // The XDG user-dirs file names the Videos folder, with $HOME standing for the folder set
        // above. The expected path is therefore home/Filmku, a name that no default would produce.
        // The file is flushed when `dirs` goes out of scope, before the first test runs.
        QFile dirs(m_root + "/config/user-dirs.dirs");
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_VIDEOS_DIR=\"$HOME/Filmku\"\n");
    }

    void roots_are_the_executable_folder_without_internal()
    {
        const QString exe_dir = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
        QCOMPARE(writable_root(), exe_dir);
        // An executable folder that does hold _internal has that as its resource root, so the
        // comparison applies without it alone.
        if (!QFileInfo::exists(exe_dir + "/_internal"))
            QCOMPARE(resource_root(), exe_dir);
        QVERIFY(app_temp_dir().endsWith(QStringLiteral("app/temp")));
    }

    // Each row: folders made under the root, the executable's folder, then what the program
    // decides (paths relative to the root; "/proc" stands for a folder not even root can write).
    void layouts_decide_the_folders_data()
    {
        QTest::addColumn<QStringList>("made");
        QTest::addColumn<QString>("exe_dir");
        QTest::addColumn<QString>("resources");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("temp_base");
        QTest::addColumn<QString>("output");

        QTest::newRow("portable folder") << QStringList{"portable"} << "portable" << "portable" << false
                                         << "portable" << "portable";
        QTest::newRow("frozen build: _internal before a data folder")
            << QStringList{"frozen/bin/_internal", "frozen/share/vandrel"} << "frozen/bin" << "frozen/bin/_internal"
            << false << "frozen/bin" << "frozen/bin";
        // Installed: never beside itself, whether or not the folder accepts files (as root it does).
        QTest::newRow("installed under a prefix")
            << QStringList{"usr/bin", "usr/share/vandrel", "home/Filmku"} << "usr/bin" << "usr/share/vandrel" << true
            << "cache/tst_app_paths" << "home/Filmku";
        QTest::newRow("installed, no Videos folder")
            << QStringList{"opt/bin", "opt/share/vandrel"} << "opt/bin" << "opt/share/vandrel" << true
            << "cache/tst_app_paths" << "home";
        // The name starts with the program's own; a match by prefix would count this folder as
        // installed.
        QTest::newRow("data folder of another program")
            << QStringList{"other/bin", "other/share/vandrel-old"} << "other/bin" << "other/bin" << false
            << "other/bin" << "other/bin";
        QTest::newRow("read-only folder") << QStringList{"home/Filmku"} << "/proc" << "/proc" << false
                                          << "cache/tst_app_paths" << "home/Filmku";
    }

    void layouts_decide_the_folders()
    {
        QFETCH(QStringList, made);
        QFETCH(QString, exe_dir);
        QFETCH(QString, resources);
        QFETCH(bool, installed);
        QFETCH(QString, temp_base);
        QFETCH(QString, output);
        for (const QString &dir : made)
            make_dir(dir);
        const auto full = [&](const QString &path) { return path.startsWith('/') ? path : m_root + "/" + path; };

        const AppLayout layout = app_layout_for(full(exe_dir));
        QCOMPARE(layout.exe_dir, full(exe_dir));
        QCOMPARE(layout.resource_root, full(resources));
        QCOMPARE(layout.installed, installed);
        QCOMPARE(temp_base_root_for(layout), full(temp_base));
        QCOMPARE(default_output_dir_for(layout), full(output));
        // The row "installed, no Videos folder" expects the output in home itself, so the Videos
        // folder an earlier row made must not stay.
        QDir(m_root + "/home/Filmku").removeRecursively();
        // The write probe leaves nothing behind.
        if (!exe_dir.startsWith('/'))
            QCOMPARE(QDir(full(exe_dir)).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_app_paths.moc"
