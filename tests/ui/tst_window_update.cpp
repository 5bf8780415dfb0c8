#include <QtTest>

#include "catalogue_server.h"
#include "ui/window/main_window.h"
#include "ui/window/startup_prompts.h"
#include "ui/dialogs/sawer_dialog.h"
#include "ui/pages/log_page.h"
#include "ui/dialogs/update_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpSocket>

#include <memory>

#include "ui_helpers.h"

namespace {

QByteArray catalogue(int code)
{
    return QByteArray("{'apps':[{'id':'vandrel-win','version':'4.1.0','version_code':" + QByteArray::number(code) +
                      ",'exe_url':'https://cdn.example.net/v.exe','changelog':'Lebih cepat'}]}")
        .replace('\'', '"');
}

// Watches the top-level windows from the event loop (the dialogs run loops of their own): notes
// each support and update dialog once, and whether an update dialog was ever up together with a
// support dialog. Update dialogs are answered "Nanti"; support dialogs without a countdown "Tutup".
class DialogWatch {
public:
    DialogWatch()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    QStringList sawer_buttons;  // each support dialog's button text when first seen
    QStringList update_lines;   // each update dialog's version line
    QList<QWidget *> update_parents;
    bool overlapped = false;

private:
    void poll()
    {
        bool sawer_up = false;
        QList<UpdateAvailableDialog *> updates;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto *sawer = qobject_cast<SawerDialog *>(w)) {
                sawer_up = true;
                if (!sawer->property("seen").toBool()) {
                    sawer->setProperty("seen", true);
                    sawer_buttons << sawer->btn_close->text();
                }
                if (sawer->btn_close->text() == QStringLiteral("Tutup"))
                    sawer->btn_close->click();
            } else if (auto *update = qobject_cast<UpdateAvailableDialog *>(w)) {
                updates << update;
            }
        }
        if (sawer_up && !updates.isEmpty())
            overlapped = true;
        for (UpdateAvailableDialog *update : updates) {
            update_lines << update->lbl_version->text();
            update_parents << update->parentWidget();
            update->btn_later->click();
        }
    }

    QTimer m_timer;
};

} // namespace

class TestWindowUpdate : public QObject {
    Q_OBJECT

    QTemporaryDir m_nowhere;

    // No FFmpeg tools (the box is answered), so no encoder detection runs at the first show.
    std::unique_ptr<MainWindow> make_window(const QString &catalogue_url)
    {
        ui_test::SeenBox box;
        ui_test::answer_next_message_box(QMessageBox::Ok, &box);
        auto w = std::make_unique<MainWindow>(ui_test::roots_in(m_nowhere.path(), false));
        w->startup_prompts()->set_update_source(catalogue_url, 10000);
        w->startup_prompts()->set_sawer_countdown(3);
        return w;
    }

    static QString update_log_lines(const MainWindow &w)
    {
        QStringList lines;
        for (const QString &line : w.log_page()->text().split('\n'))
            if (line.startsWith(QStringLiteral("[Update]")))
                lines << line;
        return lines.join('\n');
    }

private slots:
    void initTestCase() { QVERIFY(m_nowhere.isValid()); }

    // The release prompt never shows on top of the start-up support dialog, shows once after it
    // has closed when the catalogue names a higher code, and not at all otherwise.
    void update_prompt_follows_the_startup_dialog_data()
    {
        QTest::addColumn<QString>("server");  // "answer", "hold" (until the dialog has closed), "silent"
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("prompts");
        QTest::addColumn<QString>("logged");
        QTest::newRow("answer while the dialog is open") << "answer" << 5 << 1 << "[Update] Tersedia v4.1.0 (kode 5).";
        QTest::newRow("answer after the dialog has closed") << "hold" << 5 << 1 << "[Update] Tersedia v4.1.0 (kode 5).";
        QTest::newRow("equal code") << "answer" << 4 << 0 << "";
        QTest::newRow("server never answers") << "silent" << 5 << 0 << "";
    }

    void update_prompt_follows_the_startup_dialog()
    {
        QFETCH(QString, server);
        QFETCH(int, code);
        QFETCH(int, prompts);
        QFETCH(QString, logged);

        test_http::CatalogueServer http;
        QVERIFY(http.listening());
        const QByteArray answer = test_http::response(200, catalogue(code));
        QPointer<QTcpSocket> held;
        http.set_answer([&](QTcpSocket *socket, const QByteArray &) {
            if (server == "answer") {
                socket->write(answer);
                socket->disconnectFromHost();
            } else if (server == "hold") {
                held = socket;
            }
        });

        auto w = make_window(http.url("/apps/apps.json"));
        if (server == "silent")
            w->startup_prompts()->set_update_source(http.url("/apps/apps.json"), 500);
        DialogWatch watch;
        w->show();
        QTRY_COMPARE_WITH_TIMEOUT(watch.sawer_buttons, QStringList{QStringLiteral("Tunggu 3s")}, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(http.requests().size(), 1, 5000);

        if (server == "answer" && prompts > 0) {
            // The check has its answer while the support dialog is still counting down.
            QTRY_VERIFY_WITH_TIMEOUT(w->startup_prompts()->pending_update() != nullptr, 5000);
            QVERIFY(!w->startup_prompts()->sawer_done());
            QVERIFY(watch.update_lines.isEmpty());
        }
        QTRY_VERIFY_WITH_TIMEOUT(w->startup_prompts()->sawer_done(), 10000);
        if (server == "hold") {
            QVERIFY(w->startup_prompts()->pending_update() == nullptr);
            QVERIFY(held);
            held->write(answer);
            held->disconnectFromHost();
        }

        // The check has ended (the silent server is given up on after its time-out) and its
        // result has been delivered.
        QTRY_VERIFY_WITH_TIMEOUT(!w->startup_prompts()->update_check_running(), 10000);
        QTest::qWait(100);
        QTRY_COMPARE_WITH_TIMEOUT(watch.update_lines.size(), prompts, 5000);
        QVERIFY(!watch.overlapped);
        QCOMPARE(update_log_lines(*w), logged);
        if (prompts > 0) {
            QCOMPARE(watch.update_lines.first(), QStringLiteral("Versi baru: v4.1.0  (kode 5)"));
            QCOMPARE(watch.update_parents.first(), static_cast<QWidget *>(w.get()));
        }

        // Once per run, whoever asks again.
        w->startup_prompts()->try_prompt_update();
        QTest::qWait(100);
        QCOMPARE(watch.update_lines.size(), prompts);
        QCOMPARE(watch.sawer_buttons.size(), 1);
        w->hide();
    }

    // The start-up dialog comes once per run, not again when the window is shown again; the
    // header button opens it without countdown, and returns when it has closed.
    void startup_dialog_once_and_header_button()
    {
        auto w = make_window(QStringLiteral("http://127.0.0.1:1/apps/apps.json"));
        DialogWatch watch;
        w->show();
        QTRY_COMPARE_WITH_TIMEOUT(watch.sawer_buttons, QStringList{QStringLiteral("Tunggu 3s")}, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(w->startup_prompts()->sawer_done(), 10000);

        w->hide();
        w->show();
        QTest::qWait(600);
        QCOMPARE(watch.sawer_buttons.size(), 1);

        w->findChild<QPushButton *>(QStringLiteral("headerSawerButton"))->click(); // blocks until the watch has pressed "Tutup"
        QCOMPARE(watch.sawer_buttons, (QStringList{QStringLiteral("Tunggu 3s"), QStringLiteral("Tutup")}));
        QTRY_VERIFY(w->findChildren<SawerDialog *>().isEmpty());
        w->hide();
    }
};

QTEST_MAIN(TestWindowUpdate)
#include "tst_window_update.moc"
