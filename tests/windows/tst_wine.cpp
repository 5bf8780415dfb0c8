#include <QtTest>

#include <cmath>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#include "test_media.h"

// The Windows programs as they are shipped (the package folder), run under Wine as a user on
// Windows runs them: real jobs on media made here, in a folder and under names that need
// Windows' quoting rules, every result read back with this machine's ffprobe and decoded for
// its markers. What Wine cannot show (GPU encoders, Explorer, Beep) is checked on paper only.

namespace {

const QString PACKAGE = QStringLiteral(VANDREL_WINDOWS_PACKAGE);

// The name Windows programs see for a file of this machine (Wine's Z: drive is /).
QString win(const QString &path)
{
    QString p = QFileInfo(path).absoluteFilePath();
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("Z:") + p;
}

QProcessEnvironment wine_environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("WINEDEBUG")))
        env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    return env;
}

struct Run {
    int exit_code = -1;
    bool finished = false;
    QByteArray out, err;
    QString describe() const
    {
        return QStringLiteral("exit %1\n--- stdout\n%2\n--- stderr\n%3")
            .arg(exit_code)
            .arg(QString::fromUtf8(out).right(3000), QString::fromUtf8(err).right(3000));
    }
};

// `exe`: a program of the package by its file name, or a Windows path.
QString program_path(const QString &exe)
{
    return exe.contains(QLatin1Char('\\')) ? exe : QDir(PACKAGE).filePath(exe);
}

Run run_windows(const QString &exe, const QStringList &args, int timeout_ms,
                const QProcessEnvironment &env = wine_environment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("wine"), QStringList{program_path(exe)} + args);
    Run r;
    if (!p.waitForStarted(20000))
        return r;
    r.finished = p.waitForFinished(timeout_ms);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.exit_code = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Windows processes of this program that Wine runs now, as "pid command line" (Wine names a
// Windows process by its Windows command line, which starts with the program).
QStringList windows_process_list(const QString &exe)
{
    QProcess p;
    // This user's processes of this package only: another Wine run on the machine is not ours.
    // Wine shows a Windows path ("Z:\\…\\ffmpeg.exe") or, for a program it was handed, the Unix one.
    QStringList parts;
    for (const QString &part : QDir(PACKAGE).filePath(exe).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts << QRegularExpression::escape(part);
    const QString ours = QStringLiteral("[\\\\/]") + parts.join(QStringLiteral("[\\\\/]"));
    p.start(QStringLiteral("pgrep"), {QStringLiteral("-u"), QString::number(::getuid()), QStringLiteral("-af"), ours});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int windows_processes(const QString &exe)
{
    return int(windows_process_list(exe).size());
}

bool wait_until(const std::function<bool()> &done, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        QTest::qWait(200);
    }
    return true;
}

QStringList files_in(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

struct Streams {
    QString video, audio;
    int width = 0, height = 0;
    double fps = 0.0;
    double video_seconds = 0.0, audio_seconds = 0.0;
};

Streams read_streams(const QString &path)
{
    Streams s;
    const QJsonObject json = test_media::probe_json(path);
    for (const QJsonValue &v : json.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString type = o.value(QStringLiteral("codec_type")).toString();
        if (type == QLatin1String("video") && s.video.isEmpty()) {
            s.video = o.value(QStringLiteral("codec_name")).toString();
            s.video_seconds = o.value(QStringLiteral("duration")).toString().toDouble();
            s.width = o.value(QStringLiteral("width")).toInt();
            s.height = o.value(QStringLiteral("height")).toInt();
            const QStringList rate = o.value(QStringLiteral("r_frame_rate")).toString().split(QLatin1Char('/'));
            if (rate.size() == 2 && rate.at(1).toDouble() > 0)
                s.fps = rate.at(0).toDouble() / rate.at(1).toDouble();
        } else if (type == QLatin1String("audio") && s.audio.isEmpty()) {
            s.audio = o.value(QStringLiteral("codec_name")).toString();
            s.audio_seconds = o.value(QStringLiteral("duration")).toString().toDouble();
        }
    }
    return s;
}

// Flash times of a result: read_markers counts frames at 30 per second.
QList<double> flash_times(const test_media::Markers &m, double fps)
{
    QList<double> out;
    for (double t : m.flashes)
        out << t * 30.0 / fps;
    return out;
}

QString times_text(const QList<double> &times)
{
    QStringList parts;
    for (double t : times)
        parts << QString::number(t, 'f', 3);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TstWine : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_folder;      // inputs and outputs: a folder name with a blank, a quote, &, % and ñ
    QString m_clip_a, m_clip_b, m_track_a, m_track_b, m_music, m_long;
    QString m_shots;

    QString copy_in(const QString &source, const QString &name)
    {
        const QString target = QDir(m_folder).filePath(name);
        QFile::remove(target);
        return QFile::copy(source, target) ? target : QString();
    }

private slots:
    // A row that failed half-way leaves no program of the package running into the next one.
    void cleanup()
    {
        if (windows_processes(QStringLiteral("vandrel-cli.exe")) + windows_processes(QStringLiteral("ffmpeg.exe"))
                + windows_processes(QStringLiteral("vandrel.exe"))
            == 0)
            return;
        for (const char *exe : {"vandrel-cli.exe", "vandrel.exe", "ffmpeg.exe"})
            run_windows(QStringLiteral("C:\\windows\\system32\\taskkill.exe"), {"/F", "/IM", exe}, 30000);
        wait_until([] { return windows_processes(QStringLiteral("ffmpeg.exe")) == 0; }, 15000);
    }

    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(QDir(PACKAGE).filePath(QStringLiteral("vandrel-cli.exe"))), qPrintable(PACKAGE));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty(), "wine is not installed");
        QVERIFY(!test_media::ffmpeg_path().isEmpty());
        QVERIFY(m_root.isValid());
        m_folder = m_root.filePath(QStringLiteral("Klip & 'ñ' 100%"));
        QVERIFY(QDir().mkpath(m_folder));
        m_shots = qEnvironmentVariable("VANDREL_WINE_OUTPUT", m_root.filePath(QStringLiteral("shots")));
        QVERIFY(QDir().mkpath(m_shots));

        m_clip_a = copy_in(test_media::marker_clip(2.0), QStringLiteral("klip satu & 'a'.mp4"));
        m_clip_b = copy_in(test_media::marker_clip(2.0), QStringLiteral("klip dua 50% ñ.mp4"));
        m_track_a = copy_in(test_media::marker_song(2.0), QStringLiteral("lagu 'satu' & ñ.mp3"));
        m_track_b = copy_in(test_media::marker_song(2.0), QStringLiteral("lagu dua %PATH%.mp3"));
        // Quiet music under the beeps: read_markers hears only what is louder than a quarter.
        m_music = copy_in(test_media::make(QStringLiteral("wine_music_300hz.mp3"),
                                           {"-f", "lavfi", "-i", "sine=f=300:d=6:sample_rate=44100", "-af",
                                            "volume=0.6", "-c:a", "libmp3lame", "-b:a", "128k"}),
                          QStringLiteral("musik ^latar^ & ñ.mp3"));
        // Long enough that a conversion is still running when it is killed.
        m_long = copy_in(test_media::make(QStringLiteral("wine_long_120s.mp4"),
                                          {"-f", "lavfi", "-i", "testsrc2=s=640x360:r=30:d=120", "-f", "lavfi", "-i",
                                           "sine=f=440:d=120", "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
                                           "aac"}),
                         QStringLiteral("panjang & lama ñ.mp4"));
        for (const QString &f : {m_clip_a, m_clip_b, m_track_a, m_track_b, m_music, m_long})
            QVERIFY2(!f.isEmpty(), "a test file could not be made");
    }

    void version_is_printed()
    {
        const Run r = run_windows(QStringLiteral("vandrel-cli.exe"), {QStringLiteral("--version")}, 60000);
        QVERIFY2(r.exit_code == 0, qPrintable(r.describe()));
        QVERIFY2(QString::fromUtf8(r.out).trimmed().startsWith(QStringLiteral("vandrel-cli 4.")), qPrintable(r.describe()));
    }

    // Each job as the user asks it, its result read back: the streams and the length planned,
    // every flash with its beep, and nothing else left in the folder.
    void jobs_data()
    {
        QTest::addColumn<QStringList>("args");            // before the inputs; OUT is appended by the test
        QTest::addColumn<QString>("inputs");              // which inputs (a comma list of names)
        QTest::addColumn<QString>("output_name");
        QTest::addColumn<double>("length");               // the sound's, as planned
        QTest::addColumn<QList<double>>("events");        // where flash and beep must both be
        QTest::addColumn<QSize>("size");

        // Two tracks as the sound (2.0376 s each as the MP3 says, the planned length adds them),
        // each beeping where its clip flashes, with music under.
        const QStringList tracks = {"--audio", "@track_a", "--audio", "@track_b", "--backsound", "@music",
                                    "--backsound-volume", "25"};
        QTest::newRow("join, fast, two tracks and music")
            << (QStringList{"join", "--mode", "fast"} + tracks) << "clip_a,clip_b"
            << "gabung cepat 'ñ' & 50%.mp4" << 4.075 << QList<double>{0.5, 2.5} << QSize(160, 120);
        QTest::newRow("join, re-encoded, two tracks and music")
            << (QStringList{"join", "--mode", "encode", "--quality", "small"} + tracks) << "clip_a,clip_b"
            << "gabung ulang 'ñ' & 50%.mp4" << 4.075 << QList<double>{0.5, 2.5} << QSize();
        QList<double> every_two_seconds;
        for (int i = 0; i < 300; ++i)
            every_two_seconds << 0.5 + 2.0 * i;
        QTest::newRow("loop, 10 minutes")
            << QStringList{"loop", "--duration", "00:10:00"} << "clip_a" << "loop 10 menit & ñ.mp4" << 600.0
            << every_two_seconds << QSize(160, 120);
        QTest::newRow("cbr, 720p") << QStringList{"cbr", "--preset", "720"} << "clip_b"
                                   << "cbr 720 & 'ñ' %.mp4" << 2.0 << QList<double>{0.5} << QSize(1280, 720);
        QTest::newRow("compress, small") << QStringList{"compress", "--profile", "small"} << "clip_a"
                                         << "kompres ^ñ^ & %.mp4" << 2.0 << QList<double>{0.5} << QSize();
    }

    void jobs()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, inputs);
        QFETCH(QString, output_name);
        QFETCH(double, length);
        QFETCH(QList<double>, events);
        QFETCH(QSize, size);

        const QMap<QString, QString> files = {{"clip_a", m_clip_a},   {"clip_b", m_clip_b}, {"track_a", m_track_a},
                                              {"track_b", m_track_b}, {"music", m_music}};
        for (QString &a : args) {
            if (a.startsWith(QLatin1Char('@')))
                a = win(files.value(a.mid(1)));
        }
        const QString out_dir = QDir(m_folder).filePath(QStringLiteral("hasil ") + QString::fromUtf8(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(out_dir));
        const QString output = QDir(out_dir).filePath(output_name);
        args << QStringLiteral("-o") << win(output);
        for (const QString &name : inputs.split(QLatin1Char(',')))
            args << win(files.value(name));

        const Run r = run_windows(QStringLiteral("vandrel-cli.exe"), args, 600000);
        QVERIFY2(r.finished && r.exit_code == 0, qPrintable(r.describe()));
        // The result under the name asked for, and nothing half-written beside it.
        QCOMPARE(files_in(out_dir), QStringList{output_name});

        const Streams s = read_streams(output);
        QCOMPARE(s.video, QStringLiteral("h264"));
        QCOMPARE(s.audio, QStringLiteral("aac"));
        if (size.isValid())
            QCOMPARE(QSize(s.width, s.height), size);
        // The picture may end up to a few frames after the sound (a copied picture ends on a
        // whole frame of its own); the sound ends where it was planned.
        const QString lengths = QStringLiteral("picture %1 s, sound %2 s")
                                    .arg(s.video_seconds, 0, 'f', 3).arg(s.audio_seconds, 0, 'f', 3);
        QVERIFY2(std::fabs(s.audio_seconds - length) < 0.03, qPrintable(lengths));
        QVERIFY2(std::fabs(s.video_seconds - length) < 0.1, qPrintable(lengths));
        qInfo("%s", qPrintable(lengths));

        const test_media::Markers m = test_media::read_markers(output);
        QVERIFY2(std::fabs(m.sound_seconds - length) < 0.03, qPrintable(QString::number(m.sound_seconds, 'f', 3)));
        const QList<double> flashes = flash_times(m, s.fps);
        const QString seen = QStringLiteral("flashes %1\nbeeps %2").arg(times_text(flashes), times_text(m.beeps));
        QCOMPARE(flashes.size(), events.size());
        QCOMPARE(m.beeps.size(), events.size());
        for (int i = 0; i < events.size(); ++i) {
            // One frame either way for the picture; the sound to within 10 ms of its place.
            QVERIFY2(std::fabs(flashes.at(i) - events.at(i)) <= 1.0 / s.fps + 1e-6, qPrintable(seen));
            QVERIFY2(std::fabs(m.beeps.at(i) - events.at(i)) <= 0.010, qPrintable(seen));
        }
    }

    // The name is held by the partial file and taken by a rename that never replaces (the
    // Windows calls of the output reservation): a second run keeps the first result whole.
    void an_existing_result_is_kept_and_the_new_one_numbered()
    {
        const QString out_dir = QDir(m_folder).filePath(QStringLiteral("hasil dua kali"));
        QVERIFY(QDir().mkpath(out_dir));
        const QString output = QDir(out_dir).filePath(QStringLiteral("kompres & ñ.mp4"));
        const QStringList args = {"compress", "--profile", "small", "-o", win(output), win(m_clip_b)};
        const Run first = run_windows(QStringLiteral("vandrel-cli.exe"), args, 300000);
        QVERIFY2(first.finished && first.exit_code == 0, qPrintable(first.describe()));
        QFile result(output);
        QVERIFY(result.open(QIODevice::ReadOnly));
        const QByteArray first_bytes = result.readAll();
        result.close();

        const Run second = run_windows(QStringLiteral("vandrel-cli.exe"), args, 300000);
        QVERIFY2(second.finished && second.exit_code == 0, qPrintable(second.describe()));
        QCOMPARE(files_in(out_dir), (QStringList{QStringLiteral("kompres & ñ.mp4"), QStringLiteral("kompres & ñ_2.mp4")}));
        QVERIFY(result.open(QIODevice::ReadOnly));
        QVERIFY(result.readAll() == first_bytes);
        // The last line on standard output is the final path, as Windows writes it.
        const QStringList lines = QString::fromUtf8(second.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.last().trimmed(), win(QDir(out_dir).filePath(QStringLiteral("kompres & ñ_2.mp4"))));
    }

    // However the program ends in the middle of a job, FFmpeg does not go on writing, and the
    // name asked for holds nothing.
    void a_killed_job_leaves_no_ffmpeg_and_no_result_data()
    {
        QTest::addColumn<bool>("taskkill");
        QTest::newRow("taskkill /F") << true;
        QTest::newRow("the process killed") << false;
    }

    void a_killed_job_leaves_no_ffmpeg_and_no_result()
    {
        QFETCH(bool, taskkill);
        QVERIFY2(windows_processes(QStringLiteral("ffmpeg.exe")) == 0,
                 qPrintable(windows_process_list(QStringLiteral("ffmpeg.exe")).join(QLatin1Char('\n'))));
        const QString out_dir = QDir(m_folder).filePath(taskkill ? QStringLiteral("dibunuh 1") : QStringLiteral("dibunuh 2"));
        QVERIFY(QDir().mkpath(out_dir));
        const QString output = QDir(out_dir).filePath(QStringLiteral("cbr 1080 & ñ.mp4"));

        QProcess cli;
        cli.setProcessEnvironment(wine_environment());
        cli.setStandardInputFile(QProcess::nullDevice());
        cli.start(QStringLiteral("wine"), {QDir(PACKAGE).filePath(QStringLiteral("vandrel-cli.exe")), "cbr", "--preset",
                                           "1080", "-o", win(output), win(m_long)});
        QVERIFY(cli.waitForStarted(20000));
        // Under way: FFmpeg runs and has written a part of the result.
        const bool writing = wait_until(
            [&] {
                const QStringList names = files_in(out_dir);
                return windows_processes(QStringLiteral("ffmpeg.exe")) > 0 && !names.isEmpty()
                       && QFileInfo(QDir(out_dir).filePath(names.first())).size() > 0;
            },
            120000);
        QVERIFY2(writing, qPrintable(QString::fromUtf8(cli.readAllStandardError())));
        QVERIFY(cli.state() == QProcess::Running);

        if (taskkill) {
            const Run r = run_windows(QStringLiteral("C:\\windows\\system32\\taskkill.exe"),
                                      {"/F", "/IM", "vandrel-cli.exe"}, 30000);
            QVERIFY2(r.exit_code == 0, qPrintable(r.describe()));
        } else {
            ::kill(pid_t(cli.processId()), SIGKILL);
        }
        QVERIFY(cli.waitForFinished(30000));
        const bool ffmpeg_gone = wait_until([] { return windows_processes(QStringLiteral("ffmpeg.exe")) == 0; }, 15000);
        QVERIFY2(ffmpeg_gone, "ffmpeg.exe lives on after vandrel-cli.exe was killed");
        QVERIFY2(!QFileInfo::exists(output), qPrintable(files_in(out_dir).join(", ")));
        // What a killed program cannot remove itself is only ever its partial file.
        for (const QString &name : files_in(out_dir))
            QVERIFY2(name != QFileInfo(output).fileName(), qPrintable(name));
        qInfo("left in the folder after the kill: %s", qPrintable(files_in(out_dir).join(", ")));
    }

    // A join of 220 tracks needs an FFmpeg command longer than Windows starts (each track adds
    // its path and about 130 characters of filters), while the tool's own command line still
    // fits: the job is refused before anything runs, with the reason, and leaves nothing.
    void a_command_windows_cannot_start_is_refused_before_it_runs()
    {
        const QString tracks_dir = m_root.filePath(QStringLiteral("p"));
        QVERIFY(QDir().mkpath(tracks_dir));
        QStringList args = {"join", "--mode", "fast"};
        for (int i = 0; i < 220; ++i) {
            const QString path = QDir(tracks_dir).filePath(QStringLiteral("lagu_%1.mp3").arg(i, 3, 10, QLatin1Char('0')));
            QVERIFY(QFile::exists(path) || QFile::link(test_media::marker_song(2.0), path));
            args << "--audio" << win(path);
        }
        const QString out_dir = QDir(m_folder).filePath(QStringLiteral("hasil terlalu panjang"));
        QVERIFY(QDir().mkpath(out_dir));
        args << "-o" << win(QDir(out_dir).filePath(QStringLiteral("gabung.mp4"))) << win(m_clip_a);
        const Run r = run_windows(QStringLiteral("vandrel-cli.exe"), args, 600000);
        QVERIFY2(r.finished, qPrintable(r.describe()));
        QVERIFY2(r.exit_code == 2, qPrintable(r.describe()));
        QVERIFY2(QString::fromUtf8(r.err).contains(QStringLiteral("Perintah FFmpeg terlalu panjang untuk Windows: ")),
                 qPrintable(r.describe()));
        QCOMPARE(files_in(out_dir), QStringList());
        QCOMPARE(windows_processes(QStringLiteral("ffmpeg.exe")), 0);
    }

    // The installer, run silently as an update tool would: the programs under the user's own
    // programs folder with a Start-menu entry and an entry in Windows' apps list; the installed
    // tool runs; the uninstaller takes all of it away again.
    void the_installer_installs_for_the_user_and_uninstalls()
    {
        const QString installer = QDir(PACKAGE).filePath(QStringLiteral("../../vandrel-setup-x64.exe"));
        QVERIFY2(QFileInfo::exists(installer), qPrintable(installer));
        const QString prefix = qEnvironmentVariable("WINEPREFIX");
        QVERIFY2(!prefix.isEmpty(), "WINEPREFIX is not set (scripts/windows.sh test sets it)");
        const Run setup = run_windows(win(installer), {QStringLiteral("/S")}, 120000);
        QVERIFY2(setup.finished && setup.exit_code == 0, qPrintable(setup.describe()));

        QDir users(prefix + QStringLiteral("/drive_c/users"));
        QString home;
        for (const QString &user : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (QFileInfo::exists(users.filePath(user) + QStringLiteral("/AppData/Local/Programs/Vandrel Pro V4")))
                home = users.filePath(user);
        }
        QVERIFY2(!home.isEmpty(), "nothing was installed under a user's AppData\\Local\\Programs");
        const QString installed = home + QStringLiteral("/AppData/Local/Programs/Vandrel Pro V4");
        const QString menu = home + QStringLiteral("/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Vandrel Pro V4");
        for (const QString &f : {"vandrel.exe", "vandrel-cli.exe", "ffmpeg.exe", "ffprobe.exe", "Qt5Core.dll",
                                 "platforms/qwindows.dll", "assets/app.ico", "licenses/README.txt", "uninstall.exe"})
            QVERIFY2(QFileInfo::exists(installed + QLatin1Char('/') + f), qPrintable(f));
        QVERIFY(QFileInfo::exists(menu + QStringLiteral("/Vandrel Pro V4.lnk")));
        const Run version = run_windows(win(installed + QStringLiteral("/vandrel-cli.exe")), {"--version"}, 60000);
        QVERIFY2(QString::fromUtf8(version.out).startsWith(QStringLiteral("vandrel-cli 4.")), qPrintable(version.describe()));
        const Run listed = run_windows(QStringLiteral("C:\\windows\\system32\\reg.exe"),
                                       {"query", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VandrelProV4",
                                        "/v", "DisplayName"},
                                       30000);
        QVERIFY2(listed.out.contains("Vandrel Pro V4"), qPrintable(listed.describe()));

        // The uninstaller copies itself away and runs from there, so its end is the folder's.
        run_windows(win(installed + QStringLiteral("/uninstall.exe")), {QStringLiteral("/S")}, 60000);
        QVERIFY2(wait_until([&] { return !QFileInfo::exists(installed); }, 60000),
                 qPrintable(QDir(installed).entryList().join(", ")));
        QVERIFY(!QFileInfo::exists(menu));
    }

    // The window starts and shows itself (its support dialog opens and closes by itself), the
    // screen is captured as Wine draws it, and the window closes the way Windows asks it to:
    // a close message, the question "Yakin ingin menutup …?" answered "Ya" from the keyboard,
    // and the process ends with code 0, leaving nothing running.
    void the_window_starts_and_closes()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "needs an X display (scripts/windows.sh test gives one)");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool is not installed");
        QProcess window;
        window.setProcessEnvironment(wine_environment());
        window.setStandardInputFile(QProcess::nullDevice());
        window.start(QStringLiteral("wine"), {QDir(PACKAGE).filePath(QStringLiteral("vandrel.exe"))});
        QVERIFY(window.waitForStarted(20000));
        const auto shown = [](const QString &title) {
            QProcess x;
            x.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                                QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
            x.waitForFinished(10000);
            return QString::fromUtf8(x.readAllStandardOutput()).trimmed().section(QLatin1Char('\n'), 0, 0);
        };
        QVERIFY2(wait_until([&] { return !shown(QStringLiteral("Vandrel Pro V4")).isEmpty(); }, 60000),
                 qPrintable(QString::fromUtf8(window.readAllStandardError())));
        // The support dialog comes a moment after the window and counts down before it goes.
        QVERIFY2(wait_until([&] { return !shown(QStringLiteral("Sawer")).isEmpty(); }, 30000),
                 "the support dialog did not come");
        QVERIFY(wait_until([&] { return shown(QStringLiteral("Sawer")).isEmpty(); }, 60000));
        QTest::qWait(1000);

        const QString shot = QDir(m_shots).filePath(QStringLiteral("vandrel-wine.png"));
        QFile::remove(shot);
        QVERIFY(test_media::run_ffmpeg({"-f", "x11grab", "-i", qEnvironmentVariable("DISPLAY"), "-frames:v", "1", shot}));
        const QImage image(shot);
        QVERIFY2(!image.isNull(), qPrintable(shot));
        // Something is drawn: the header's purple is there.
        bool purple = false;
        for (int y = 0; y < image.height() && !purple; y += 4) {
            for (int x = 0; x < image.width() && !purple; x += 4) {
                const QColor c = image.pixelColor(x, y);
                purple = c.blue() > 150 && c.red() > 70 && c.red() < 150 && c.green() < 80;
            }
        }
        QVERIFY2(purple, qPrintable(shot));
        qInfo("screenshot: %s", qPrintable(shot));

        run_windows(QStringLiteral("C:\\windows\\system32\\taskkill.exe"), {"/IM", "vandrel.exe"}, 30000);
        QString question;
        QVERIFY(wait_until([&] { return !(question = shown(QStringLiteral("Tutup aplikasi"))).isEmpty(); }, 30000));
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), question});
        QTest::qWait(500);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+y")});
        QVERIFY2(window.waitForFinished(60000), "the window did not close after the question was answered");
        QCOMPARE(window.exitStatus(), QProcess::NormalExit);
        QCOMPARE(window.exitCode(), 0);
        QVERIFY(wait_until([] { return windows_processes(QStringLiteral("vandrel.exe")) == 0; }, 15000));
        QCOMPARE(windows_processes(QStringLiteral("ffmpeg.exe")), 0);
    }
};

QTEST_GUILESS_MAIN(TstWine)
#include "tst_wine.moc"
