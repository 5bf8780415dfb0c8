/*
 * Checks a modal dialog that shows a QR image and, given a number of seconds, refuses to close
 * until they have run out and then closes itself. The countdown tests run on real timers, so they
 * poll for the next state with a timeout and count the finished signal to catch a second close.
 * The image tests write files of known size into a temporary folder and compare the scaled pixmap
 * or the error text. The functions that list and choose image paths are tested apart from the
 * dialog.
 */
#include <QtTest>

#include "ui/dialogs/sawer_dialog.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

// An image of the given size in `dir`, under `name`.
QString write_image(const QString &dir, const QString &name, const QSize &size)
{
    // The data is PNG whatever name is asked for, so a file called mandiri.webp holds a PNG as
    // well. That is enough for the search test, which needs the file to exist and does not load
    // it.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString path = QDir(dir).filePath(name);
    // Saving does not create missing folders, so the parent is made first. A failed save gives an
    // empty path, which callers can test for.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "PNG") ? path : QString();
}

// Reads the window flags, which the dialog changes when the countdown ends.
bool has_close_button(const QWidget &w)
{
    return w.windowFlags().testFlag(Qt::WindowCloseButtonHint);
}

} // namespace

// The temporary folder serves the whole run; the image cases use subfolders a to d, so they do not
// meet each other's files.
class TestSawerDialog : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // No test creates the folder "nowhere", so this path stands for a missing image wherever the
    // picture does not matter.
    QString no_image() const { return m_dir.filePath(QStringLiteral("nowhere/qris.png")); }

private slots:
    // When this first step fails, Qt Test skips the remaining tests, which need the folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void frame()
    {
        SawerDialog dlg(nullptr, 0, no_image());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Sawer"));
        QVERIFY(dlg.isModal());
        QVERIFY(!dlg.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        QCOMPARE(dlg.size(), QSize(420, 560));
        // The dialog opens larger than its minimum, so it can still be made smaller.
        QCOMPARE(dlg.minimumSize(), QSize(340, 420));
        QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("sawerTitle"))->text(), QStringLiteral("Dukung Aplikasi ini"));
        QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("sawerHint"))->text(),
                 QStringLiteral("Boleh Sawer Uang Kopi Seikhlasnya"));
        QCOMPARE(dlg.qr_label->objectName(), QStringLiteral("sawerQrFrame"));
        QCOMPARE(dlg.lbl_count->objectName(), QStringLiteral("sawerCountdown"));
        QCOMPARE(dlg.btn_close->objectName(), QStringLiteral("sawerCloseButton"));
        QCOMPARE(dlg.btn_close->minimumWidth(), 160);
    }

    // Without a countdown (or with a negative one) the dialog closes at once.
    void no_countdown_closes_at_once_data()
    {
        QTest::addColumn<int>("countdown");
        QTest::newRow("0") << 0;
        // A negative countdown counts as none: remaining() must give 0, not -3.
        QTest::newRow("-3") << -3;
    }

    void no_countdown_closes_at_once()
    {
        QFETCH(int, countdown);
        SawerDialog dlg(nullptr, countdown, no_image());
        dlg.show();
        QCOMPARE(dlg.remaining(), 0);
        QCOMPARE(dlg.btn_close->text(), QStringLiteral("Tutup"));
        QVERIFY(dlg.btn_close->isEnabled());
        QCOMPARE(dlg.lbl_count->text(), QStringLiteral("Scan QRIS Mandiri \u2014 terima kasih"));
        QVERIFY(has_close_button(dlg));
        // Escape reaches QDialog as a reject, hence the Rejected result checked below.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // While counting, Escape, the title-bar close and reject() do nothing; at 0 the button is
    // enabled, and the dialog closes by itself shortly after, once.
    void countdown_blocks_closing_then_closes_itself()
    {
        SawerDialog dlg(nullptr, 2, no_image());
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.show();
        QCOMPARE(dlg.btn_close->text(), QStringLiteral("Tunggu 2s"));
        QVERIFY(!dlg.btn_close->isEnabled());
        QCOMPARE(dlg.lbl_count->text(), QStringLiteral("Menutup otomatis dalam 2s\u2026"));
        QVERIFY(!has_close_button(dlg));

        // Three separate ways out are tried: the key, a close event, for which close() returns
        // false when it is refused, and a direct call of reject().
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.close());
        dlg.reject();
        QVERIFY(dlg.isVisible());

        // The text is polled for up to 5 seconds, since the moment of a timer tick is not exact.
        // The label is then compared at once, because both texts must change in the same tick.
        QTRY_COMPARE_WITH_TIMEOUT(dlg.btn_close->text(), QStringLiteral("Tunggu 1s"), 5000);
        QCOMPARE(dlg.lbl_count->text(), QStringLiteral("Menutup otomatis dalam 1s\u2026"));
        // One tick has passed but a second remains, so Escape must still be refused.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());

        // The button becoming usable marks the end of the countdown; the texts and the close
        // button in the title bar must have changed along with it.
        QTRY_VERIFY_WITH_TIMEOUT(dlg.btn_close->isEnabled(), 5000);
        QCOMPARE(dlg.btn_close->text(), QStringLiteral("Terima kasih"));
        QCOMPARE(dlg.lbl_count->text(), QStringLiteral("Menutup\u2026"));
        QVERIFY(has_close_button(dlg));
        QVERIFY(dlg.isVisible()); // shown again after its flags changed

        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 5000);
        // Closing by itself counts as Accepted, unlike the Rejected a user gets with Escape.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The extra wait gives a second close time to show up in the count.
        QTest::qWait(200);
        QCOMPARE(finished.count(), 1);
    }

    // Once the countdown is over the user may close it any way before it closes itself, and the
    // pending automatic close does not close it a second time.
    void closing_by_hand_after_the_countdown()
    {
        SawerDialog dlg(nullptr, 1, no_image());
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.show();
        QTRY_VERIFY_WITH_TIMEOUT(dlg.btn_close->isEnabled(), 5000);
        // The key is sent as soon as the button is enabled, in the short span before the dialog
        // would close itself.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // This wait gives the pending automatic close time to fire. If it still acted, the count
        // would be 2 or the result would turn into Accepted.
        QTest::qWait(800);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // The image fits inside 340 x 400 with its proportions; a missing or unreadable file
    // leaves a message instead of the image.
    void image_area_data()
    {
        QTest::addColumn<QString>("file");      // under the test folder; "" for none
        QTest::addColumn<QSize>("image_size");  // written as a PNG; invalid: garbage bytes
        QTest::addColumn<QSize>("shown_size");  // invalid: a text is shown
        QTest::addColumn<QString>("text");
        // The scale is the smaller of 340 / width and 400 / height. For 600 x 800 that is
        // min(0.57, 0.5) = 0.5, which gives 300 x 400.
        QTest::newRow("portrait") << "a/qris.png" << QSize(600, 800) << QSize(300, 400) << "";
        // Here the width decides: min(0.34, 0.8) = 0.34 turns 1000 x 500 into 340 x 170.
        QTest::newRow("landscape") << "b/qris.png" << QSize(1000, 500) << QSize(340, 170) << "";
        // The factor may exceed 1: min(3.4, 4) = 3.4 makes 100 x 100 fill the width.
        QTest::newRow("small is enlarged") << "c/qris.png" << QSize(100, 100) << QSize(340, 340) << "";
        QTest::newRow("missing") << "" << QSize() << QSize()
                                 << "File QRIS tidak ditemukan\nassets/mandiri.webp atau assets/qris.png";
        // The message names the file without its folder.
        QTest::newRow("unreadable") << "d/mandiri.webp" << QSize() << QSize() << "Gagal memuat QRIS:\nmandiri.webp";
    }

    void image_area()
    {
        QFETCH(QString, file);
        QFETCH(QSize, image_size);
        QFETCH(QSize, shown_size);
        QFETCH(QString, text);
        QString path = no_image();
        if (!file.isEmpty()) {
            if (image_size.isValid()) {
                path = write_image(m_dir.path(), file, image_size);
            } else {
                path = m_dir.filePath(file);
                QDir().mkpath(QFileInfo(path).absolutePath());
                // The file object closes at the end of this block, so the bytes are on disk before
                // the dialog reads them.
                QFile garbage(path);
                QVERIFY(garbage.open(QIODevice::WriteOnly));
                garbage.write("bukan gambar");
            }
        }
        SawerDialog dlg(nullptr, 0, path);
        if (shown_size.isValid()) {
            // Qt::ReturnByValue selects the overload that returns a pixmap object; for a label
            // without an image that object is null, which the other branch relies on.
            QCOMPARE(dlg.qr_label->pixmap(Qt::ReturnByValue).size(), shown_size);
            // The error colours belong to the text message and must not be set around an image.
            QVERIFY(dlg.qr_label->styleSheet().isEmpty());
        } else {
            QVERIFY(dlg.qr_label->pixmap(Qt::ReturnByValue).isNull());
            QCOMPARE(dlg.qr_label->text(), text);
            QCOMPARE(dlg.qr_label->styleSheet(), QStringLiteral("color: #fca5a5; background: #312e81; padding: 16px;"));
        }
    }

    // The placeholder shipped in assets/ is an image the dialog can show.
    void shipped_placeholder_loads()
    {
        // The macro has to be a string literal, because it is joined with the rest of the path at
        // compile time.
        const QString shipped = QStringLiteral(VANDREL_SOURCE_DIR "/assets/qris.png");
        SawerDialog dlg(nullptr, 0, shipped);
        QVERIFY(!dlg.qr_label->pixmap(Qt::ReturnByValue).isNull());
    }

    void image_candidates_in_order()
    {
        // The first folder is tried with assets and then app/assets, the other two with assets
        // alone, and webp comes before png in each place. The list is made from the names, without
        // asking which files exist.
        QCOMPARE(qris_image_candidates(QStringLiteral("/r"), QStringLiteral("/d"), QStringLiteral("/w")),
                 (QStringList{"/r/assets/mandiri.webp", "/r/assets/qris.png", "/r/app/assets/mandiri.webp",
                              "/r/app/assets/qris.png", "/d/assets/mandiri.webp", "/d/assets/qris.png",
                              "/w/assets/mandiri.webp", "/w/assets/qris.png"}));
    }

    // The first existing candidate wins; with none, the first candidate is named.
    void image_search_takes_first_existing_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("found");
        // With nothing on disk the answer is still a path, the first candidate, so a message has a
        // file to name.
        QTest::newRow("none") << QStringList{} << "r/assets/mandiri.webp";
        QTest::newRow("working folder only") << QStringList{"w/assets/qris.png"} << "w/assets/qris.png";
        // Both files exist; app/assets under the first folder stands third in the list and the
        // second folder's webp fifth, so the former wins.
        QTest::newRow("app/assets before the development root")
            << QStringList{"d/assets/mandiri.webp", "r/app/assets/qris.png"} << "r/app/assets/qris.png";
        // The png is created first here, which shows that the list decides and not the age of the
        // files.
        QTest::newRow("webp before png") << QStringList{"r/assets/qris.png", "r/assets/mandiri.webp"}
                                         << "r/assets/mandiri.webp";
    }

    void image_search_takes_first_existing()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, found);
        // A new folder for each data row keeps the files of one row from being found by the next.
        QTemporaryDir dir;
        for (const QString &relative : present)
            QVERIFY(!write_image(dir.path(), relative, QSize(10, 10)).isEmpty());
        const QDir root(dir.path());
        QCOMPARE(first_existing_or_first(qris_image_candidates(root.filePath("r"), root.filePath("d"), root.filePath("w"))),
                 root.filePath(found));
    }
};

// Supplies main with a QApplication, which the widgets need.
QTEST_MAIN(TestSawerDialog)
#include "tst_sawer_dialog.moc"
