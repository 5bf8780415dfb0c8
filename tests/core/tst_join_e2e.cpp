#include <QtTest>

#include <cmath>
#include <cstring>

#include "core/jobs/export_job.h"
#include "core/media/ffprobe_utils.h"
#include "core/plans/join_job.h"
#include "test_media.h"

// Joins made the way the window and the command-line tool make them (plan, lists, steps, result
// check), with the real FFmpeg tools on small media, judged by what a user would see and hear.
namespace {

QList<QJsonObject> streams_of(const QJsonObject &probe, const QString &type)
{
    QList<QJsonObject> out;
    for (const QJsonValue &s : probe.value("streams").toArray())
        if (s.toObject().value("codec_type").toString() == type)
            out << s.toObject();
    return out;
}

double number(const QJsonObject &o, const char *key)
{
    return o.value(key).toString().toDouble();
}

// A tone of `seconds` at `amplitude` (of full scale), as a file of the given kind.
QString tone(const QString &name, int frequency, double seconds, double amplitude, int rate, int channels,
             const QStringList &codec)
{
    // The same wave in every channel, at the amplitude asked (an up-mix would lower it).
    return test_media::make(name, QStringList{"-f", "lavfi", "-i",
                                              QStringLiteral("aevalsrc=%1*sin(2*PI*%2*t):s=%3:c=%4:d=%5")
                                                  .arg(amplitude)
                                                  .arg(frequency)
                                                  .arg(rate)
                                                  .arg(channels == 1 ? "mono" : "stereo")
                                                  .arg(seconds)}
                                      + codec);
}

// The left channel of a file's first sound, decoded at 48 kHz.
QVector<float> left_channel(const QString &path)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(test_media::ffmpeg_path(), {"-v", "error", "-i", path, "-map", "0:a:0", "-af", "pan=mono|c0=c0", "-ar",
                                        "48000", "-f", "f32le", "-"});
    p.waitForFinished(120000);
    const QByteArray bytes = p.readAllStandardOutput();
    QVector<float> samples(int(bytes.size() / 4));
    std::memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * 4);
    return samples;
}

// Amplitude of one frequency between two times (Goertzel), as a fraction of full scale.
double tone_amplitude(const QVector<float> &x, int frequency, double from, double to)
{
    const int a = std::max(0, int(from * 48000));
    const int b = std::min(int(x.size()), int(to * 48000));
    if (b <= a)
        return 0.0;
    const double w = 2.0 * M_PI * frequency / 48000.0;
    double s1 = 0.0, s2 = 0.0;
    for (int i = a; i < b; ++i) {
        const double s0 = x[i] + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
    return 2.0 * std::sqrt(std::max(0.0, power)) / (b - a);
}

double db(double amplitude)
{
    return 20.0 * std::log10(std::max(amplitude, 1e-9));
}

struct JoinRun {
    JobStatus status = JobStatus::Pending;
    QString message;
    QString output;
    QList<JobNotice> notices;
};

// Plans and runs a join as the tools do; `inputs` names real files.
JoinRun run_join(JoinJobInputs inputs, const QString &dir)
{
    inputs.ffmpeg_path = test_media::ffmpeg_path();
    inputs.ffprobe_path = test_media::ffprobe_path();
    inputs.settings.output_dir = dir;
    const QString temp_root = QDir(dir).filePath("temp");
    QDir().mkpath(temp_root);
    std::shared_ptr<JobTempFolder> folder = JobTempFolder::create(temp_root);
    inputs.temp_dir = folder->path();
    const PreparedJoinJob job = prepare_join_job(inputs);
    ExportJob export_job(export_plan_for(job, folder, inputs.ffprobe_path));
    folder.reset();
    JoinRun run;
    QEventLoop loop;
    QObject::connect(&export_job, &ExportJob::finished_signal, [&](const JobResult &result) {
        run.status = result.status;
        run.message = result.message;
        loop.quit();
    });
    export_job.start();
    loop.exec();
    run.output = export_job.output_path();
    run.notices = export_job.notices();
    return run;
}

VideoItem probed_video(const QString &path)
{
    return build_video_item(test_media::ffprobe_path(), path);
}

AudioItem probed_audio(const QString &path)
{
    return build_audio_item(test_media::ffprobe_path(), path);
}

BacksoundItem probed_music(const QString &path)
{
    const AudioItem a = probed_audio(path);
    return BacksoundItem{a.path, a.name, a.duration, a.audio_codec};
}

} // namespace

class TestJoinE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (test_media::ffmpeg_path().isEmpty() || test_media::ffprobe_path().isEmpty())
            QSKIP("ffmpeg/ffprobe not installed");
    }

    // Two clips of different sizes and frame rates, replacement tracks and background music:
    // re-encoded onto the tier's canvas and cut to the target.
    void two_clips_with_tracks_and_music()
    {
        const QString clip_a = test_media::clip_with_sound();  // 2 s, 320x240, 25 fps
        const QString clip_b = test_media::make(
            "join_clip_240x320_30fps.mp4",
            {"-f", "lavfi", "-i", "testsrc2=size=240x320:rate=30:duration=1.5", "-c:v", "libx264", "-preset",
             "ultrafast", "-pix_fmt", "yuv420p"});
        const QString track_1 = tone("join_tone_1s.wav", 330, 1, 0.3, 44100, 2, {"-c:a", "pcm_s16le"});
        const QString track_2 = tone("join_tone_1_5s.wav", 550, 1.5, 0.3, 44100, 2, {"-c:a", "pcm_s16le"});
        // Mono at another rate, so the mix has to bring it to the common format.
        const QString music = tone("join_tone_mono_22k.m4a", 880, 0.7, 0.3, 22050, 1, {"-c:a", "aac", "-b:a", "48k"});
        QVERIFY(!clip_a.isEmpty() && !clip_b.isEmpty() && !track_1.isEmpty() && !track_2.isEmpty()
                && !music.isEmpty());

        QTemporaryDir dir;
        JoinJobInputs inputs;
        inputs.videos = {probed_video(clip_a), probed_video(clip_b)};
        inputs.audios = {probed_audio(track_1), probed_audio(track_2)};
        inputs.backsounds = {probed_music(music)};
        inputs.settings.output_name = "hasil gabung";
        inputs.settings.quality = JoinQuality::Small;
        inputs.settings.volume_baru = 120;
        inputs.settings.backsound_enabled = true;
        inputs.settings.backsound_volume = 40;
        inputs.settings.auto_duration = false;
        inputs.settings.manual_duration_seconds = 5;
        const JoinRun run = run_join(inputs, dir.path());
        QVERIFY2(run.status == JobStatus::Done, qPrintable(run.message));
        QCOMPARE(run.output, dir.filePath("hasil gabung.mp4"));
        // Nothing of the job's own files is left beside the result.
        QCOMPARE(QDir(dir.filePath("temp")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());

        const QJsonObject probe = test_media::probe_json(run.output);
        const auto v = streams_of(probe, "video");
        const auto a = streams_of(probe, "audio");
        QCOMPARE(v.size(), 1);
        QCOMPARE(a.size(), 1);
        QCOMPARE(v[0].value("codec_name").toString(), QStringLiteral("h264"));
        QCOMPARE(v[0].value("width").toInt(), 854);
        QCOMPARE(v[0].value("height").toInt(), 480);
        QCOMPARE(v[0].value("avg_frame_rate").toString(), QStringLiteral("24/1"));
        QVERIFY(qAbs(number(v[0], "duration") - 5.0) <= 0.1);
        QCOMPARE(a[0].value("codec_name").toString(), QStringLiteral("aac"));
        QCOMPARE(a[0].value("channels").toInt(), 2);
        QVERIFY(qAbs(number(a[0], "duration") - 5.0) <= 0.1);
    }

    // One clip in fast mode, repeated to reach the target: stream copy of the picture through
    // a list whose entry needs quoting.
    void one_clip_fast_mode_repeated_data()
    {
        QTest::addColumn<bool>("with_track");
        QTest::newRow("clip's own sound") << false;
        QTest::newRow("replacement track") << true;
    }
    void one_clip_fast_mode_repeated()
    {
        QFETCH(bool, with_track);
        QTemporaryDir dir;
        const QString clip = dir.filePath("Klip It's ü.mp4");
        QVERIFY(QFile::copy(test_media::clip_with_sound(), clip));  // 2 s, 320x240, AAC stereo
        const QString track = tone("join_tone_1_5s.wav", 550, 1.5, 0.3, 44100, 2, {"-c:a", "pcm_s16le"});
        JoinJobInputs inputs;
        inputs.videos = {probed_video(clip)};
        if (with_track)
            inputs.audios = {probed_audio(track)};
        inputs.settings.output_name = "hasil.mp4";
        inputs.settings.quality = JoinQuality::High;
        inputs.settings.auto_duration = false;
        inputs.settings.manual_duration_seconds = 5;
        const JoinRun run = run_join(inputs, dir.path());
        QVERIFY2(run.status == JobStatus::Done, qPrintable(run.message));

        const QJsonObject probe = test_media::probe_json(run.output);
        const auto v = streams_of(probe, "video");
        const auto a = streams_of(probe, "audio");
        QCOMPARE(v.size(), 1);
        QCOMPARE(a.size(), 1);
        // Stream copy: the clip's own picture size, not the tier's canvas.
        QCOMPARE(v[0].value("width").toInt(), 320);
        QCOMPARE(v[0].value("height").toInt(), 240);
        QCOMPARE(a[0].value("codec_name").toString(), QStringLiteral("aac"));
        // The picture runs to the target, not stopping after the first copy of the clip.
        QVERIFY2(qAbs(number(v[0], "duration") - 5.0) <= 0.1, qPrintable(v[0].value("duration").toString()));
    }

    // Tracks of six formats, rates and channel counts, each with its own tone: every one is
    // heard, in list order, at the time the list gives it, and the sound lasts their sum.
    void mixed_format_tracks_each_heard_at_its_time()
    {
        struct Track { QString path; int frequency; double seconds; };
        const QList<Track> tracks{
            {tone("mix2_song.mp3", 523, 2.0, 0.3, 44100, 2, {"-c:a", "libmp3lame"}), 523, 2.0},
            {tone("mix2_song.m4a", 392, 1.5, 0.3, 48000, 2, {"-c:a", "aac"}), 392, 1.5},
            {tone("mix2_song_mono.wav", 659, 1.0, 0.3, 22050, 1, {"-c:a", "pcm_s16le"}), 659, 1.0},
            {tone("mix2_song.flac", 784, 1.0, 0.3, 96000, 2, {"-c:a", "flac"}), 784, 1.0},
            {tone("mix2_song.ogg", 880, 1.0, 0.3, 44100, 2, {"-c:a", "libvorbis"}), 880, 1.0},
            {tone("mix2_song.opus", 1047, 1.0, 0.3, 48000, 2, {"-c:a", "libopus"}), 1047, 1.0},
        };
        JoinJobInputs inputs;
        for (const Track &t : tracks) {
            QVERIFY(!t.path.isEmpty());
            inputs.audios << probed_audio(t.path);
        }
        inputs.videos = {probed_video(test_media::clip_silent())};
        inputs.settings.output_name = "campur.mp4";
        QTemporaryDir dir;
        const JoinRun run = run_join(inputs, dir.path());
        QVERIFY2(run.status == JobStatus::Done, qPrintable(run.message));

        const QVector<float> left = left_channel(run.output);
        QVERIFY2(std::abs(left.size() / 48000.0 - 7.5) < 0.1, qPrintable(QString::number(left.size() / 48000.0)));
        // No gap where one track ends and the next begins (an MP3's stated length holds its
        // encoder padding).
        int quiet = 0, longest_quiet = 0;
        for (int i = 4800; i < left.size() - 4800; ++i) {
            quiet = std::fabs(left[i]) < 0.002f ? quiet + 1 : 0;
            longest_quiet = std::max(longest_quiet, quiet);
        }
        QVERIFY2(longest_quiet < 48 * 5, qPrintable(QStringLiteral("%1 ms of silence").arg(longest_quiet / 48.0)));
        double start = 0.0;
        for (const Track &t : tracks) {
            // The middle of the track's own time: its tone, and none of the others.
            const double from = start + 0.15, to = start + t.seconds - 0.15;
            for (const Track &other : tracks) {
                const double level = db(tone_amplitude(left, other.frequency, from, to));
                // Present at about its own level (a mono track spreads over two channels).
                if (other.frequency == t.frequency)
                    QVERIFY2(level > -16.0, qPrintable(QStringLiteral("%1 Hz at %2 s: %3 dB").arg(t.frequency).arg(from).arg(level)));
                else
                    QVERIFY2(level < -40.0, qPrintable(QStringLiteral("%1 Hz heard during %2 Hz: %3 dB")
                                                           .arg(other.frequency).arg(t.frequency).arg(level)));
            }
            start += t.seconds;
        }
    }

    // Tracks that keep their encoder's priming and padding in the sound they decode (raw AAC, an
    // MP3 without its header) meet without a gap: each starts on its first real sample and ends
    // on its last (before: 30-36 ms of near-silence at each of these seams).
    void tracks_with_undeclared_priming_meet_without_a_gap()
    {
        const QString aac = test_media::raw_aac_tone();          // 4 s, 700 Hz
        const QString mp3 = test_media::mp3_without_header();    // 6 s, 500 Hz
        QVERIFY(!aac.isEmpty() && !mp3.isEmpty());
        JoinJobInputs inputs;
        inputs.audios = {probed_audio(aac), probed_audio(mp3), probed_audio(aac)};
        inputs.videos = {probed_video(test_media::clip_silent())};
        inputs.settings.output_name = "sambung.mp4";
        QTemporaryDir dir;
        const JoinRun run = run_join(inputs, dir.path());
        QVERIFY2(run.status == JobStatus::Done, qPrintable(run.message));

        const QVector<float> left = left_channel(run.output);
        QVERIFY2(std::abs(left.size() / 48000.0 - 14.0) < 0.03, qPrintable(QString::number(left.size() / 48000.0)));
        int quiet = 0, longest_quiet = 0;
        double longest_at = 0.0;
        for (int i = 2400; i < left.size() - 2400; ++i) {
            quiet = std::fabs(left[i]) < 0.002f ? quiet + 1 : 0;
            if (quiet > longest_quiet) {
                longest_quiet = quiet;
                longest_at = i / 48000.0;
            }
        }
        QVERIFY2(longest_quiet < 48 * 2, qPrintable(QStringLiteral("%1 ms of silence before %2 s")
                                                         .arg(longest_quiet / 48.0)
                                                         .arg(longest_at)));
        // Each tone (-18 dB mono, -21 dB in each channel) in its own time, and not the other.
        QVERIFY(db(tone_amplitude(left, 700, 0.2, 3.8)) > -23.0);
        QVERIFY(db(tone_amplitude(left, 500, 0.2, 3.8)) < -40.0);
        QVERIFY(db(tone_amplitude(left, 500, 4.2, 9.8)) > -23.0);
        QVERIFY(db(tone_amplitude(left, 700, 4.2, 9.8)) < -40.0);
        QVERIFY(db(tone_amplitude(left, 700, 10.2, 13.8)) > -23.0);
    }

    // The volumes set are the volumes heard: the main sound (tracks, or the clips' own) at its
    // own level whether music is added or not, the music at its set volume, and a sum that
    // would clip brought under full scale.
    void music_volumes_in_db_data()
    {
        QTest::addColumn<bool>("tracks");
        QTest::addColumn<bool>("reencode");
        QTest::addColumn<int>("music_volume");
        QTest::addColumn<double>("main_amplitude");
        QTest::newRow("track, music at 25 %") << true << false << 25 << 0.25;
        QTest::newRow("track, music at 100 %, re-encoded") << true << true << 100 << 0.25;
        QTest::newRow("clips' own sound, music at 50 %") << false << true << 50 << 0.25;
        QTest::newRow("loud track and loud music") << true << false << 100 << 0.9;
    }
    void music_volumes_in_db()
    {
        QFETCH(bool, tracks);
        QFETCH(bool, reencode);
        QFETCH(int, music_volume);
        QFETCH(double, main_amplitude);
        const int main_hz = 440, music_hz = 1000;
        const double music_amplitude = main_amplitude;
        const QString music = tone(QStringLiteral("vol2_music_%1.mp3").arg(music_amplitude), music_hz, 6, music_amplitude,
                                   44100, 2, {"-c:a", "libmp3lame", "-b:a", "256k"});
        JoinJobInputs inputs;
        if (tracks) {
            inputs.audios = {probed_audio(tone(QStringLiteral("vol2_track_%1.wav").arg(main_amplitude), main_hz, 6,
                                               main_amplitude, 44100, 2, {"-c:a", "pcm_s16le"}))};
            inputs.videos = {probed_video(test_media::clip_silent())};
        } else {
            const QString clip = test_media::make(
                "vol_clip_440.mp4", {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=30:d=3", "-f", "lavfi", "-i",
                                     QStringLiteral("aevalsrc=%1*sin(2*PI*%2*t):s=48000:c=stereo:d=3")
                                         .arg(main_amplitude)
                                         .arg(main_hz),
                                     "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "pcm_s16le", "-f", "mov"});
            inputs.videos = {probed_video(clip)};
        }
        if (reencode)
            inputs.videos << inputs.videos.first();
        inputs.backsounds = {probed_music(music)};
        inputs.settings.backsound_enabled = true;
        inputs.settings.backsound_volume = music_volume;
        inputs.settings.auto_duration = false;
        inputs.settings.manual_duration_seconds = 6;
        inputs.settings.output_name = "volume.mp4";
        QTemporaryDir dir;
        const JoinRun run = run_join(inputs, dir.path());
        QVERIFY2(run.status == JobStatus::Done, qPrintable(run.message));

        const QVector<float> left = left_channel(run.output);
        const double main_db = db(tone_amplitude(left, main_hz, 1.0, 5.0));
        const double music_db = db(tone_amplitude(left, music_hz, 1.0, 5.0));
        const double peak = *std::max_element(left.cbegin(), left.cend(), [](float a, float b) {
            return std::fabs(a) < std::fabs(b);
        });
        if (main_amplitude + music_amplitude * music_volume / 100.0 < 0.97) {
            QVERIFY2(std::abs(main_db - db(main_amplitude)) <= 0.5, qPrintable(QString::number(main_db)));
            QVERIFY2(std::abs(music_db - db(music_amplitude * music_volume / 100.0)) <= 0.5,
                     qPrintable(QString::number(music_db)));
        } else {
            // The sum would reach 1.8 of full scale: brought down, not clipped (a clipped sine
            // puts its lost energy into overtones; the limiter keeps both tones alike).
            QVERIFY2(std::fabs(peak) <= 1.0, qPrintable(QString::number(peak)));
            QVERIFY2(std::abs(main_db - music_db) <= 0.5, qPrintable(QStringLiteral("%1 %2").arg(main_db).arg(music_db)));
            QVERIFY2(db(tone_amplitude(left, 3 * main_hz, 1.0, 5.0)) < main_db - 30.0, "clipped");
        }
    }

    // Music shorter than the join is repeated under it; where nothing else plays, its seams are
    // heard as they are: no gap where the repeat starts again, whatever the music's format.
    void short_music_repeats_without_a_gap_data()
    {
        QTest::addColumn<QString>("music");
        QTest::newRow("WAV") << tone("seam_music_1_5s.wav", 600, 1.5, 0.3, 44100, 2, {"-c:a", "pcm_s16le"});
        QTest::newRow("AAC in M4A") << tone("seam_music_1_5s.m4a", 600, 1.5, 0.3, 48000, 2, {"-c:a", "aac"});
        QTest::newRow("MP3") << tone("seam_music_1_5s.mp3", 600, 1.5, 0.3, 44100, 2, {"-c:a", "libmp3lame"});
    }
    void short_music_repeats_without_a_gap()
    {
        QFETCH(QString, music);
        JoinJobInputs inputs;
        inputs.videos = {probed_video(test_media::clip_silent()), probed_video(test_media::clip_silent())};
        inputs.backsounds = {probed_music(music)};
        inputs.settings.backsound_enabled = true;
        inputs.settings.backsound_volume = 100;
        inputs.settings.output_name = "musik.mp4";
        QTemporaryDir dir;
        const JoinRun run = run_join(inputs, dir.path());
        QVERIFY2(run.status == JobStatus::Done, qPrintable(run.message));
        const test_media::Markers m = test_media::read_markers(run.output);
        QVERIFY2(std::fabs(m.sound_seconds - 4.0) < 0.05, qPrintable(QString::number(m.sound_seconds)));
        // Two seams fall inside the 4 s (at about 1.5 s and 3 s); an encoded copy of the music
        // repeated whole left some 25 ms of near-silence at each.
        QEXPECT_FAIL("AAC in M4A", "the file's own first 10 ms are near-silence (FFmpeg's AAC encoder ramps in), "
                                   "and a music file's edges are not measured and cut as a track's are",
                     Continue);
        QVERIFY2(m.longest_dip < 0.002 && m.longest_silence < 0.002,
                 qPrintable(QStringLiteral("dip %1 s, silence %2 s")
                                .arg(m.longest_dip, 0, 'f', 4)
                                .arg(m.longest_silence, 0, 'f', 4)));
    }

    // A re-encoded join of two marker clips: every flash keeps its beep to the end of the
    // result, for a target whose sound is encoded whole and for one long enough to copy the
    // sequence's sound as a block.
    void reencoded_join_stays_in_step_data()
    {
        QTest::addColumn<int>("target");
        QTest::newRow("sound encoded whole") << 60;
        QTest::newRow("sound copied as a block") << 200;
    }
    void reencoded_join_stays_in_step()
    {
        QFETCH(int, target);
        JoinJobInputs inputs;
        inputs.videos = {probed_video(test_media::marker_clip(2.0)), probed_video(test_media::marker_clip(3.0))};
        inputs.settings.output_name = "penanda.mp4";
        inputs.settings.mode_proses = ProcessMode::Encode;
        inputs.settings.auto_duration = false;
        inputs.settings.manual_duration_seconds = target;
        QTemporaryDir dir;
        const JoinRun run = run_join(inputs, dir.path());
        QVERIFY2(run.status == JobStatus::Done, qPrintable(run.message));

        const test_media::Markers m = test_media::read_markers(run.output);
        QCOMPARE(m.frames, target * 30);
        QVERIFY(std::abs(m.sound_seconds - target) < 0.05);
        // One flash and one beep at 0.5 s into every clip: 2 s, then 3 s, and so on.
        QCOMPARE(int(m.flashes.size()), target / 5 * 2);
        QCOMPARE(m.beeps.size(), m.flashes.size());
        for (int i = 0; i < m.flashes.size(); ++i)
            QVERIFY2(std::abs(m.beeps[i] - m.flashes[i]) < 0.034,
                     qPrintable(QStringLiteral("flash %1 s, beep %2 s").arg(m.flashes[i]).arg(m.beeps[i])));
        QVERIFY(std::abs(m.flashes.last() - (target - 2.5)) < 0.034);
        QVERIFY2(m.longest_silence < 0.05, qPrintable(QString::number(m.longest_silence)));
    }

    // A sound of two minutes or more is mixed and encoded in two parts side by side and read
    // back as one: a replacement tone comes out as the same unbroken wave, sample for sample
    // (a slip of one sample at the parts' cut would leave a residue 25 dB under the tone), in
    // a re-encoded and a copied join alike; the clips' own sound under music keeps every beep
    // with its flash across the cut.
    void a_long_sound_in_parts_plays_as_one_data()
    {
        QTest::addColumn<ProcessMode>("mode");
        QTest::addColumn<bool>("music");
        QTest::newRow("replacement tone, re-encoded") << ProcessMode::Encode << false;
        QTest::newRow("replacement tone, copied") << ProcessMode::Fast << false;
        QTest::newRow("clips' sound under music, re-encoded") << ProcessMode::Encode << true;
    }
    void a_long_sound_in_parts_plays_as_one()
    {
        QFETCH(ProcessMode, mode);
        QFETCH(bool, music);
        constexpr int seconds = 125;
        JoinJobInputs inputs;
        inputs.videos = {probed_video(test_media::marker_clip(2.0)), probed_video(test_media::marker_clip(3.0))};
        inputs.settings.output_name = "panjang.mp4";
        inputs.settings.mode_proses = mode;
        if (music) {
            inputs.backsounds = {probed_music(tone("join_music_200hz_7s.mp3", 200, 7, 0.1, 44100, 2,
                                                   {"-c:a", "libmp3lame", "-b:a", "128k"}))};
            inputs.settings.backsound_enabled = true;
            inputs.settings.auto_duration = false;
            inputs.settings.manual_duration_seconds = seconds;
        } else {
            inputs.audios = {probed_audio(tone("join_tone_440hz_125s.wav", 440, seconds, 0.5, 44100, 2,
                                               {"-c:a", "pcm_s16le"}))};
        }
        QTemporaryDir dir;
        const JoinRun run = run_join(inputs, dir.path());
        QVERIFY2(run.status == JobStatus::Done, qPrintable(run.message));
        QCOMPARE(QDir(dir.filePath("temp")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());

        if (music) {
            const test_media::Markers m = test_media::read_markers(run.output);
            QVERIFY2(std::abs(m.sound_seconds - seconds) < 0.05, qPrintable(QString::number(m.sound_seconds)));
            QCOMPARE(int(m.flashes.size()), seconds / 5 * 2);
            QCOMPARE(m.beeps.size(), m.flashes.size());
            for (int i = 0; i < m.flashes.size(); ++i)
                QVERIFY2(std::abs(m.beeps[i] - m.flashes[i]) < 0.034,
                         qPrintable(QStringLiteral("flash %1 s, beep %2 s").arg(m.flashes[i]).arg(m.beeps[i])));
            QVERIFY2(m.longest_dip < 0.002, qPrintable(QString::number(m.longest_dip)));
            return;
        }
        const QVector<float> left = left_channel(run.output);
        // Copied AAC frames end on a whole frame: at most one frame (1,024 samples at 44.1 kHz)
        // past the target.
        QVERIFY2(left.size() >= seconds * 48000 && left.size() <= seconds * 48000 + 1115,
                 qPrintable(QString::number(left.size())));
        // The residue against the ideal wave, half a second at a time (the cut is near 69 s).
        double worst = -200.0;
        double worst_at = 0.0;
        for (double from = 0.5; from + 0.5 <= seconds - 0.5; from += 0.5) {
            double residue = 0.0, wave = 0.0;
            for (int i = int(from * 48000); i < int((from + 0.5) * 48000); ++i) {
                const double ideal = 0.5 * std::sin(2.0 * M_PI * 440.0 * i / 48000.0);
                residue += (left[i] - ideal) * (left[i] - ideal);
                wave += ideal * ideal;
            }
            const double level = 10.0 * std::log10(std::max(residue, 1e-20) / wave);
            if (level > worst) {
                worst = level;
                worst_at = from;
            }
        }
        qDebug("largest residue %.1f dB at %.1f s", worst, worst_at);
        QVERIFY2(worst < -35.0, qPrintable(QStringLiteral("%1 dB at %2 s").arg(worst).arg(worst_at)));
    }

    // Clips of one phone or camera (same codec set-up, size, rate and sound) are joined in "Mode
    // Cepat" by copying their pictures, as mkvmerge or FFmpeg's concat copy do, and their sound
    // is laid clip by clip where each picture is: every seam stays in step, repeated or not.
    void fast_join_of_same_format_clips_copies_in_step_data()
    {
        QTest::addColumn<int>("target");   // 0: the clips' own length
        QTest::addColumn<int>("flashes");
        QTest::newRow("two clips once") << 0 << 2;
        QTest::newRow("repeated to 20 s") << 20 << 8;
    }
    void fast_join_of_same_format_clips_copies_in_step()
    {
        QFETCH(int, target);
        QFETCH(int, flashes);
        JoinJobInputs inputs;
        inputs.videos = {probed_video(test_media::marker_clip(2.0)), probed_video(test_media::marker_clip(3.0))};
        inputs.settings.output_name = "salin.mp4";
        inputs.settings.auto_duration = target == 0;
        inputs.settings.manual_duration_seconds = target;
        QTemporaryDir dir;
        const JoinRun run = run_join(inputs, dir.path());
        QVERIFY2(run.status == JobStatus::Done, qPrintable(run.message));
        QVERIFY2(std::none_of(run.notices.cbegin(), run.notices.cend(),
                              [](const JobNotice &n) { return n.kind == NoticeKind::Reencode; }),
                 "same-format clips are not re-encoded");

        const QJsonObject probe = test_media::probe_json(run.output);
        const auto v = streams_of(probe, "video");
        QCOMPARE(v.size(), 1);
        // Copied: the clips' own size, not a canvas of the quality tier.
        QCOMPARE(v[0].value("width").toInt(), 160);
        QCOMPARE(v[0].value("height").toInt(), 120);
        const test_media::Markers m = test_media::read_markers(run.output);
        const double seconds = target == 0 ? 5.0 : target;
        QVERIFY2(std::abs(m.frames - seconds * 30) <= 1, qPrintable(QString::number(m.frames)));
        QVERIFY2(std::abs(m.sound_seconds - seconds) < 0.05, qPrintable(QString::number(m.sound_seconds)));
        QCOMPARE(int(m.flashes.size()), flashes);
        QCOMPARE(m.beeps.size(), m.flashes.size());
        for (int i = 0; i < m.flashes.size(); ++i)
            QVERIFY2(std::abs(m.beeps[i] - m.flashes[i]) < 0.034,
                     qPrintable(QStringLiteral("flash %1 s, beep %2 s").arg(m.flashes[i]).arg(m.beeps[i])));
        QVERIFY2(std::abs(m.flashes[1] - 2.5) < 0.034, qPrintable(QString::number(m.flashes[1])));
        QVERIFY2(m.longest_silence < 0.05, qPrintable(QString::number(m.longest_silence)));
    }

    // Clips that differ in what a copy needs are re-encoded, and the user is told why.
    void fast_join_of_different_clips_says_why()
    {
        JoinJobInputs inputs;
        // Same size, other frame rate and encoder set-up.
        inputs.videos = {probed_video(test_media::marker_clip(2.0)), probed_video(test_media::late_sound_clip())};
        inputs.settings.output_name = "beda.mp4";
        const PreparedJoinJob job = [&] {
            JoinJobInputs in = inputs;
            in.ffmpeg_path = test_media::ffmpeg_path();
            in.ffprobe_path = test_media::ffprobe_path();
            QTemporaryDir dir;
            in.settings.output_dir = dir.path();
            in.temp_dir = dir.path();
            return prepare_join_job(in);
        }();
        const auto reencode = std::find_if(job.notices.cbegin(), job.notices.cend(),
                                           [](const JobNotice &n) { return n.kind == NoticeKind::Reencode; });
        QVERIFY(reencode != job.notices.cend());
        QVERIFY2(notice_for_user(*reencode).startsWith(QStringLiteral("Lebih dari 1 video (")) &&
                     notice_for_user(*reencode).contains(QStringLiteral(" berbeda): semua video di-encode ulang")),
                 qPrintable(notice_for_user(*reencode)));
    }

    // A camera's sound that starts half a second after its picture keeps that delay: the
    // re-encoded clip's flash and beep stay together instead of the sound moving 0.5 s early.
    void reencoded_join_keeps_a_late_sound_in_step()
    {
        JoinJobInputs inputs;
        inputs.videos = {probed_video(test_media::marker_clip(2.0)), probed_video(test_media::late_sound_clip())};
        inputs.settings.output_name = "terlambat.mp4";
        inputs.settings.auto_duration = false;
        inputs.settings.manual_duration_seconds = 5;
        QTemporaryDir dir;
        const JoinRun run = run_join(inputs, dir.path());
        QVERIFY2(run.status == JobStatus::Done, qPrintable(run.message));

        const test_media::Markers m = test_media::read_markers(run.output);
        QCOMPARE(m.flashes.size(), 2);
        QCOMPARE(m.beeps.size(), 2);
        QVERIFY2(std::abs(m.flashes[1] - 3.0) < 0.034, qPrintable(QString::number(m.flashes[1])));
        for (int i = 0; i < 2; ++i)
            QVERIFY2(std::abs(m.beeps[i] - m.flashes[i]) < 0.034,
                     qPrintable(QStringLiteral("flash %1 s, beep %2 s").arg(m.flashes[i]).arg(m.beeps[i])));
    }

    // Files cameras and other tools write, in "Mode Cepat": a picture MP4 can hold is copied and
    // only a sound it cannot hold (PCM) is encoded; a picture it cannot hold (motion JPEG) is
    // re-encoded; of two languages the track marked default is kept. Each says so.
    void fast_join_of_files_cameras_write_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("picture_copied");
        QTest::addColumn<int>("notice");        // the NoticeKind the user is told
        QTest::addColumn<int>("heard_hz");      // the tone the result's sound carries
        QTest::newRow("mov with pcm and timecode") << "mov" << true << int(NoticeKind::SoundEncoded) << 440;
        QTest::newRow("avi with mjpeg and pcm") << "avi" << false << int(NoticeKind::Reencode) << 440;
        QTest::newRow("mkv with two languages and subtitles") << "mkv" << true << int(NoticeKind::TracksLeftOut) << 1200;
    }
    void fast_join_of_files_cameras_write()
    {
        QFETCH(QString, kind);
        QFETCH(bool, picture_copied);
        QFETCH(int, notice);
        QFETCH(int, heard_hz);
        const QString source = kind == "mov" ? test_media::mov_pcm_timecode()
                               : kind == "avi" ? test_media::mjpeg_avi_with_pcm()
                                               : test_media::mkv_two_languages();
        QVERIFY(!source.isEmpty());
        JoinJobInputs inputs;
        inputs.videos = {probed_video(source)};
        inputs.settings.output_name = "kamera.mp4";
        QTemporaryDir dir;
        const JoinRun run = run_join(inputs, dir.path());
        QVERIFY2(run.status == JobStatus::Done, qPrintable(run.message));
        QVERIFY2(std::any_of(run.notices.cbegin(), run.notices.cend(),
                             [&](const JobNotice &n) { return int(n.kind) == notice; }),
                 "the user is told what happened to the file's tracks");

        const QJsonObject report = test_media::probe_json(run.output);
        QStringList kinds;   // a camera's timecode may follow as a data track
        for (const QJsonValue &v : report.value("streams").toArray())
            if (v.toObject().value("codec_type").toString() != "data")
                kinds << v.toObject().value("codec_type").toString() + ":" + v.toObject().value("codec_name").toString();
        QCOMPARE(kinds, (QStringList{"video:h264", "audio:aac"}));
        const double source_seconds = test_media::probe_duration(source);
        QVERIFY2(std::abs(test_media::probe_duration(run.output) - source_seconds) < 0.1,
                 qPrintable(QString::number(test_media::probe_duration(run.output))));
        // A copied picture keeps the source's own frame rate; a re-encoded one takes the canvas's.
        const QString rate = report.value("streams").toArray().at(0).toObject().value("r_frame_rate").toString();
        QCOMPARE(rate == QStringLiteral("25/1"), picture_copied);

        const QVector<float> sound = left_channel(run.output);
        const double wanted = db(tone_amplitude(sound, heard_hz, 0.5, 1.5));
        const double other = db(tone_amplitude(sound, heard_hz == 1200 ? 400 : 1200, 0.5, 1.5));
        QVERIFY2(wanted > -30.0 && wanted - other > 30.0, qPrintable(QStringLiteral("%1 dB / %2 dB").arg(wanted).arg(other)));
    }

    // A plan built on a wrong fact (here a sound said to start 100 s late) leaves the result
    // silent although its lengths are as planned: the job fails instead of saying "Selesai",
    // and no file is left.
    void result_silent_where_its_sources_are_heard_fails()
    {
        JoinJobInputs inputs;
        VideoItem late = probed_video(test_media::clip_with_sound());
        late.sound_offset = 100.0;
        inputs.videos = {late, late};
        inputs.settings.output_name = "senyap.mp4";
        inputs.settings.mode_proses = ProcessMode::Encode;
        QTemporaryDir dir;
        const JoinRun run = run_join(inputs, dir.path());
        QCOMPARE(int(run.status), int(JobStatus::Failed));
        QVERIFY2(run.message.contains(QStringLiteral("senyap")), qPrintable(run.message));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }

#ifndef Q_OS_WIN
    // Outside Windows a backslash, quotes and blanks are ordinary characters of a name: clips,
    // tracks, music and the output keep every one of them.
    void names_with_backslash_and_quotes()
    {
        QTemporaryDir dir;
        const QString clip_a = dir.filePath("back\\slash.mp4");
        const QString clip_b = dir.filePath("it's \"quoted\".mp4");
        const QString track = dir.filePath("lagu\\satu 'a'.wav");
        const QString music = dir.filePath("musik\\latar.mp3");
        QVERIFY(QFile::copy(test_media::marker_clip(2.0), clip_a));
        QVERIFY(QFile::copy(test_media::clip_with_sound(), clip_b));
        QVERIFY(QFile::copy(tone("join_tone_1_5s.wav", 550, 1.5, 0.3, 44100, 2, {"-c:a", "pcm_s16le"}), track));
        QVERIFY(QFile::copy(tone("vol2_music_0.25.mp3", 1000, 6, 0.25, 44100, 2, {"-c:a", "libmp3lame", "-b:a", "256k"}),
                            music));
        for (bool reencode : {false, true}) {
            JoinJobInputs inputs;
            inputs.videos = {probed_video(clip_a)};
            if (reencode)
                inputs.videos << probed_video(clip_b);
            inputs.audios = {probed_audio(track)};
            inputs.backsounds = {probed_music(music)};
            inputs.settings.backsound_enabled = true;
            inputs.settings.output_name = reencode ? "hasil\\ dua.mp4" : "hasil\\ satu.mp4";
            const JoinRun run = run_join(inputs, dir.path());
            QVERIFY2(run.status == JobStatus::Done, qPrintable(run.message));
            QCOMPARE(run.output, dir.filePath(reencode ? "hasil\\ dua.mp4" : "hasil\\ satu.mp4"));
            const double length = test_media::probe_duration(run.output);
            // A copied picture ends on the first frame at or after the target.
            QVERIFY2(length >= 1.45 && length < 1.7, qPrintable(QString::number(length)));
        }
    }
#endif
};

QTEST_GUILESS_MAIN(TestJoinE2e)
#include "tst_join_e2e.moc"
