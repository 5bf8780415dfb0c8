/*
 * Builds small media samples by running ffmpeg on synthetic sources, and measures finished files
 * by decoding or probing them. The ffmpeg recipes hand their arguments to make(), which runs the
 * tool through run_ffmpeg() and keeps the result in the cache folder; a few recipes first make
 * another sample and use it as input. That folder on disk is the shared state, and the file name
 * is the cache key: changed arguments take effect only under a new name or a new folder suffix.
 * read_markers() goes the other way, turning a file into raw grey frames and float samples and
 * finding flashes, beeps and gaps by plain arithmetic.
 */
#include "test_media.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

namespace test_media {

QString ffmpeg_path() { return QStandardPaths::findExecutable(QStringLiteral("ffmpeg")); }
QString ffprobe_path() { return QStandardPaths::findExecutable(QStringLiteral("ffprobe")); }

QString media_dir()
{
    // Bump the suffix when a recipe below changes so stale caches are not reused.
    const QString dir = QDir::temp().filePath(QStringLiteral("vandrel-test-media-v1"));
    QDir().mkpath(dir);
    return dir;
}

// The caller's `args` must end with the output path, since nothing is appended after them. `error`
// is written only on failure, so a caller's string keeps its old content after a success.
bool run_ffmpeg(const QStringList &args, QString *error)
{
    QProcess p;
    // ffmpeg reports on stderr; merging the channels lets the single readAll() below return those
    // messages.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // ffmpeg listens for key commands on stdin, so it gets the null device and cannot wait for, or
    // swallow, the test's own input.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(ffmpeg_path(), QStringList{"-y", "-hide_banner", "-loglevel", "error"} + args);
    // waitForFinished() is false both when the tool could not start and when 120 s run out. The
    // exit code means something only after a normal exit, hence the order of the checks.
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromUtf8(p.readAll());
    return ok;
}

// A cache hit is decided by the file alone: `args` are not compared with those that made it.
QString make(const QString &file_name, const QStringList &args)
{
    const QString target = QDir(media_dir()).filePath(file_name);
    // size() is also 0 for a file that does not exist, so no separate existence check is needed.
    if (QFileInfo(target).size() > 0)
        return target;
    // Write under a unique name and rename, so parallel test processes never see half a file.
    const QString suffix = QFileInfo(file_name).suffix();
    // The real suffix stays last because ffmpeg picks the container from the output name:
    // "tone.wav" is first written as "partial-<32 hex digits>.wav".
    const QString partial = QDir(media_dir()).filePath(
        QStringLiteral("partial-%1.%2").arg(QUuid::createUuid().toString(QUuid::Id128), suffix));
    if (!run_ffmpeg(args + QStringList{partial}))
        return QString();
    // QFile::rename() does not overwrite. When another process has put the same file in place
    // first, this one drops its own copy and returns the other's; only a target that is still
    // absent counts as failure.
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        if (!QFileInfo::exists(target))
            return QString();
    }
    return target;
}

// Neither source has a duration of its own, so "-t 12" is what ends the run.
QString noisy_clip()
{
    return make(QStringLiteral("noisy_mandelbrot_320x240_12s.mp4"),
                {"-f", "lavfi", "-i", "mandelbrot=size=320x240:rate=25,noise=alls=40:allf=t+u", "-f", "lavfi", "-i",
                 "anoisesrc=color=pink:amplitude=0.3:sample_rate=44100", "-t", "12", "-c:v", "libx264", "-preset",
                 "veryfast", "-b:v", "300k", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k"});
}

QString noisy_life_clip()
{
    return make(QStringLiteral("noisy_life_320x240_12s.mp4"),
                {"-f", "lavfi", "-i",
                 "life=size=320x240:rate=25:mold=10:ratio=0.1:death_color=#C83232:life_color=#00ff00,"
                 "noise=alls=20:allf=t",
                 "-t", "12", "-c:v", "libx264", "-preset", "veryfast", "-b:v", "300k", "-pix_fmt", "yuv420p"});
}

QString clean_clip()
{
    return make(QStringLiteral("clean_testsrc2_320x240_12s.mp4"),
                {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i",
                 "sine=frequency=440:sample_rate=44100", "-t", "12", "-c:v", "libx264", "-preset", "veryfast", "-crf",
                 "20", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k"});
}

// The sine source is mono; "-ac 2" is what makes the track stereo.
QString clip_with_sound()
{
    return make(QStringLiteral("clip_sound_320x240.mp4"),
                {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
                 "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2",
                 "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                 "-c:a", "aac", "-b:a", "64k", "-shortest"});
}

QString clip_silent()
{
    return make(QStringLiteral("clip_silent_320x240.mp4"),
                {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
                 "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// `seconds` should exceed 0.52, or the beep is cut short. The noise stays within 0.03 and the beep
// peaks near 0.5, which leaves room for the 0.25 threshold in read_markers(); the noise also keeps
// the track from being digitally silent, so zeros found later point to a gap.
QString marker_clip(double seconds)
{
    // The length becomes part of the file name, giving each length its own cache entry: 2.0 yields
    // "marker_2s.mp4" and 2.5 yields "marker_2.5s.mp4".
    const QString d = QString::number(seconds);
    return make(QStringLiteral("marker_%1s.mp4").arg(d),
                {"-f", "lavfi", "-i",
                 QStringLiteral("color=c=black:s=160x120:r=30:d=%1,drawbox=c=white:t=fill:enable='eq(n,15)',format=yuv420p").arg(d),
                 "-f", "lavfi", "-i",
                 QStringLiteral("aevalsrc='0.03*(2*random(0)-1)+0.5*sin(2*PI*1000*(t-0.5))*gte(t,0.5)*lt(t,0.52)'"
                                ":s=48000:c=stereo:d=%1").arg(d),
                 "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset", "veryfast", "-g", "60", "-c:a", "aac",
                 "-b:a", "160k"});
}

// Uses the same sound expression as marker_clip(), so read_markers() finds the beep with the same
// thresholds; at 44.1 kHz the 20 ms beep is 882 samples.
QString marker_song(double seconds)
{
    const QString d = QString::number(seconds);
    return make(QStringLiteral("marker_song_%1s.mp3").arg(d),
                {"-f", "lavfi", "-i",
                 QStringLiteral("aevalsrc='0.03*(2*random(0)-1)+0.5*sin(2*PI*1000*(t-0.5))*gte(t,0.5)*lt(t,0.52)'"
                                ":s=44100:c=stereo:d=%1").arg(d),
                 "-c:a", "libmp3lame", "-b:a", "192k"});
}

namespace {

// Returns ffmpeg's stdout as raw bytes. The channels stay separate here, because messages mixed
// into the data would shift every later frame or sample. An empty array stands for a timeout, a
// failed start or a stream that is not there.
QByteArray decode(const QStringList &args)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(ffmpeg_path(), QStringList{"-v", "error"} + args);
    if (!p.waitForFinished(300000))
        return QByteArray();
    return p.readAllStandardOutput();
}

} // namespace

Markers read_markers(const QString &path)
{
    Markers m;
    // The "?" makes the picture optional, so a sound-only file yields no bytes and 0 frames.
    // Passthrough neither repeats nor drops frames, so the index below counts the decoded ones.
    const QByteArray pictures =
        decode({"-i", path, "-map", "0:v:0?", "-fps_mode", "passthrough", "-vf", "scale=8:8,format=gray", "-f",
                "rawvideo", "-"});
    // 8 x 8 pixels at one grey byte each.
    constexpr int frame_bytes = 64;
    m.frames = int(pictures.size() / frame_bytes);
    for (int i = 0; i < m.frames; ++i) {
        int sum = 0;
        for (int b = 0; b < frame_bytes; ++b)
            sum += quint8(pictures.at(i * frame_bytes + b));
        // Averages the 64 pixels; a white frame lies far above 128 and a black one far below. The
        // time assumes 30 fps: frame 15 gives 0.5 s, but frame 25 of a 25 fps file would give 0.83
        // s, not 1.0 s.
        if (sum / frame_bytes > 128)
            m.flashes << i / 30.0;
    }

    constexpr int rate = 48000;
    // Whatever the source format, the sound arrives as mono floats at 48 kHz, so sample index /
    // 48000 is the time in seconds. Without a sound track there are no samples and the sound
    // fields keep their zeros.
    const QByteArray sound = decode({"-i", path, "-map", "0:a:0", "-ac", "1", "-ar", QString::number(rate), "-f",
                                     "f32le", "-"});
    const int n = int(sound.size() / 4);
    const float *x = reinterpret_cast<const float *>(sound.constData());
    m.sound_seconds = double(n) / rate;
    int quiet_run = 0;
    // Starts as if a full second had been quiet, so a beep on the very first sample still counts.
    int since_loud = rate;
    for (int i = 0; i < n; ++i) {
        const float a = std::fabs(x[i]);
        // A 1 kHz wave falls below the threshold twice in each period, so one beep crosses it many
        // times. Only a crossing after more than 4800 quieter samples (0.1 s) is taken as a new
        // onset.
        if (a > 0.25f) {
            if (since_loud > rate / 10)   // a new beep, not the rest of the last one
                m.beeps << double(i) / rate;
            since_loud = 0;
        } else {
            ++since_loud;
        }
        // Counts consecutive samples that are practically zero and restarts at the first audible
        // one; a run of 480 is a gap of 10 ms.
        quiet_run = a < 1e-5f ? quiet_run + 1 : 0;
        // The last 50 ms may hold the encoder's end padding.
        if (i < n - rate / 20)
            m.longest_silence = std::max(m.longest_silence, double(quiet_run) / rate);
    }

    // 48 samples, or 1 ms. The RMS level of each window finds near-silence that an encoder has
    // smeared, which the sample-by-sample test above misses.
    constexpr int window = rate / 1000;
    std::vector<double> levels;
    for (int w = 0; (w + 1) * window <= n; ++w) {
        double sum = 0.0;
        for (int i = w * window; i < (w + 1) * window; ++i)
            sum += double(x[i]) * x[i];
        levels.push_back(std::sqrt(sum / window));
    }
    // The loop below leaves out 50 windows at either end, so it needs more than 100; with 101 it
    // looks at just one.
    if (levels.size() > 100) {
        // The median is taken from a copy, because nth_element() reorders its input and the loop
        // below needs the levels in time order.
        std::vector<double> sorted = levels;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        // 30 dB down is a factor of about 0.0316: a median of 0.02 puts the floor near 0.00063.
        // For a track that is mostly zeros the floor is 0 and no window lies below it, so such a
        // file shows up in `longest_silence` instead.
        const double floor = sorted[sorted.size() / 2] * std::pow(10.0, -30.0 / 20.0);
        int run = 0;
        for (size_t w = 50; w + 50 < levels.size(); ++w) {
            run = levels[w] < floor ? run + 1 : 0;
            m.longest_dip = std::max(m.longest_dip, run / 1000.0);
        }
    }
    return m;
}

namespace {

// Returns the arguments of one ffmpeg input. The order in which recipes join these lists sets the
// input numbers that "-map" refers to, and output options must come after the last input.
QStringList tone(int hz, double seconds, int rate = 48000)
{
    return {"-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(hz).arg(rate).arg(seconds)};
}

QStringList picture(const QString &size, int fps, double seconds)
{
    return {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(fps).arg(seconds)};
}

} // namespace

// "eval=frame" is needed because the volume filter otherwise works out its expression just once,
// and the change at 3 s would not happen.
QString raw_aac_quiet_start()
{
    return make(QStringLiteral("quiet_start.aac"),
                tone(600, 8) + QStringList{"-af", "volume='if(lt(t,3),0.001,1)':eval=frame", "-c:a", "aac", "-f", "adts"});
}

QString raw_aac_tone()
{
    return make(QStringLiteral("raw_tone.aac"), tone(700, 4) + QStringList{"-c:a", "aac", "-f", "adts"});
}

// "-q:a" selects a variable bitrate, and "-write_xing 0" leaves out the header that would tell
// readers the true length.
QString mp3_without_header()
{
    return make(QStringLiteral("vbr_no_xing.mp3"),
                tone(500, 6, 44100) + QStringList{"-c:a", "libmp3lame", "-q:a", "4", "-write_xing", "0"});
}

QString mp3_tone()
{
    return make(QStringLiteral("tone_5s.mp3"), tone(523, 5, 44100) + QStringList{"-c:a", "libmp3lame", "-b:a", "128k"});
}

QString mjpeg_avi_with_pcm()
{
    return make(QStringLiteral("mjpeg_pcm.avi"), picture("320x240", 25, 2) + tone(440, 2)
                                                     + QStringList{"-c:v", "mjpeg", "-q:v", "5", "-c:a", "pcm_s16le", "-shortest"});
}

QString mjpeg_mov_silent()
{
    return make(QStringLiteral("mjpeg_silent.mov"), picture("320x240", 25, 2) + QStringList{"-c:v", "mjpeg", "-q:v", "5"});
}

// "-itsoffset" applies to the input that follows it, so only the sound moves: its beep at 0.5 s
// lands at 1.0 s, where frame 25 at 25 fps is shown. 2.5 s of sound plus the offset ends with the
// 3 s picture.
QString late_sound_clip()
{
    return make(QStringLiteral("late_sound.mp4"),
                {"-f", "lavfi", "-i",
                 "color=c=black:s=160x120:r=25:d=3,drawbox=c=white:t=fill:enable='eq(n,25)',format=yuv420p",
                 "-itsoffset", "0.5", "-f", "lavfi", "-i",
                 "aevalsrc='0.03*(2*random(0)-1)+0.5*sin(2*PI*1000*(t-0.5))*gte(t,0.5)*lt(t,0.52)':s=48000:c=stereo:d=2.5",
                 "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac", "-b:a", "160k"});
}

QString mov_pcm_timecode()
{
    return make(QStringLiteral("camera_pcm_timecode.mov"),
                picture("320x240", 25, 2) + tone(440, 2)
                    + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le",
                                  "-timecode", "01:00:00:00", "-shortest"});
}

// The inputs are numbered 0 picture, 1 English tone, 2 Indonesian tone, 3 subtitles, and the maps
// rely on that order. Disposition "0" clears the default flag on the first sound track, so that
// the second alone carries it.
QString mkv_two_languages()
{
    const QString subtitles = QDir(media_dir()).filePath(QStringLiteral("subtitles.srt"));
    if (!QFileInfo::exists(subtitles)) {
        QFile f(subtitles);
        if (f.open(QIODevice::WriteOnly))
            f.write("1\n00:00:00,500 --> 00:00:02,500\nHalo semua\n");
    }
    return make(QStringLiteral("two_languages_subs.mkv"),
                picture("320x240", 25, 3) + tone(400, 3) + tone(1200, 3)
                    + QStringList{"-i", subtitles, "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s",
                                  "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                  "-c:s", "srt", "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=ind",
                                  "-disposition:a:0", "0", "-disposition:a:1", "default"});
}

QString webm_opus()
{
    return make(QStringLiteral("vp8_opus.webm"), picture("320x240", 25, 2) + tone(440, 2)
                                                     + QStringList{"-c:v", "libvpx", "-deadline", "realtime", "-b:v", "300k",
                                                                   "-c:a", "libopus", "-shortest"});
}

// The pan filter copies the mono tone into all six channels of the 5.1 layout.
QString mkv_ac3()
{
    return make(QStringLiteral("ac3_surround.mkv"),
                picture("320x240", 25, 2)
                    + QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2,pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0",
                                  "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "ac3", "-shortest"});
}

QString ts_mp2()
{
    return make(QStringLiteral("mpeg2_mp2.ts"), picture("720x576", 25, 3) + tone(440, 3)
                                                    + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-output_ts_offset", "1.4",
                                                                  "-shortest"});
}

// Copies the streams of clip_with_sound() without encoding and adds only the rotation. The result
// is cached under its own name, so a new version of the source clip does not refresh it.
QString upright_clip()
{
    const QString stored = clip_with_sound();
    if (stored.isEmpty())
        return QString();
    return make(QStringLiteral("clip_upright_rotate90.mp4"),
                {"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=90"});
}

QString portrait_clip()
{
    return make(QStringLiteral("clip_portrait_1080x1920.mp4"),
                {"-f", "lavfi", "-i", "testsrc2=size=1080x1920:rate=25:duration=2",
                 "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100:duration=2",
                 "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                 "-c:a", "aac", "-b:a", "64k", "-shortest"});
}

// Works in two steps, since the cover must exist as a file before it can be an input.
// "attached_pic" marks the picture as cover art rather than a video track.
QString mp3_with_cover()
{
    const QString cover = make(QStringLiteral("cover.png"),
                               {"-f", "lavfi", "-i", "color=c=red:size=64x64", "-frames:v", "1"});
    if (cover.isEmpty())
        return QString();
    return make(QStringLiteral("song_with_cover.mp3"),
                {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=3",
                 "-i", cover, "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-b:a", "96k",
                 "-c:v", "png", "-disposition:v", "attached_pic", "-id3v2_version", "3"});
}

QString wav()
{
    return make(QStringLiteral("tone.wav"),
                {"-f", "lavfi", "-i", "sine=frequency=550:sample_rate=44100:duration=2",
                 "-ac", "2", "-c:a", "pcm_s16le"});
}

// Writes the file afresh on each call instead of using make(), whose cache check takes an empty
// file for a missing one and so could not hold zero_byte().
static QString write_file(const QString &name, const QByteArray &content)
{
    const QString path = QDir(media_dir()).filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
    return path;
}

QString not_media() { return write_file(QStringLiteral("not_media.mp4"), "this is not a video\n"); }
QString zero_byte() { return write_file(QStringLiteral("zero_byte.mp4"), QByteArray()); }

QJsonObject probe_json(const QString &path)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(ffprobe_path(), {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", path});
    // A failed start, 30 s without an end and an error exit all give the same empty object.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QJsonObject();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

double probe_duration(const QString &path)
{
    return probe_json(path).value(QStringLiteral("format")).toObject()
        .value(QStringLiteral("duration")).toString().toDouble();
}

// `body` follows the "#!/bin/sh" line and should not bring its own. An empty path means the file
// could not be opened.
QString write_script(const QString &dir, const QString &name, const QString &body)
{
    const QString path = QDir(dir).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write("#!/bin/sh\n");
    f.write(body.toUtf8());
    // Closing flushes the buffered text, so the script is complete on disk before anyone runs it.
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return path;
}

} // namespace test_media
