#include <QtTest>

#include <QDesktopServices>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "core/jobs/export_job.h"
#include "core/media/ffprobe_utils.h"
#include "core/media/media_models.h"
#include "test_media.h"
#include "ui/dialogs/audio_preview_dialog.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "core/jobs/job_manager.h"
#include "ui/window/main_window.h"
#include "ui/pages/backsound_page.h"
#include "ui/pages/export_page.h"
#include "ui/pages/log_page.h"
#include "ui/pages/loop_page.h"
#include "page_controls.h"
#include "ui_helpers.h"

using namespace ui_test;

// Join and loop exports through the real window, its modal and its dialogs, with real FFmpeg.
namespace {

// A recorder for the desktop's "open this" requests.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

class TestWindowExport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    UrlSink m_urls;
    QStringList m_previewed;

    std::unique_ptr<MainWindow> make_window(const QString &out_dir)
    {
        auto w = std::make_unique<MainWindow>(ui_test::roots_in(m_dir.path(), true));
        {
            WindowTools tools = w->tools();
            tools.temp_folder = m_dir.filePath("temp");
            w->set_tools(tools);
        }
        QDir().mkpath(w->tools().temp_folder);
        QDir().mkpath(out_dir);
        w->export_page()->set_output_folder(out_dir);
        return w;
    }

    static VideoItem video(const QString &path) { return build_video_item(test_media::ffprobe_path(), path); }
    static LoopMediaItem loop_item(const QString &path)
    {
        return build_loop_media_item(test_media::ffprobe_path(), path);
    }

    // Presses MULAI in the export modal once it shows, after `edit` has set its fields.
    void press_start_in_modal(std::function<void(MainWindow &)> edit, MainWindow &w)
    {
        on_dialog([&w](QDialog *dlg) { return dlg == w.export_dialog(); }, [&w, edit](QDialog *dlg) {
            if (edit)
                edit(w);
            button_named(dlg, QStringLiteral("MULAI"))->click();
        });
    }

    // Waits until the export has ended and its result dialog (if any) has been closed.
    static bool wait_for_end(MainWindow &w, int timeout_ms = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeout_ms) {
            QTest::qWait(50);
            if (!w.job_manager()->job(JobKind::Export) && !w.progress_dialog())
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg is not on PATH");
        QVERIFY(m_dir.isValid());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
        ExportDoneDialog::set_preview_launcher([this](const QString &path, const QString &, QWidget *) {
            m_previewed << path;
            return true;
        });
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // Two clips through the modal: the result dialog, a playable file with both clips, and
    // nothing left beside it or in the temporary folder.
    void join_of_two_clips()
    {
        const QString out_dir = m_dir.filePath("join");
        auto w = make_window(out_dir);
        w->lists().video.set({video(test_media::clip_with_sound()), video(test_media::clip_with_sound())});
        w->export_page()->set_output_name(QStringLiteral("gabung"));   // the modal adds ".mp4"

        QString name_in_modal;
        bool reencode_note_shown = false;
        press_start_in_modal(
            [&](MainWindow &mw) {
                name_in_modal = mw.export_page()->output_name_text();
                reencode_note_shown = ExportControls(*mw.export_page()).lbl_reencode_note->isVisible();
            },
            *w);
        int done_seen = 0;
        QString done_title;
        on_dialog(QStringLiteral("Export Selesai"),
                  [&](QDialog *dlg) {
                      done_title = dlg->windowTitle();
                      QTest::qWait(300);   // the automatic preview starts 150 ms after the show
                      button_named(dlg, QStringLiteral("Tutup"))->click();
                  },
                  &done_seen);
        w->start_button()->click();
        QVERIFY(wait_for_end(*w));
        QTRY_COMPARE(done_seen, 1);

        QCOMPARE(name_in_modal, QStringLiteral("gabung.mp4"));
        // Two clips of one format in "Mode Cepat" are copied: the modal says nothing of re-encoding.
        QVERIFY(!reencode_note_shown);
        const QString out = QDir(out_dir).filePath("gabung.mp4");
        QCOMPARE(entries(out_dir), QStringList{"gabung.mp4"});
        QCOMPARE(m_previewed.last(), out);
        const VideoItem result = video(out);
        QVERIFY2(qAbs(result.duration - 4.0) < 0.3, qPrintable(QString::number(result.duration)));
        QVERIFY(result.has_audio);
        QCOMPARE(entries(w->tools().temp_folder), QStringList());
        // The log page is cleared after a success.
        QVERIFY(w->log_page()->text().isEmpty());
        // The panel went back to the window, hidden, with its values.
        QCOMPARE(w->export_page()->parentWidget(), static_cast<QWidget *>(w.get()));
        QVERIFY(!w->export_page()->isVisible());
        QCOMPARE(w->export_page()->output_name_text(), QStringLiteral("gabung.mp4"));
    }

    // A name that a file already has is asked about: "Timpa" replaces it once the result is
    // complete, "Simpan sebagai" (the default) writes the next free name, "Batal" starts nothing.
    // A failed export gives the number back: the field shows the name the user had.
    void a_taken_name_is_asked_about_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("broken");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("old_kept");
        QTest::addColumn<QString>("field");
        QTest::newRow("Timpa") << int(QMessageBox::Yes) << false << QStringList{"gabung.mp4"} << false << "gabung.mp4";
        QTest::newRow("Simpan sebagai") << int(QMessageBox::Save) << false
                                        << QStringList{"gabung.mp4", "gabung_2.mp4"} << true << "gabung_2.mp4";
        QTest::newRow("Batal") << int(QMessageBox::Cancel) << false << QStringList{"gabung.mp4"} << true << "gabung.mp4";
        QTest::newRow("Simpan sebagai, the export fails")
            << int(QMessageBox::Save) << true << QStringList{"gabung.mp4"} << true << "gabung.mp4";
    }
    void a_taken_name_is_asked_about()
    {
        QFETCH(int, answer);
        QFETCH(bool, broken);
        QFETCH(QStringList, files);
        QFETCH(bool, old_kept);
        QFETCH(QString, field);
        const QString out_dir = m_dir.filePath(QStringLiteral("taken_%1_%2").arg(answer).arg(broken));
        auto w = make_window(out_dir);
        const QString old = QDir(out_dir).filePath("gabung.mp4");
        {
            QFile f(old);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("lama");
        }
        QString clip = test_media::clip_with_sound();
        if (broken) {
            clip = m_dir.filePath("rusak.mp4");
            QFile::remove(clip);
            QVERIFY(QFile::copy(test_media::clip_with_sound(), clip));
        }
        w->lists().video.set({video(clip)});
        if (broken) {
            QFile file(clip);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(4096, 'x'));
        }
        w->export_page()->set_output_name(QStringLiteral("gabung.mp4"));
        press_start_in_modal({}, *w);
        ui_test::SeenBox asked;
        ui_test::answer_next_message_box(QMessageBox::StandardButton(answer), &asked);
        QPointer<QTimer> closer = on_dialog(
            [](QDialog *dlg) { return dlg->windowTitle() == "Export Selesai" || dlg->windowTitle() == "Gagal"; },
            [](QDialog *dlg) { dlg->reject(); });
        w->start_button()->click();
        QVERIFY(wait_for_end(*w));
        QTest::qWait(100);
        delete closer.data();

        QCOMPARE(asked.title, QStringLiteral("File sudah ada"));
        QCOMPARE(asked.text, "File sudah ada: " + QDir::toNativeSeparators(old));
        QCOMPARE(asked.default_button, QMessageBox::Save);
        QCOMPARE(entries(out_dir), files);
        QFile kept(old);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll() == "lama", old_kept);
        QCOMPARE(w->export_page()->output_name_text(), field);
        QCOMPARE(entries(w->tools().temp_folder), QStringList());
    }

    void loop_exports_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected_name");
        QTest::addColumn<QString>("result_window");
        QTest::newRow("video") << "video" << "putar.mp4" << "Export Selesai";
        QTest::newRow("audio") << "audio" << "putar.wav" << "Preview Hasil Loop Audio \u2014 Vandrel Pro V4";
    }

    // Each loop mode from the Loop tab: the name takes the loop's extension, and the result is
    // the cycle repeated. A video result gets the result dialog; a sound result is played in the
    // audio preview instead, with no result dialog after it.
    void loop_exports()
    {
        QFETCH(QString, mode);
        QFETCH(QString, expected_name);
        QFETCH(QString, result_window);
        const QString out_dir = m_dir.filePath("loop_" + mode);
        auto w = make_window(out_dir);
        w->show();
        w->main_tabs()->setCurrentWidget(qobject_cast<QScrollArea *>(w->main_tabs()->widget(1)));
        if (mode == "audio") {
            ui_test::control_labelled<QRadioButton>(w->loop_page(), QStringLiteral("Loop Audio"))->click();
            w->lists().loop.set({loop_item(test_media::wav())});
        } else {
            w->lists().loop.set({loop_item(test_media::clip_with_sound())});
        }
        ui_test::only_child<QSpinBox>(w->loop_page())->setValue(3);

        QString title;
        on_dialog([&w](QDialog *dlg) { return dlg == w->export_dialog(); }, [&](QDialog *dlg) {
            title = dlg->windowTitle();
            w->export_page()->set_output_name(QStringLiteral("putar.mp4"));
            button_named(dlg, QStringLiteral("MULAI"))->click();
        });
        int result_seen = 0;
        QString played;
        QStringList place;   // what the player says of where the file went
        on_dialog(result_window,
                  [&](QDialog *dlg) {
                      if (auto *preview = qobject_cast<AudioPreviewDialog *>(dlg)) {
                          played = preview->media_path();
                          if (preview->location && preview->btn_folder)
                              place << preview->location->edit_name->text() << preview->location->edit_folder->text()
                                    << preview->btn_folder->text();
                      }
                      dlg->accept();
                  },
                  &result_seen);
        int done_seen = 0;
        QPointer<QTimer> done_watch;
        if (mode == "audio")
            done_watch = on_dialog([](QDialog *dlg) { return dlg->windowTitle() == "Export Selesai"; },
                                   [](QDialog *dlg) { dlg->accept(); }, &done_seen);
        w->start_button()->click();
        QVERIFY(wait_for_end(*w));
        QTRY_COMPARE(result_seen, 1);
        QTest::qWait(200);
        QCOMPARE(done_seen, 0);
        delete done_watch.data();

        QCOMPARE(title, QStringLiteral("Export Loop \u2014 Vandrel Pro V4"));
        QCOMPARE(entries(out_dir), QStringList{expected_name});
        if (mode == "audio") {
            QCOMPARE(played, QDir(out_dir).filePath(expected_name));
            QCOMPARE(place, (QStringList{expected_name, QDir::toNativeSeparators(out_dir),
                                         QStringLiteral("Cek Folder Tempatnya")}));
        }
        const double length = test_media::probe_duration(QDir(out_dir).filePath(expected_name));
        QVERIFY2(qAbs(length - 6.0) < 0.2, qPrintable(QString::number(length)));
        QCOMPARE(entries(w->tools().temp_folder), QStringList());
        w->hide();
    }

    // "Batalkan" during a real job: no box, no output, no partial file, no temporary files, and
    // an existing file of that name untouched.
    void cancel_during_a_real_job()
    {
        const QString out_dir = m_dir.filePath("cancel");
        auto w = make_window(out_dir);
        w->show();
        w->main_tabs()->setCurrentWidget(qobject_cast<QScrollArea *>(w->main_tabs()->widget(1)));
        w->lists().loop.set({loop_item(test_media::clip_with_sound())});
        ui_test::control_labelled<QRadioButton>(w->loop_page(), QStringLiteral("Preset durasi"))->click();   // 30 minutes: long enough to cancel in
        w->export_page()->set_output_name(QStringLiteral("lama.mp4"));
        {
            QFile old(QDir(out_dir).filePath("lama.mp4"));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("isi lama");
        }
        w->log_page()->append_log(QStringLiteral("baris sebelumnya"));

        press_start_in_modal({}, *w);
        // Neither a result dialog nor a failure box may follow a cancel.
        int boxes = 0;
        QPointer<QTimer> watch = on_dialog(
            [](QDialog *dlg) { return dlg->windowTitle() == "Export Selesai" || dlg->windowTitle() == "Gagal"; },
            [&](QDialog *dlg) { dlg->reject(); }, &boxes);
        w->start_button()->click();
        QVERIFY(w->job_manager()->job(JobKind::Export));
        QTRY_VERIFY_WITH_TIMEOUT(w->progress_dialog() && w->progress_dialog()->bar->target() > 0, 30000);
        QVERIFY(!w->job_manager()->job(JobKind::Export)->partial_path().isEmpty());
        QVERIFY(QFileInfo::exists(w->job_manager()->job(JobKind::Export)->partial_path()));
        {
            ui_test::SeenBox asked;  // "Batalkan export?"
            ui_test::answer_next_message_box(QMessageBox::Yes, &asked);
            w->progress_dialog()->btn_cancel->click();
            QCOMPARE(asked.count, 1);
        }
        QVERIFY(wait_for_end(*w));

        QCOMPARE(entries(out_dir), QStringList{"lama.mp4"});
        QFile old(QDir(out_dir).filePath("lama.mp4"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("isi lama"));
        QCOMPARE(entries(w->tools().temp_folder), QStringList());
        QVERIFY(w->log_page()->text().isEmpty());
        QCOMPARE(w->log_page()->status_text(), QStringLiteral("Status: Siap"));
        QTest::qWait(300);
        QCOMPARE(boxes, 0);
        delete watch.data();
        w->hide();
    }

    // The background music is prepared by a step of the job: the progress dialog names it, and
    // "Batalkan" ends the export within a second, leaving no file behind.
    void music_step_is_shown_and_cancelled_at_once()
    {
        const QString music = test_media::make(QStringLiteral("window_music_900s.mp3"),
                                               {"-f", "lavfi", "-i", "sine=frequency=220:duration=900", "-ac", "2",
                                                "-c:a", "libmp3lame", "-b:a", "64k"});
        QVERIFY(!music.isEmpty());
        const QString out_dir = m_dir.filePath("music_cancel");
        auto w = make_window(out_dir);
        w->show();
        w->lists().video.set({video(test_media::clip_with_sound())});
        const AudioItem probed = build_audio_item(test_media::ffprobe_path(), music);
        w->lists().backsound.set({BacksoundItem{probed.path, probed.name, probed.duration, probed.audio_codec}});
        w->backsound_page()->set_music_enabled(true);
        // A manual length of an hour: the music step makes 15 minutes of sound, long enough to
        // be caught while it runs.
        press_start_in_modal(
            [](MainWindow &mw) {
                const ExportControls form(*mw.export_page());
                form.rb_dur_manual->click();
                form.rb_manual_custom->click();
                form.sp_dur_h->setValue(1);
            },
            *w);
        int boxes = 0;
        QPointer<QTimer> watch = on_dialog(
            [](QDialog *dlg) { return dlg->windowTitle() == "Export Selesai" || dlg->windowTitle() == "Gagal"; },
            [&](QDialog *dlg) { dlg->reject(); }, &boxes);
        w->start_button()->click();
        QTRY_VERIFY_WITH_TIMEOUT(w->progress_dialog() && w->progress_dialog()->lbl_status->text()
                                                           == QStringLiteral("Menyiapkan musik latar\u2026"),
                                 30000);
        QVERIFY(w->job_manager()->job(JobKind::Export)->runner()->is_running());
        QElapsedTimer clock;
        clock.start();
        {
            ui_test::SeenBox asked;  // "Batalkan export?"
            ui_test::answer_next_message_box(QMessageBox::Yes, &asked);
            w->progress_dialog()->btn_cancel->click();
            QCOMPARE(asked.count, 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w->job_manager()->job(JobKind::Export), 1000);
        qInfo("export ended %lld ms after Batalkan", clock.elapsed());
        QCOMPARE(entries(out_dir), QStringList());
        QCOMPARE(entries(w->tools().temp_folder), QStringList());
        QTest::qWait(300);
        QCOMPARE(boxes, 0);
        delete watch.data();
        w->hide();
    }

    // What changes the result reaches the user in the window: two clips of other formats in "Mode
    // Cepat" are re-encoded, and both the progress dialog and the result dialog say so and why in
    // plain words; the log keeps the technical line.
    void notices_reach_the_window()
    {
        const QString out_dir = m_dir.filePath("notices");
        auto w = make_window(out_dir);
        w->lists().video.set({video(test_media::clip_with_sound()), video(test_media::clip_silent())});
        w->export_page()->set_output_name(QStringLiteral("dua"));
        press_start_in_modal({}, *w);
        QString in_progress;
        QString in_result;
        QTimer sample;
        connect(&sample, &QTimer::timeout, [&] {
            if (w->progress_dialog() && w->progress_dialog()->lbl_notices->isVisible())
                in_progress = w->progress_dialog()->lbl_notices->text();
        });
        sample.start(10);
        on_dialog(QStringLiteral("Export Selesai"), [&](QDialog *dlg) {
            auto *done = qobject_cast<ExportDoneDialog *>(dlg);
            if (done && done->lbl_notices->isVisible())
                in_result = done->lbl_notices->text();
            dlg->accept();
        });
        w->start_button()->click();
        QVERIFY(wait_for_end(*w));
        const QString said = QStringLiteral(
            "\u26A0 Lebih dari 1 video (format suara berbeda): semua video di-encode ulang ke satu ukuran agar "
            "tersambung rapi (lebih lama dari Mode Cepat).");
        QTRY_COMPARE(in_result, said);
        QCOMPARE(in_progress, said);
        QVERIFY(!in_result.contains("[Concat]"));
    }

    // A failed export names its real reason in the "Gagal" box, with FFmpeg's lines under the
    // details; the log keeps the error. A clip FFmpeg cannot decode (replaced after it was read)
    // gets the general headline and the advice; a clip deleted after it was added, or a name too
    // long for the file system, says so.
    void a_failing_job_names_its_reason_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("headline");  // "{clip}" stands for the clip's path
        QTest::addColumn<QString>("informative");
        QTest::newRow("undecodable clip")
            << "broken" << "Export gagal saat FFmpeg berjalan."
            << "Buka \u201cTampilkan Detail\u2026\u201d untuk pesan lengkap dari FFmpeg. Jika ada error encoder, coba "
               "Mode Cepat atau ubah \u201cPrioritas encoder\u201d ke CPU (libx264).";
        QTest::newRow("clip deleted") << "deleted" << "File sumber tidak ditemukan (dihapus atau dipindah?): {clip}"
                                      << "";
        QTest::newRow("name too long") << "long" << "Nama file terlalu panjang untuk sistem file. Pakai nama yang "
                                                    "lebih pendek." << "";
    }
    void a_failing_job_names_its_reason()
    {
        QFETCH(QString, kind);
        QFETCH(QString, headline);
        QFETCH(QString, informative);
        const QString out_dir = m_dir.filePath("fail_" + kind);
        auto w = make_window(out_dir);
        const QString clip = m_dir.filePath("klip_" + kind + ".mp4");
        QFile::remove(clip);
        QVERIFY(QFile::copy(test_media::clip_with_sound(), clip));
        w->lists().video.set({video(clip)});
        if (kind == "broken") {
            QFile file(clip);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(4096, 'x'));
        } else if (kind == "deleted") {
            QVERIFY(QFile::remove(clip));
        }

        press_start_in_modal(
            [kind](MainWindow &mw) {
                if (kind == "long")
                    mw.export_page()->set_output_name(QString(300, 'n'));
            },
            *w);
        QString text, shown_informative, details;
        int boxes = 0;
        on_dialog(QStringLiteral("Gagal"),
                  [&](QDialog *dlg) {
                      auto *box = qobject_cast<QMessageBox *>(dlg);
                      QVERIFY(box);
                      text = box->text();
                      shown_informative = box->informativeText();
                      details = box->detailedText();
                      box->accept();
                  },
                  &boxes);
        w->start_button()->click();
        QVERIFY(wait_for_end(*w));
        QTRY_COMPARE(boxes, 1);

        QCOMPARE(text, QString(headline).replace("{clip}", clip));
        QCOMPARE(shown_informative, informative);
        QVERIFY2(!details.isEmpty(), qPrintable(details));
        QVERIFY(w->log_page()->text().contains("ERROR: "));
        QCOMPARE(w->log_page()->status_text(), QStringLiteral("Status: Error"));
        QCOMPARE(entries(out_dir), QStringList());
        QCOMPARE(entries(w->tools().temp_folder), QStringList());
    }

    // The join and the loop keep their own output names: a name typed in one export's form
    // never turns up in the other's, and each comes back when its form opens again.
    void each_export_keeps_its_own_name()
    {
        auto w = make_window(m_dir.filePath("names"));
        w->show();
        w->lists().video.set({video(test_media::clip_with_sound())});
        w->lists().loop.set({loop_item(test_media::clip_with_sound())});
        QStringList shown;
        const auto open_and_type = [&](QWidget *page, const QString &typed) {
            w->main_tabs()->setCurrentIndex(page ? w->main_tabs()->indexOf(page) : 0);
            on_dialog([&w](QDialog *dlg) { return dlg == w->export_dialog(); }, [&](QDialog *dlg) {
                shown << w->export_page()->output_name_text();
                if (!typed.isEmpty())
                    w->export_page()->set_output_name(typed);
                button_named(dlg, QStringLiteral("Batal"))->click();
            });
            w->start_button()->click();
        };
        // The first page (the clips) exports a join.
        open_and_type(nullptr, "gabungan.mp4");
        open_and_type(qobject_cast<QScrollArea *>(w->main_tabs()->widget(1)), "putaran.mp4");
        open_and_type(nullptr, QString());
        open_and_type(qobject_cast<QScrollArea *>(w->main_tabs()->widget(1)), QString());
        QCOMPARE(shown, QStringList({"hasil_vandrel.mp4", "hasil_vandrel.mp4", "gabungan.mp4", "putaran.mp4"}));
    }

    // The three places a check speaks: before the modal, over the modal (which stays open),
    // and after the modal.
    void validation_boxes()
    {
        const QString out_dir = m_dir.filePath("checks");
        auto w = make_window(out_dir);

        ui_test::SeenBox seen;
        ui_test::answer_next_message_box(QMessageBox::Ok, &seen);
        w->start_button()->click();
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.title, QStringLiteral("Validasi"));
        QCOMPARE(seen.text, QStringLiteral("Minimal harus ada 1 video."));

        // An empty name: MULAI warns over the modal, which stays open until "Batal".
        w->lists().video.set({video(test_media::clip_with_sound())});
        bool still_open = false;
        on_dialog([&w](QDialog *dlg) { return dlg == w->export_dialog(); }, [&](QDialog *dlg) {
            w->export_page()->set_output_name(QStringLiteral("  "));
            ui_test::answer_next_message_box(QMessageBox::Ok, &seen);
            button_named(dlg, QStringLiteral("MULAI"))->click();
            QTimer::singleShot(300, dlg, [&, dlg] {
                still_open = dlg->isVisible();
                button_named(dlg, QStringLiteral("Batal"))->click();
            });
        });
        w->start_button()->click();
        QTRY_COMPARE(seen.count, 2);
        QCOMPARE(seen.title, QStringLiteral("Validasi"));
        QCOMPARE(seen.text, QStringLiteral("Nama output tidak boleh kosong."));
        QTRY_VERIFY(!w->export_dialog());
        QVERIFY(still_open);
        QVERIFY(!w->job_manager()->job(JobKind::Export));

        // A custom loop length of zero passes the checks and is refused after the modal.
        w->show();
        w->main_tabs()->setCurrentWidget(qobject_cast<QScrollArea *>(w->main_tabs()->widget(1)));
        w->lists().loop.set({loop_item(test_media::clip_with_sound())});
        ui_test::control_labelled<QRadioButton>(w->loop_page(), QStringLiteral("Durasi kustom (HH:MM:SS)"))->click();
        ui_test::field_with_hint(w->loop_page(), QStringLiteral("00:45:00"))->setText(QStringLiteral("00:00:00"));
        w->export_page()->set_output_name(QStringLiteral("nol.mp4"));
        press_start_in_modal({}, *w);
        on_dialog(QStringLiteral("Validasi Gagal"), [&](QDialog *dlg) {
            seen.text = qobject_cast<QMessageBox *>(dlg)->text();
            ++seen.count;
            dlg->accept();
        });
        w->start_button()->click();
        QTRY_COMPARE(seen.count, 3);
        QCOMPARE(seen.text, QStringLiteral("Durasi kustom harus lebih dari 0 detik."));
        QVERIFY(w->log_page()->text().contains("ERROR: Durasi kustom harus lebih dari 0 detik."));
        QVERIFY(!w->job_manager()->job(JobKind::Export));
        QCOMPARE(entries(out_dir), QStringList());
        w->hide();
    }

    // Closing the window (answered Yes) while an export runs ends the job: nothing half-written,
    // no temporary files.
    void closing_during_an_export()
    {
        const QString out_dir = m_dir.filePath("close");
        auto w = make_window(out_dir);
        w->show();
        w->main_tabs()->setCurrentWidget(qobject_cast<QScrollArea *>(w->main_tabs()->widget(1)));
        w->lists().loop.set({loop_item(test_media::clip_with_sound())});
        ui_test::control_labelled<QRadioButton>(w->loop_page(), QStringLiteral("Preset durasi"))->click();
        w->export_page()->set_output_name(QStringLiteral("tutup.mp4"));
        press_start_in_modal({}, *w);
        w->start_button()->click();
        QTRY_VERIFY_WITH_TIMEOUT(w->progress_dialog() && w->progress_dialog()->bar->target() > 0, 30000);
        const QString partial = w->job_manager()->job(JobKind::Export)->partial_path();
        QVERIFY(QFileInfo::exists(partial));

        ui_test::SeenBox seen;
        ui_test::answer_next_message_box(QMessageBox::Yes, &seen);
        QVERIFY(w->close());
        QCOMPARE(seen.title, QStringLiteral("Tutup aplikasi"));
        QVERIFY(!w->job_manager()->job(JobKind::Export));
        QVERIFY(!QFileInfo::exists(partial));
        QCOMPARE(entries(out_dir), QStringList());
        QCOMPARE(entries(w->tools().temp_folder), QStringList());
    }
};

QTEST_MAIN(TestWindowExport)
#include "tst_window_export.moc"
