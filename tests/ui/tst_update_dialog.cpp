/*
 * Builds the update dialog from hand-made release data and checks its texts, its buttons and the
 * address it opens. No browser takes part: initTestCase routes a list of URL schemes to a recorder
 * object, init empties the recorder before each test or row, and the tests compare the recorded
 * list after a click. cleanupTestCase removes the routes while the recorder still exists.
 */
#include <QtTest>

#include "build_config.h"
#include "ui/dialogs/update_dialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace {

// Taken without a slash at its end, since both DASHBOARD and the site path row add their own.
const QString BASE = QStringLiteral(VANDREL_STORE_BASE);
const QString DASHBOARD = BASE + QStringLiteral("/");

// A release with fixed version and code; the code 5 is what the expected "(kode 5)" comes from.
// Tests vary the notes and the address, and version_and_notes overwrites the version afterwards.
UpdateInfo release(const QString &changelog, const QString &download_url = QStringLiteral("https://cdn.example.net/v.exe"))
{
    UpdateInfo info;
    info.version = QStringLiteral("4.1.0");
    info.version_code = 5;
    info.download_url = download_url;
    info.changelog = changelog;
    return info;
}

} // namespace

// Stands in for the browser: every address handed to the desktop is recorded, whatever its scheme.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by its name given as a string, so a rename is not caught by
    // the compiler.
    void open(const QUrl &url) { urls << url; }
};

// The recorder is a member so that it outlives the handlers that point to it.
class TestUpdateDialog : public QObject {
    Q_OBJECT

    OpenedUrls opened;
    // An address whose scheme is not listed here would go to the real desktop and leave the
    // recorder empty.
    const QStringList schemes{"http", "https", "file", "javascript", "data", "ftp"};

private slots:
    void initTestCase()
    {
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &opened, "open");
    }

    void cleanupTestCase()
    {
        for (const QString &scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // Qt Test calls init before each data row too, so every row starts with an empty list.
    void init() { opened.urls.clear(); }

    // The dialog is never shown here, so these are the values its constructor sets.
    void frame_and_buttons()
    {
        UpdateAvailableDialog dlg(release(QStringLiteral("x")));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Update Tersedia"));
        QVERIFY(dlg.isModal());
        QCOMPARE(dlg.minimumWidth(), 420);
        QCOMPARE(dlg.size(), QSize(460, 360));
        QCOMPARE(dlg.lbl_title->text(), QStringLiteral("Update Tersedia!"));
        QCOMPARE(dlg.lbl_title->objectName(), QStringLiteral("updTitle"));
        QCOMPARE(dlg.lbl_version->objectName(), QStringLiteral("updVer"));
        QVERIFY(dlg.txt_changelog->isReadOnly());
        QCOMPARE(dlg.btn_later->text(), QStringLiteral("Nanti"));
        QCOMPARE(dlg.btn_later->objectName(), QStringLiteral("updLater"));
        QCOMPARE(dlg.btn_download->text(), QStringLiteral("Buka Dashboard Unduhan"));
        QCOMPARE(dlg.btn_download->objectName(), QStringLiteral("updDownload"));
    }

    // The server's texts are shown as they are: never as markup, notes trimmed, a stock line
    // when there are none.
    void version_and_notes_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("changelog");
        QTest::addColumn<QString>("version_line");
        QTest::addColumn<QString>("notes");
        QTest::newRow("notes on lines") << "4.1.0" << "Lebih cepat\nIkon baru"
                                        << "Versi baru: v4.1.0  (kode 5)" << "Lebih cepat\nIkon baru";
        QTest::newRow("blanks around the notes") << "4.1.0" << "  \n Lebih cepat \n\n"
                                                 << "Versi baru: v4.1.0  (kode 5)" << "Lebih cepat";
        QTest::newRow("no notes") << "4.1.0" << "" << "Versi baru: v4.1.0  (kode 5)" << "Perbaikan & peningkatan.";
        // Trimming comes before the test for empty notes: blanks alone also lead to the stock
        // line.
        QTest::newRow("blank notes") << "4.1.0" << " \n\t " << "Versi baru: v4.1.0  (kode 5)"
                                     << "Perbaikan & peningkatan.";
        QTest::newRow("no version") << "" << "x" << "Versi baru: v  (kode 5)" << "x";
        // The %2 catches chained QString::arg calls: once the version is inserted, a second arg
        // would replace its %2 with the code and give "v<b>5</b> 5  (kode 5)".
        QTest::newRow("markup stays text") << "<b>5</b> %2" << "<img src=\"x\"><b>tebal</b>"
                                           << "Versi baru: v<b>5</b> %2  (kode 5)" << "<img src=\"x\"><b>tebal</b>";
    }

    void version_and_notes()
    {
        QFETCH(QString, version);
        QFETCH(QString, changelog);
        QFETCH(QString, version_line);
        QFETCH(QString, notes);
        UpdateInfo info = release(changelog);
        info.version = version;
        UpdateAvailableDialog dlg(info);
        QCOMPARE(dlg.lbl_version->text(), version_line);
        // text() returns the raw string even for a label that renders markup, so the format has to
        // be checked separately.
        QCOMPARE(dlg.lbl_version->textFormat(), Qt::PlainText);
        // Notes set as HTML would come back without their tags, as "tebal" alone in the markup
        // row.
        QCOMPARE(dlg.txt_changelog->toPlainText(), notes);
    }

    // Only an http or https address reaches the browser; anything else opens the dashboard.
    void download_button_opens_web_addresses_only_data()
    {
        QTest::addColumn<QString>("download_url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https") << "https://cdn.example.net/vandrel-4.1.0.exe" << "https://cdn.example.net/vandrel-4.1.0.exe";
        QTest::newRow("blanks around") << " https://cdn.example.net/v.exe " << "https://cdn.example.net/v.exe";
        QTest::newRow("empty") << "" << DASHBOARD;
        QTest::newRow("javascript") << "javascript:alert(document.cookie)" << DASHBOARD;
        QTest::newRow("file") << "file:///C:/Windows/System32/calc.exe" << DASHBOARD;
        // A path without scheme or host is the exception to the fallback: it is joined to the base
        // address.
        QTest::newRow("site path") << "/dl/v.exe" << BASE + "/dl/v.exe";
    }

    void download_button_opens_web_addresses_only()
    {
        QFETCH(QString, download_url);
        QFETCH(QString, expected);
        UpdateAvailableDialog dlg(release(QString(), download_url));
        // Shown first, as the check for a hidden dialog would otherwise hold without any click.
        dlg.show();
        dlg.btn_download->click();
        // Comparing the whole list also proves that exactly one address was opened.
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(expected)});
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(!dlg.isVisible());
    }

    void later_closes_without_opening()
    {
        UpdateAvailableDialog dlg(release(QString()));
        dlg.show();
        dlg.btn_later->click();
        // Rejected is 0, the result a dialog starts with, so the hidden dialog below is the real
        // proof that the button worked.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!dlg.isVisible());
        QVERIFY(opened.urls.isEmpty());
    }
};

// Widgets need the QApplication this macro creates. The moc output below covers both Q_OBJECT
// classes declared in this .cpp file.
QTEST_MAIN(TestUpdateDialog)
#include "tst_update_dialog.moc"
