#include <QtTest>

#include <QAudioBuffer>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTableWidget>
#include <QVideoWidget>

#include <cmath>
#include <memory>

#include "core/media/media_models.h"
#include "test_media.h"
#include "ui/dialogs/audio_preview_dialog.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "ui/window/main_window.h"
#include "ui/dialogs/media_preview.h"
#include "ui/pages/backsound_page.h"
#include "ui/pages/log_page.h"
#include "ui/pages/loop_page.h"
#include "ui/widgets/app_theme.h"
#include "ui/dialogs/video_player_dialog.h"
#include "ui_helpers.h"

// The previews: the visualiser's arithmetic on hand-made buffers, real playback through Qt
// Multimedia, and every fallback to ffplay (a fake that records its arguments) or to the
// system's player (a URL handler).
//
// The suite runs offscreen, but a video sink needs real windows to draw into: under an X
// display (xvfb-run, as the test script provides) this test takes the xcb platform, without the
// OpenGL integration exactly as the application starts, so the playback below proves that the
// video preview plays in that setting.
static const bool _platform_chosen = [] {
    if (qEnvironmentVariableIsSet("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
            qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
    return true;
}();

namespace {

// Stands in for the desktop: records every file it is asked to open.
class DesktopRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};

QAudioFormat pcm_format(QAudioFormat::SampleType type, int bits, int channels)
{
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(channels);
    format.setSampleSize(bits);
    format.setSampleType(type);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    return format;
}

// 16-bit buffer from raw sample values (interleaved when stereo).
QAudioBuffer s16_buffer(const QVector<qint16> &samples, int channels)
{
    QByteArray bytes(samples.size() * 2, Qt::Uninitialized);
    for (int i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], bytes.data() + 2 * i);
    return QAudioBuffer(bytes, pcm_format(QAudioFormat::SignedInt, 16, channels));
}

QAudioBuffer float_buffer(const QVector<float> &samples, int channels)
{
    QByteArray bytes(samples.size() * 4, Qt::Uninitialized);
    for (int i = 0; i < samples.size(); ++i)
        qToLittleEndian<float>(samples[i], bytes.data() + 4 * i);
    return QAudioBuffer(bytes, pcm_format(QAudioFormat::Float, 32, channels));
}

// Mono floats spread over -1..+1 from a fixed linear congruential sequence (RMS about 0.58).
QAudioBuffer full_scale_noise(int count)
{
    QVector<float> samples(count);
    quint32 state = 12345;
    for (float &s : samples) {
        state = state * 1103515245u + 12345u;
        s = float((state >> 8) % 65536) / 32767.5f - 1.0f;
    }
    return float_buffer(samples, 1);
}

bool all_bars(const WaveSpectrumWidget &vis, double level)
{
    for (double bar : vis.bars())
        if (std::abs(bar - level) > 1e-9)
            return false;
    return true;
}

// Arguments the fake ffplay wrote, one per line.
QStringList read_args(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Polls for a visible top-level dialog that `wanted` accepts and runs `action` on it once. The
// caller deletes the poller when no such dialog may have come, so it cannot act in a later test.
QPointer<QTimer> on_dialog(std::function<bool(QDialog *)> wanted, std::function<void(QDialog *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, wanted, action] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dlg = qobject_cast<QDialog *>(w);
            if (!dlg || !dlg->isVisible() || !wanted(dlg))
                continue;
            timer->stop();
            timer->deleteLater();
            action(dlg);
            return;
        }
    });
    timer->start();
    return timer;
}

// A grab of the screen where `widget` is, as the X server shows it (a video sink may draw
// straight into the window, which a widget grab would not see).
int distinct_colours_on_screen(QWidget *widget)
{
    QScreen *screen = widget->screen();
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    const QImage image =
        screen->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height()).toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

} // namespace

class TestPreviews : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    DesktopRecorder m_desktop;
    QString m_ffplay;     // the fake: writes its arguments to calls/<pid>, then sleeps
    QString m_calls;

    QStringList calls() const { return QDir(m_calls).entryList(QDir::Files, QDir::Name); }
    QStringList args_of(qint64 pid) const { return read_args(QDir(m_calls).filePath(QString::number(pid))); }
    QStringList only_call_args() const
    {
        const QStringList files = calls();
        return files.size() == 1 ? read_args(QDir(m_calls).filePath(files.first())) : QStringList();
    }

    // Why real playback cannot run here, or empty text when it can.
    static QString why_no_real_playback()
    {
        if (!qEnvironmentVariableIsSet("DISPLAY"))
            return QStringLiteral("real playback needs an X display (run under xvfb-run)");
        QMediaPlayer player;
        if (!player.isAvailable())
            return QStringLiteral("Qt Multimedia has no playback back end here");
        return QString();
    }

    std::unique_ptr<MainWindow> make_window(int width)
    {
        auto w = std::make_unique<MainWindow>(ui_test::roots_in(m_dir.path(), true));
        {
            WindowTools tools = w->tools();
            tools.ffplay = m_ffplay;
            w->set_tools(tools);
        }
        w->resize(width, 600);
        return w;
    }

private slots:
    void initTestCase()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg is not on PATH");
        QVERIFY(m_dir.isValid());
        m_calls = m_dir.filePath(QStringLiteral("calls"));
        QVERIFY(QDir().mkpath(m_calls));
        m_ffplay = test_media::write_script(
            m_dir.path(), QStringLiteral("ffplay"),
            QStringLiteral("printf '%s\\n' \"$@\" > '%1/'$$\nexec /bin/sleep 30\n").arg(m_calls));
        QVERIFY(!m_ffplay.isEmpty());
        // Made before any test narrows PATH.
        QVERIFY(!test_media::wav().isEmpty());
        QVERIFY(!test_media::mp3_with_cover().isEmpty());
        QVERIFY(!test_media::clip_with_sound().isEmpty());
        QVERIFY(!test_media::not_media().isEmpty());
    }

    void init()
    {
        m_desktop.urls.clear();
        for (const QString &f : calls())
            QFile::remove(QDir(m_calls).filePath(f));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "open");
    }

    void cleanup() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // ---- time text ---------------------------------------------------------------------------

    void time_text_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << qint64(-1500) << "0:00";
        QTest::newRow("seconds") << qint64(7000) << "0:07";
        QTest::newRow("just below a minute") << qint64(59999) << "0:59";
        QTest::newRow("minutes") << qint64(754000) << "12:34";
        QTest::newRow("one hour") << qint64(3600000) << "1:00:00";
        QTest::newRow("hours") << qint64(3723000) << "1:02:03";
    }

    void time_text()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(_fmt_ms(ms), text);
    }

    // ---- visualiser --------------------------------------------------------------------------

    // 4096 stereo frames: every 34th frame of each channel becomes a trace point (121 of them),
    // and each bar measures 73 mono frames; frames past 56 * 73 = 4088 are not measured.
    void stereo_buffer_of_4096_frames()
    {
        WaveSpectrumWidget vis;
        QVector<qint16> ramp;
        for (int f = 0; f < 4096; ++f)
            ramp << qint16(f * 8) << qint16(-f * 8);   // left f/4096, right -f/4096
        vis.add_buffer(s16_buffer(ramp, 2));
        const QVector<double> left = vis.left_trace();
        const QVector<double> right = vis.right_trace();
        QCOMPARE(left.size(), 121);
        QCOMPARE(right.size(), 121);
        QCOMPARE(left.at(0), 0.0);
        QCOMPARE(left.at(1), 0.00830078125);     // frame 34
        QCOMPARE(left.at(120), 0.99609375);      // frame 4080
        QCOMPARE(right.at(120), -0.99609375);
        QVERIFY(all_bars(vis, 0.0));             // the channels cancel out in the mono mix

        WaveSpectrumWidget bars;
        QVector<qint16> frames;
        for (int f = 0; f < 4096; ++f) {
            if (f < 74)   // one frame more than the first bar holds
                frames << qint16(16384) << qint16(8192);   // mono 0.375: 4.2 times that caps at 1
            else if (f >= 4088)
                frames << qint16(32767) << qint16(32767);  // beyond the last bar
            else
                frames << qint16(0) << qint16(0);
        }
        bars.add_buffer(s16_buffer(frames, 2));
        const QVector<double> levels = bars.bars();
        QCOMPARE(levels.size(), 56);
        QCOMPARE(levels.at(0), 0.28);
        // Bar 1 holds frame 73 alone among silence: 0.28 * 4.2 * sqrt(0.375^2 / 73).
        QVERIFY2(std::abs(levels.at(1) - 0.05161515) < 1e-7, qPrintable(QString::number(levels.at(1), 'g', 10)));
        QCOMPARE(levels.at(2), 0.0);
        QCOMPARE(levels.at(55), 0.0);
    }

    // One channel feeds both traces and the bars.
    void mono_buffer_draws_the_same_curve_twice()
    {
        WaveSpectrumWidget vis;
        QVector<float> samples;
        for (int i = 0; i < 100; ++i)
            samples << (i % 2 ? 0.1f : -0.1f);
        vis.add_buffer(float_buffer(samples, 1));
        QCOMPARE(vis.left_trace().size(), 100);
        QCOMPARE(vis.left_trace(), vis.right_trace());
        QCOMPARE(vis.left_trace().at(1), double(0.1f));
        QVERIFY(std::abs(vis.bars().at(0) - 0.28 * 0.42) < 1e-6);
    }

    // Full-scale noise drives the bars to 0.28, then 0.4816; fewer than 56 samples leave them
    // alone but still draw; silence takes them down to 72 %; clearing flattens everything.
    void bar_levels_follow_the_latest_buffer()
    {
        WaveSpectrumWidget vis;
        vis.add_buffer(full_scale_noise(4096));
        QVERIFY(all_bars(vis, 0.28));
        vis.add_buffer(full_scale_noise(4096));
        QVERIFY(all_bars(vis, 0.4816));

        const int points = vis.left_trace().size();
        vis.add_buffer(float_buffer(QVector<float>(40, 1.0f), 1));
        QVERIFY(all_bars(vis, 0.4816));
        QCOMPARE(vis.left_trace().size(), points + 40);

        vis.add_buffer(float_buffer(QVector<float>(4096, 0.0f), 1));
        QVERIFY(all_bars(vis, 0.4816 * 0.72));

        vis.clear_data();
        QVERIFY(vis.left_trace().isEmpty());
        QVERIFY(vis.right_trace().isEmpty());
        QVERIFY(all_bars(vis, 0.0));
    }

    // The three readable sample formats, always little-endian; anything else draws nothing.
    void sample_formats_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVector<double>>("trace");

        QTest::newRow("unsigned 8-bit") << int(QAudioFormat::UnSignedInt) << 8 << QByteArray("\x00\x80\xff", 3)
                                        << QVector<double>{-1.0, 0.0, 0.9921875};
        QTest::newRow("signed 16-bit, odd trailing byte dropped")
            << int(QAudioFormat::SignedInt) << 16 << QByteArray("\x00\x40\x00\xc0\x7f", 5)
            << QVector<double>{0.5, -0.5};
        QTest::newRow("float 32-bit") << int(QAudioFormat::Float) << 32
                                      << QByteArray("\x00\x00\x80\x3e\x00\x00\x40\xbf", 8)
                                      << QVector<double>{0.25, -0.75};
        QTest::newRow("signed 32-bit: ignored") << int(QAudioFormat::SignedInt) << 32
                                                << QByteArray("\x00\x00\x00\x40", 4) << QVector<double>{};
        QTest::newRow("signed 8-bit: ignored") << int(QAudioFormat::SignedInt) << 8 << QByteArray("\x40", 1)
                                               << QVector<double>{};
        QTest::newRow("empty") << int(QAudioFormat::SignedInt) << 16 << QByteArray() << QVector<double>{};
    }

    void sample_formats()
    {
        QFETCH(int, type);
        QFETCH(int, bits);
        QFETCH(QByteArray, bytes);
        QFETCH(QVector<double>, trace);
        WaveSpectrumWidget vis;
        QAudioFormat format = pcm_format(QAudioFormat::SampleType(type), bits, 1);
        // The stated byte order does not matter: back ends do not all fill it in.
        format.setByteOrder(QAudioFormat::BigEndian);
        vis.add_buffer(QAudioBuffer(bytes, format));
        QCOMPARE(vis.left_trace(), trace);
        vis.add_buffer(QAudioBuffer());
        QCOMPARE(vis.left_trace(), trace);
    }

    // The traces hold the latest 900 points.
    void traces_keep_the_newest_900_points()
    {
        WaveSpectrumWidget vis;
        for (int b = 0; b < 10; ++b)
            vis.add_buffer(float_buffer(QVector<float>(100, float(b) / 10.0f), 1));
        QCOMPARE(vis.left_trace().size(), 900);
        QCOMPARE(vis.left_trace().first(), double(0.1f));   // the first buffer has gone
        QCOMPARE(vis.left_trace().last(), double(0.9f));
    }

    // The note appears only when the probe is known to be missing, not before anything is known.
    void probe_note_only_when_the_probe_failed()
    {
        const auto picture = [](std::optional<bool> status) {
            WaveSpectrumWidget vis;
            vis.resize(560, 260);
            if (status)
                vis.set_probe_status(*status);
            return vis.grab().toImage();
        };
        const QImage unknown = picture(std::nullopt);
        QCOMPARE(picture(true), unknown);
        QVERIFY(picture(false) != unknown);
    }

    // ---- real playback -----------------------------------------------------------------------

    void audio_playback_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("total");
        QTest::newRow("WAV") << test_media::wav() << " / 0:02";
        QTest::newRow("MP3 with a cover picture") << test_media::mp3_with_cover() << " / 0:03";
    }

    // Plays: "Berhenti", the time moves, the probe feeds the picture. Stop goes back to the
    // start and clears it; a second start plays to the end, where the button reads "Mainkan".
    void audio_playback()
    {
        QFETCH(QString, file);
        QFETCH(QString, total);
        if (const QString why = why_no_real_playback(); !why.isEmpty())
            QSKIP(qPrintable(why));
        AudioPreviewDialog dlg(file, 0.0);
        QCOMPARE(dlg.seek->maximum(), 100);   // the caller's 0 s, until the player knows better
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Preview Audio \u2014 Vandrel Pro V4"));
        QCOMPARE(dlg.vis->probe_status(), std::optional<bool>(true));
        dlg.show();
        QTRY_COMPARE_WITH_TIMEOUT(dlg.btn_play_stop->text(), QStringLiteral("Berhenti"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(dlg.seek->value() >= 500, 10000);
        QVERIFY(dlg.seek->maximum() >= 1900);
        QVERIFY(!dlg.vis->left_trace().isEmpty());
        QVERIFY(dlg.vis->bars().at(0) > 0.0);
        QVERIFY2(dlg.lbl_time->text().endsWith(total), qPrintable(dlg.lbl_time->text()));

        dlg.btn_play_stop->click();
        QCOMPARE(dlg.btn_play_stop->text(), QStringLiteral("Mainkan"));
        QCOMPARE(dlg.seek->value(), 0);
        QVERIFY(dlg.vis->left_trace().isEmpty());
        QVERIFY(all_bars(*dlg.vis, 0.0));
        QCOMPARE(dlg.player->position(), qint64(0));

        dlg.btn_play_stop->click();
        QTRY_COMPARE_WITH_TIMEOUT(dlg.btn_play_stop->text(), QStringLiteral("Berhenti"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(dlg.btn_play_stop->text(), QStringLiteral("Mainkan"), 15000);
        QVERIFY(dlg.isVisible());
        QVERIFY(m_desktop.urls.isEmpty());
        QVERIFY(calls().isEmpty());
        dlg.reject();
        QCOMPARE(dlg.player->state(), QMediaPlayer::StoppedState);
    }

    // Played in place of the result dialog (a Loop Audio result), the player says where the file
    // went and what the export said on its way, and fits a 600-pixel screen.
    void audio_result_names_its_place()
    {
        const QString path = test_media::wav();
        AudioPreviewDialog dlg(path, 2.0, nullptr, QStringLiteral("Preview Hasil Loop Audio"));
        QVERIFY(!dlg.location);
        const QString told = QStringLiteral("Nama output sudah dipakai \u2014 disimpan sebagai hasil_vandrel_3.wav");
        dlg.show_result_location({told});
        dlg.show_result_location({told});   // once only
        QCOMPARE(dlg.findChildren<OutputLocationView *>().size(), 1);
        QCOMPARE(dlg.location->edit_name->text(), QFileInfo(path).fileName());
        QCOMPARE(dlg.location->edit_folder->text(), QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        QCOMPARE(dlg.lbl_notices->text(), told);
        QCOMPARE(dlg.btn_folder->text(), QStringLiteral("Cek Folder Tempatnya"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.lbl_notices->isVisible());
        QVERIFY2(dlg.height() <= 560, qPrintable(QString::number(dlg.height())));
        dlg.reject();

        AudioPreviewDialog quiet(path, 2.0, nullptr, QStringLiteral("Preview Hasil Loop Audio"));
        quiet.show_result_location({});
        QVERIFY(!quiet.lbl_notices->isVisibleTo(&quiet));
    }

    // An export result opened over its result dialog plays, and its pictures reach the screen;
    // a groove click does not seek, a drag does. When the result dialog has gone the player
    // stays, paused where it was and still showing the picture, and plays on to the end.
    void video_playback()
    {
        if (const QString why = why_no_real_playback(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("none"));
        const QString clip = test_media::make(
            QStringLiteral("testsrc_5s.mp4"),
            {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=5", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=44100:duration=5", "-ac", "2", "-c:v", "libx264", "-preset",
             "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
        QVERIFY(!clip.isEmpty());
        QWidget window;
        window.resize(920, 560);
        auto *result_dialog = new QDialog(&window);
        result_dialog->setFixedSize(400, 268);
        result_dialog->show();
        QVERIFY(launch_export_result_preview(clip, m_ffplay, result_dialog));
        QPointer<VideoPreviewDialog> dlg = result_dialog->findChild<VideoPreviewDialog *>();
        QVERIFY(dlg);

        QTRY_VERIFY_WITH_TIMEOUT(dlg->player->position() >= 300, 10000);
        QCOMPARE(dlg->btn_play->text(), QStringLiteral("Pause"));
        QCOMPARE(dlg->seek->maximum(), int(dlg->player->duration()));
        QVERIFY(dlg->player->duration() >= 4900);
        QVERIFY2(dlg->lbl_time->text().endsWith(QStringLiteral(" / 0:05")), qPrintable(dlg->lbl_time->text()));
        // testsrc is a field of colour bars: a black or blank window has one or two colours.
        QTRY_VERIFY_WITH_TIMEOUT(distinct_colours_on_screen(dlg->video) > 20, 5000);

        dlg->btn_play->click();
        QTRY_COMPARE(dlg->btn_play->text(), QStringLiteral("Play"));
        const qint64 paused_at = dlg->player->position();
        dlg->seek->setValue(3000);   // a click on the groove
        QTest::qWait(300);
        QCOMPARE(dlg->player->position(), paused_at);
        dlg->seek->setSliderDown(true);
        dlg->seek->setValue(1200);
        QTRY_VERIFY(std::abs(dlg->player->position() - 1200) < 100);
        dlg->seek->setValue(400);
        QTRY_VERIFY(std::abs(dlg->player->position() - 400) < 100);
        dlg->seek->setSliderDown(false);

        result_dialog->accept();
        delete result_dialog;
        QVERIFY(dlg);
        QTRY_VERIFY(dlg->isVisible());
        QCOMPARE(dlg->parentWidget(), &window);
        QTest::qWait(300);
        QCOMPARE(dlg->btn_play->text(), QStringLiteral("Play"));
        QVERIFY(std::abs(dlg->player->position() - 400) < 100);
        QTRY_VERIFY_WITH_TIMEOUT(distinct_colours_on_screen(dlg->video) > 20, 5000);

        dlg->btn_play->click();
        QTRY_COMPARE(dlg->btn_play->text(), QStringLiteral("Pause"));
        QTRY_COMPARE_WITH_TIMEOUT(dlg->btn_play->text(), QStringLiteral("Play"), 15000);   // the end
        QVERIFY(m_desktop.urls.isEmpty());
        QVERIFY(calls().isEmpty());
        dlg->btn_close->click();
        QTRY_VERIFY(!dlg);
    }

    // A preview still starting or playing when its owner goes (the window closed under it): the
    // player stops before the picture's widget is destroyed. The X video sink crashed when the
    // pipeline outlived the widget's native window.
    void destroyed_while_playing()
    {
        if (const QString why = why_no_real_playback(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString clip = test_media::clip_with_sound();
        for (const int wait_ms : {0, 0, 10, 30, 60, 120, 250, 500}) {
            for (const bool autoplay : {false, true}) {
                auto *owner = new QWidget;
                owner->resize(700, 500);
                owner->show();
                QPointer<VideoPreviewDialog> dlg =
                    new VideoPreviewDialog(clip, owner, QStringLiteral("Hasil Export"), m_ffplay, autoplay);
                dlg->show();
                QTest::qWait(wait_ms);
                delete owner;
                QVERIFY(!dlg);
            }
        }
        QVERIFY(calls().isEmpty());
    }

    // ---- fallbacks of the dialogs ------------------------------------------------------------

    void audio_fallbacks_data()
    {
        QTest::addColumn<QString>("title_suffix");
        QTest::addColumn<bool>("with_ffplay");
        QTest::addColumn<bool>("desktop_opens");
        QTest::newRow("ffplay") << "Preview Audio" << true << true;
        QTest::newRow("ffplay for background music") << "Preview Backsound \u2014 Volume 150%" << true << true;
        QTest::newRow("no ffplay: the system's player") << "Preview Audio" << false << true;
        QTest::newRow("nothing can open it: a warning") << "Preview Audio" << false << false;
    }

    // An unplayable file: ffplay without picture in a 640 by 120 window named "Preview Audio",
    // else the system's player; the dialog closes as accepted, unless neither could open the file.
    void audio_fallbacks()
    {
        QFETCH(QString, title_suffix);
        QFETCH(bool, with_ffplay);
        QFETCH(bool, desktop_opens);
        const QString path = test_media::not_media();
        if (!desktop_opens)
            QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "no_such_slot");

        AudioPreviewDialog dlg(path, 3.0, nullptr, title_suffix, with_ffplay ? m_ffplay : QString());
        ui_test::SeenBox box;
        if (!desktop_opens)
            ui_test::answer_next_message_box(QMessageBox::Ok, &box);
        bool open_after_warning = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &dlg, [&] {
            if (box.count == 1) {
                open_after_warning = dlg.isVisible();
                dlg.reject();
            }
        });
        watch.start(50);
        QTimer::singleShot(20000, &dlg, &QDialog::reject);
        const int result = dlg.exec();

        if (with_ffplay) {
            QTRY_COMPARE(only_call_args(),
                         QStringList({"-nostats", "-hide_banner", "-autoexit", "-window_title",
                                      "Preview Audio \u2014 Vandrel Pro V4", "-vn", "-x", "640", "-y", "120", path}));
        } else {
            QVERIFY(calls().isEmpty());
        }
        if (with_ffplay || desktop_opens) {
            QCOMPARE(result, int(QDialog::Accepted));
            QCOMPARE(box.count, 0);
        } else {
            QCOMPARE(box.count, 1);
            QCOMPARE(box.title, QStringLiteral("Preview audio"));
            QVERIFY2(box.text.endsWith(QStringLiteral("\nCoba buka file dengan VLC atau pemutar lain.")),
                     qPrintable(box.text));
            QVERIFY(box.text.size() > 45);   // the player's reason comes first
            QVERIFY(open_after_warning);
        }
        QCOMPARE(m_desktop.urls, with_ffplay || !desktop_opens ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(path)});
    }

    void video_fallbacks_data()
    {
        QTest::addColumn<bool>("with_ffplay");
        QTest::newRow("ffplay") << true;
        QTest::newRow("no ffplay anywhere: the system's player") << false;
    }

    // An unplayable file goes to ffplay in a window as wide as the dialog (at least 640) with
    // the dialog's title, else to the system's player; the dialog closes either way.
    void video_fallbacks()
    {
        QFETCH(bool, with_ffplay);
        const QString path = test_media::not_media();
        const QByteArray old_path = qgetenv("PATH");
        if (!with_ffplay)
            qputenv("PATH", QFile::encodeName(m_calls));   // no ffplay on the search either
        QPointer<VideoPreviewDialog> dlg = new VideoPreviewDialog(path, nullptr, QStringLiteral("Hasil Export"),
                                                                  with_ffplay ? m_ffplay : QString());
        dlg->resize(900, 600);
        dlg->show();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg, 10000);
        qputenv("PATH", old_path);
        if (with_ffplay) {
            QTRY_COMPARE(only_call_args(), QStringList({"-autoexit", "-window_title",
                                                        "Hasil Export \u2014 Vandrel Pro V4", "-x", "900", "-y",
                                                        "506", path}));
            QVERIFY(m_desktop.urls.isEmpty());
        } else {
            QVERIFY(calls().isEmpty());
            QCOMPARE(m_desktop.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
        }
    }

    // "Buka di Player OS" hands the clip to the system's own player (caught here by the URL
    // handler, so nothing is launched) and starts no ffplay; at the dialog's smallest size and
    // at the size it opens with over a result dialog on a 1024x600 screen its text is whole.
    void open_in_the_os_player_data()
    {
        QTest::addColumn<QSize>("size");   // empty: as small as the dialog allows
        QTest::newRow("smallest") << QSize();
        QTest::newRow("over the result dialog") << QSize(640, 480);
    }
    void open_in_the_os_player()
    {
        QFETCH(QSize, size);
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 9));
        qApp->setStyleSheet(joined_application_stylesheet());
        const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        const QString clip = test_media::clip_with_sound();
        VideoPreviewDialog dlg(clip, nullptr, QStringLiteral("Hasil Export"), m_ffplay, false);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.minimumWidth() >= 560 && dlg.minimumHeight() >= 360);
        dlg.resize(size.isEmpty() ? QSize(1, 1) : size);
        QTRY_COMPARE(dlg.size(), size.isEmpty() ? dlg.minimumSize() : size);
        QCOMPARE(dlg.btn_external->text(), QStringLiteral("Buka di Player OS"));
        QVERIFY2(dlg.btn_external->width() >= dlg.btn_external->minimumSizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2 in a %3 px dialog").arg(dlg.btn_external->width())
                                .arg(dlg.btn_external->minimumSizeHint().width()).arg(dlg.width())));
        QVERIFY(dlg.rect().contains(QRect(dlg.btn_external->mapTo(&dlg, QPoint(0, 0)), dlg.btn_external->size())));

        QTest::mouseClick(dlg.btn_external, Qt::LeftButton);
        QCOMPARE(m_desktop.urls, QList<QUrl>{QUrl::fromLocalFile(clip)});
        QVERIFY(calls().isEmpty());
    }

    // The result preview: nothing for an empty or missing path; otherwise a player over the
    // 400-pixel result dialog at 640 by 480 that stays open once that dialog has gone.
    void export_result_preview()
    {
        QVERIFY(!launch_export_result_preview(QString(), m_ffplay, nullptr));
        QVERIFY(!launch_export_result_preview(m_dir.filePath("gone.mp4"), m_ffplay, nullptr));

        QWidget window;
        window.resize(920, 560);
        auto *result_dialog = new QDialog(&window);
        result_dialog->setFixedSize(400, 268);
        result_dialog->show();
        QVERIFY(launch_export_result_preview(test_media::wav(), m_ffplay, result_dialog));
        const auto previews = result_dialog->findChildren<VideoPreviewDialog *>();
        QCOMPARE(previews.size(), 1);
        QPointer<VideoPreviewDialog> preview = previews.first();
        QCOMPARE(preview->size(), QSize(640, 480));
        QCOMPARE(preview->windowTitle(), QStringLiteral("Hasil Export \u2014 Vandrel Pro V4"));
        QCOMPARE(preview->media_path(), test_media::wav());
        QVERIFY(preview->isVisible());

        result_dialog->accept();
        delete result_dialog;
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->parentWidget(), &window);
        preview->close();
        QTRY_VERIFY(!preview);
    }

    // ---- the main window's list previews -----------------------------------------------------

    void list_preview_window_sizes_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("window_width");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::newRow("video, 1000 wide") << "video" << 1000 << "Preview Video \u2014 Vandrel Pro V4" << "640" << "360";
        QTest::newRow("video, 1600 wide") << "video" << 1600 << "Preview Video \u2014 Vandrel Pro V4" << "800" << "450";
        QTest::newRow("loop video, 1000 wide")
            << "loop" << 1000 << "Preview Video Loop \u2014 Vandrel Pro V4" << "640" << "360";
        QTest::newRow("loop video, 1301 wide")
            << "loop" << 1301 << "Preview Video Loop \u2014 Vandrel Pro V4" << "650" << "365";
    }

    // ffplay gets half the window's width (at least 640) and a 16:9 height.
    void list_preview_window_sizes()
    {
        QFETCH(QString, list);
        QFETCH(int, window_width);
        QFETCH(QString, title);
        QFETCH(QString, x);
        QFETCH(QString, y);
        auto w = make_window(window_width);
        QCOMPARE(w->width(), window_width);
        const QString clip = test_media::clip_with_sound();
        if (list == "video") {
            VideoItem item;
            item.path = clip;
            w->lists().video.set({item});
            w->_preview(ListKind::Video, 0);
        } else {
            LoopMediaItem item;
            item.path = clip;
            w->lists().loop.set({item});
            w->_preview(ListKind::Loop, 0);
        }
        QVERIFY(w->preview_process());
        const qint64 pid = w->preview_process()->processId();
        QTRY_COMPARE(args_of(pid), QStringList({"-autoexit", "-window_title", title, "-x", x, "-y", y, clip}));
        QVERIFY(m_desktop.urls.isEmpty());
    }

    void which_previews_end_the_running_ffplay_data()
    {
        QTest::addColumn<QString>("preview");
        QTest::addColumn<bool>("ends_it");
        QTest::newRow("second video") << "video" << true;
        QTest::newRow("loop video") << "loop video" << true;
        QTest::newRow("audio list") << "audio" << true;
        QTest::newRow("loop audio") << "loop audio" << false;
        QTest::newRow("background music") << "backsound" << false;
    }

    // Only one ffplay window at a time: a video preview replaces it and so does an audio-list
    // preview; the loop's sound rows and background music leave it playing.
    void which_previews_end_the_running_ffplay()
    {
        QFETCH(QString, preview);
        QFETCH(bool, ends_it);
        auto w = make_window(1000);
        VideoItem clip;
        clip.path = test_media::clip_with_sound();
        w->lists().video.set({clip, clip});
        AudioItem song;
        song.path = test_media::wav();
        song.duration = 2.0;
        w->lists().audio.set({song});
        BacksoundItem music;
        music.path = test_media::wav();
        w->lists().backsound.set({music});
        LoopMediaItem loop_video;
        loop_video.path = clip.path;
        LoopMediaItem loop_audio;
        loop_audio.path = song.path;
        loop_audio.is_audio_only = true;
        w->lists().loop.set({loop_video, loop_audio});

        w->_preview(ListKind::Video, 0);
        QPointer<QProcess> first = w->preview_process();
        QVERIFY(first);
        QCOMPARE(first->state(), QProcess::Running);

        QString dialog_title;
        const QPointer<QTimer> watch = on_dialog([](QDialog *dlg) { return qobject_cast<AudioPreviewDialog *>(dlg) != nullptr; },
                  [&](QDialog *dlg) {
                      dialog_title = dlg->windowTitle();
                      dlg->reject();
                  });
        if (preview == "video")
            w->_preview(ListKind::Video, 1);
        else if (preview == "loop video")
            w->_preview(ListKind::Loop, 0);
        else if (preview == "audio")
            w->_preview(ListKind::Audio, 0);
        else if (preview == "loop audio")
            w->_preview(ListKind::Loop, 1);
        else
            w->_preview(ListKind::Backsound, 0);

        if (ends_it) {
            QTRY_VERIFY_WITH_TIMEOUT(!first || first->state() == QProcess::NotRunning, 3000);
        } else {
            QTest::qWait(600);   // longer than the grace before a kill
            QVERIFY(first);
            QCOMPARE(first->state(), QProcess::Running);
            QCOMPARE(w->preview_process(), first.data());
        }
        const bool plays_video = preview == "video" || preview == "loop video";
        QCOMPARE(dialog_title.isEmpty(), plays_video);
        if (plays_video) {
            QVERIFY(w->preview_process());
            QVERIFY(w->preview_process() != first.data());
            QCOMPARE(w->preview_process()->state(), QProcess::Running);
        }
        if (preview == "audio")
            QVERIFY(!w->preview_process());
        delete watch.data();
    }

    // Confirming the close ends the running ffplay.
    void closing_the_window_ends_ffplay()
    {
        auto w = make_window(1000);
        VideoItem clip;
        clip.path = test_media::clip_with_sound();
        w->lists().video.set({clip});
        w->_preview(ListKind::Video, 0);
        QPointer<QProcess> running = w->preview_process();
        QVERIFY(running);
        QTRY_VERIFY(QFileInfo::exists(QDir(m_calls).filePath(QString::number(running->processId()))));
        ui_test::SeenBox box;
        ui_test::answer_next_message_box(QMessageBox::Yes, &box);
        w->close();
        QCOMPARE(box.title, QStringLiteral("Tutup aplikasi"));
        QTRY_VERIFY_WITH_TIMEOUT(!running || running->state() == QProcess::NotRunning, 3000);
        QVERIFY(!w->preview_process());
    }

    void video_rows_without_ffplay_data()
    {
        QTest::addColumn<QString>("ffplay");
        QTest::addColumn<QString>("log_start");
        QTest::newRow("none found") << "" << "";
        QTest::newRow("cannot start") << "not_executable" << "Gagal membuka ffplay: ";
    }

    // Without a usable ffplay the system's player opens the clip; a failed start is logged first.
    void video_rows_without_ffplay()
    {
        QFETCH(QString, ffplay);
        QFETCH(QString, log_start);
        auto w = make_window(1000);
        if (!ffplay.isEmpty()) {
            ffplay = m_dir.filePath(ffplay);
            QFile f(ffplay);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a program");
        }
        {
            WindowTools tools = w->tools();
            tools.ffplay = ffplay;
            w->set_tools(tools);
        }
        w->log_page()->clear_log();
        LoopMediaItem item;
        item.path = test_media::clip_with_sound();
        w->lists().loop.set({item});
        ui_test::list_of(w->loop_page())->setCurrentCell(0, 0);
        w->_preview(ListKind::Loop, -1);   // a double-click: the current row

        QCOMPARE(m_desktop.urls, QList<QUrl>{QUrl::fromLocalFile(item.path)});
        QVERIFY(!w->preview_process());
        const QString log = w->log_page()->text();
        if (log_start.isEmpty()) {
            QVERIFY(log.isEmpty());
        } else {
            QVERIFY2(log.startsWith(log_start) && log.size() > log_start.size(), qPrintable(log));
        }
    }

    // Background music is heard at the page's volume, at most 100, under a title that names the
    // page's own value.
    void background_music_preview_title_and_volume()
    {
        auto w = make_window(1000);
        BacksoundItem music;
        music.path = test_media::wav();
        music.duration = 2.0;
        w->lists().backsound.set({music});
        ui_test::only_child<QSlider>(w->backsound_page())->setValue(150);
        QString title;
        int volume = -1;
        int player_volume = -1;
        const QPointer<QTimer> watch = on_dialog([](QDialog *dlg) { return qobject_cast<AudioPreviewDialog *>(dlg) != nullptr; },
                  [&](QDialog *dlg) {
                      auto *audio = static_cast<AudioPreviewDialog *>(dlg);
                      title = audio->windowTitle();
                      volume = audio->vol->value();
                      player_volume = audio->player->volume();
                      audio->reject();
                  });
        w->_preview(ListKind::Backsound, 0);
        QCOMPARE(title, QStringLiteral("Preview Backsound \u2014 Volume 150% \u2014 Vandrel Pro V4"));
        QCOMPARE(volume, 100);
        QCOMPARE(player_volume, 100);
        delete watch.data();
    }

    // A row outside the list, or no current row, does nothing.
    void rows_outside_the_list_do_nothing()
    {
        auto w = make_window(1000);
        VideoItem clip;
        clip.path = test_media::clip_with_sound();
        w->lists().video.set({clip});
        int dialogs = 0;
        const QPointer<QTimer> watch = on_dialog([](QDialog *) { return true; }, [&](QDialog *dlg) {
            ++dialogs;
            dlg->reject();
        });
        w->_preview(ListKind::Video, 1);
        w->_preview(ListKind::Audio, 0);
        w->_preview(ListKind::Backsound, -1);
        w->_preview(ListKind::Loop, 3);
        QTest::qWait(100);
        QCOMPARE(dialogs, 0);
        QVERIFY(!w->preview_process());
        QVERIFY(m_desktop.urls.isEmpty());
        QVERIFY(calls().isEmpty());
        delete watch.data();
    }
};

QTEST_MAIN(TestPreviews)
#include "tst_previews.moc"
