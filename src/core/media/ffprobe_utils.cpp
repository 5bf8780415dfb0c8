#include "core/media/ffprobe_utils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "core/base/child_process.h"
#include "core/base/number_format.h"
#include "core/base/tool_names.h"
#include "core/base/user_error.h"
#include "core/base/win_subprocess.h"

namespace {


const QString UNKNOWN_TEXT = QStringLiteral("-");
const QString DURATION_ESTIMATED_KEY = QStringLiteral("duration_is_estimate");
// A picture stream no longer than this is one still frame, not a video.
constexpr double STILL_PICTURE_SECONDS = 0.2;

struct ProbeReport {
    QJsonArray streams;
    QJsonObject format;
};

ProbeReport _report_of(const std::optional<QJsonObject> &probe)
{
    ProbeReport report;
    if (probe) {
        report.streams = probe->value(QStringLiteral("streams")).toArray();
        report.format = probe->value(QStringLiteral("format")).toObject();
    }
    return report;
}

QString _file_name(const QString &path)
{
    // Dropped or typed Windows paths may use either separator, on any system.
    const int sep = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(sep + 1);
}

enum class DurationState { Absent, Valid, NotANumber };

struct ProbeDuration {
    DurationState state = DurationState::Absent;
    double seconds = 0.0;
    QString raw;
};

// ffprobe writes durations as JSON strings ("12.345000"). Missing or empty is "absent";
// anything that is not a finite decimal number is reported as such, so callers can choose
// between failing and ignoring it.
ProbeDuration _read_duration(const QJsonObject &object)
{
    ProbeDuration d;
    const QJsonValue value = object.value(QStringLiteral("duration"));
    if (value.isUndefined() || value.isNull())
        return d;
    if (value.isDouble()) {
        d.raw = QString::number(value.toDouble());
        d.state = std::isfinite(value.toDouble()) ? DurationState::Valid : DurationState::NotANumber;
        d.seconds = d.state == DurationState::Valid ? value.toDouble() : 0.0;
        return d;
    }
    if (!value.isString()) {
        d.state = DurationState::NotANumber;
        const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        d.raw = QString::fromUtf8(json.mid(1, json.size() - 2));  // without the array brackets
        return d;
    }
    d.raw = value.toString();
    const QString text = d.raw.trimmed();
    if (text.isEmpty())
        return d;
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // "nan" and "inf" parse, but a length that is not finite breaks every later computation.
    if (!ok || !std::isfinite(seconds)) {
        d.state = DurationState::NotANumber;
        return d;
    }
    d.state = DurationState::Valid;
    d.seconds = seconds;
    return d;
}

[[noreturn]] void _throw_bad_duration(const QString &path, const QString &raw)
{
    throw UserError(QStringLiteral("Durasi file tidak dapat dibaca (nilai \"%1\" bukan angka):\n%2")
                        .arg(raw, path));
}

// Format duration for all builders: a value that is not a number is an error.
double _format_duration_or_throw(const ProbeReport &report, const QString &path)
{
    const ProbeDuration d = _read_duration(report.format);
    if (d.state == DurationState::NotANumber)
        _throw_bad_duration(path, d.raw);
    return d.seconds;
}

QString _codec_type(const QJsonObject &stream)
{
    return stream.value(QStringLiteral("codec_type")).toString();
}

std::optional<QJsonObject> _first_stream(const QJsonArray &streams, const QString &type)
{
    for (const QJsonValue &v : streams) {
        const QJsonObject stream = v.toObject();
        if (_codec_type(stream) == type)
            return stream;
    }
    return std::nullopt;
}

QString _codec_name(const QJsonObject &stream)
{
    const QJsonValue value = stream.value(QStringLiteral("codec_name"));
    return value.isString() ? value.toString() : UNKNOWN_TEXT;
}

int _int_field(const QJsonObject &stream, const QString &key)
{
    return stream.value(key).toInt(0);
}

// Degrees a player turns the picture: the display matrix of the stream's side data (newer
// FFmpeg), else its "rotate" tag (older FFmpeg, phones). 0 when neither says anything.
int _rotation_degrees(const QJsonObject &stream)
{
    for (const QJsonValue &v : stream.value(QStringLiteral("side_data_list")).toArray()) {
        const QJsonValue rotation = v.toObject().value(QStringLiteral("rotation"));
        if (rotation.isDouble())
            return int(std::lround(rotation.toDouble()));
        if (rotation.isString())
            return int(std::lround(rotation.toString().toDouble()));
    }
    const QString tag = stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("rotate")).toString();
    return int(std::lround(tag.toDouble()));
}

// The picture's size as it is shown: a phone stores an upright clip as landscape pixels with
// a quarter turn, and FFmpeg turns it when decoding, so every canvas decision must see the
// turned size.
std::pair<int, int> _display_size(const QJsonObject &stream)
{
    const int width = _int_field(stream, QStringLiteral("width"));
    const int height = _int_field(stream, QStringLiteral("height"));
    if (std::abs(_rotation_degrees(stream)) % 180 == 90)
        return {height, width};
    return {width, height};
}

std::optional<qint64> _whole_number(const QJsonValue &value);
std::optional<double> _duration_tag(const QJsonObject &stream);

// A stream's fields as one text, "-" for a missing one, numbers as their digits.
QString _fields(const QJsonObject &stream, std::initializer_list<const char *> keys)
{
    QStringList parts;
    for (const char *key : keys) {
        const QJsonValue v = stream.value(QLatin1String(key));
        parts << (v.isDouble() ? QString::number(v.toDouble(), 'g', 17) : v.isString() ? v.toString() : UNKNOWN_TEXT);
    }
    return parts.join(QLatin1Char('/'));
}

// The traits of COPY_TRAIT_NAMES: one picture and the sound track used can follow the same
// traits of another clip in one copied stream; anything else makes a player stumble at the seam.
QStringList _copy_traits(const QJsonObject &video, const std::optional<QJsonObject> &sound)
{
    return {_fields(video, {"codec_name", "profile", "level"}),
            _fields(video, {"width", "height"}),
            _fields(video, {"pix_fmt", "field_order", "color_range", "color_space"}),
            _fields(video, {"r_frame_rate", "time_base"}),
            QString::number(_rotation_degrees(video)),
            _fields(video, {"extradata_hash"}),
            sound ? _fields(*sound, {"codec_name", "profile", "sample_rate", "channels", "channel_layout"})
                  : QStringLiteral("none")};
}

// Cover art is a picture the file marks as attached, or a single still frame (an image
// file). Motion JPEG from cameras and old tools is a video of many frames like any other.
bool _is_cover_art(const QJsonObject &stream)
{
    const QJsonObject disposition = stream.value(QStringLiteral("disposition")).toObject();
    if (disposition.value(QStringLiteral("attached_pic")).toInt(0) == 1)
        return true;
    const std::optional<qint64> frames = _whole_number(stream.value(QStringLiteral("nb_frames")));
    if (frames)
        return *frames == 1;
    const QString codec = stream.value(QStringLiteral("codec_name")).toString().toLower();
    const bool picture_codec = codec == QLatin1String("mjpeg") || codec == QLatin1String("png")
        || codec == QLatin1String("webp") || codec == QLatin1String("bmp");
    if (!picture_codec)
        return false;
    // An image file states neither a frame count nor a length; a still frame in Matroska
    // lasts one frame.
    const ProbeDuration d = _read_duration(stream);
    const double seconds = d.state == DurationState::Valid ? d.seconds : _duration_tag(stream).value_or(0.0);
    return seconds < STILL_PICTURE_SECONDS;
}

// A whole number from ffprobe's JSON (a number, or a decimal integer in a string).
std::optional<qint64> _whole_number(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.0e15)
            return qint64(d);
        return std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// Matroska's per-stream "DURATION" tag, "HH:MM:SS.fffffffff": the stream's end time in seconds.
std::optional<double> _duration_tag(const QJsonObject &stream)
{
    const QJsonObject tags = stream.value(QStringLiteral("tags")).toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        if (it.key().compare(QLatin1String("DURATION"), Qt::CaseInsensitive) != 0)
            continue;
        const QStringList parts = it.value().toString().trimmed().split(QLatin1Char(':'));
        if (parts.size() != 3)
            return std::nullopt;
        bool ok_h = false, ok_m = false, ok_s = false;
        const double seconds = parts[0].toDouble(&ok_h) * 3600 + parts[1].toDouble(&ok_m) * 60
                               + parts[2].toDouble(&ok_s);
        if (ok_h && ok_m && ok_s && std::isfinite(seconds) && seconds > 0)
            return seconds;
        return std::nullopt;
    }
    return std::nullopt;
}

// The picture's own length in its stream's time base: the stream's length where the container
// keeps one (MP4, MOV), else the end of its last packet (listed by probe_loop_media), else
// Matroska's "DURATION" tag; each less the stream's start.
void _fill_picture_length(LoopMediaItem &item, const QJsonObject &video, const QJsonArray &packets)
{
    const QStringList base = video.value(QStringLiteral("time_base")).toString().split(QLatin1Char('/'));
    bool ok_num = false, ok_den = false;
    const int num = base.value(0).toInt(&ok_num);
    const int den = base.value(1).toInt(&ok_den);
    if (base.size() != 2 || !ok_num || !ok_den || num <= 0 || den <= 0)
        return;
    const qint64 start = _whole_number(video.value(QStringLiteral("start_pts"))).value_or(0);
    qint64 ticks = _whole_number(video.value(QStringLiteral("duration_ts"))).value_or(0);
    if (ticks <= 0) {
        const std::optional<qint64> index = _whole_number(video.value(QStringLiteral("index")));
        // A packet without a duration lasts one frame of the stream's rate.
        const QStringList rate = video.value(QStringLiteral("avg_frame_rate")).toString().split(QLatin1Char('/'));
        const double fps = rate.size() == 2 && rate[1].toDouble() > 0 ? rate[0].toDouble() / rate[1].toDouble() : 0.0;
        const qint64 frame = fps > 0 ? qint64(std::llround(den / (fps * num))) : 0;
        qint64 end = std::numeric_limits<qint64>::min();
        for (const QJsonValue &v : packets) {
            const QJsonObject packet = v.toObject();
            if (!index || _whole_number(packet.value(QStringLiteral("stream_index"))) != index)
                continue;
            const std::optional<qint64> pts = _whole_number(packet.value(QStringLiteral("pts")));
            if (!pts)
                continue;
            const qint64 duration = _whole_number(packet.value(QStringLiteral("duration"))).value_or(0);
            end = std::max(end, *pts + (duration > 0 ? duration : frame));
        }
        if (end != std::numeric_limits<qint64>::min())
            ticks = end - start;
    }
    if (ticks <= 0) {
        if (const std::optional<double> tag = _duration_tag(video))
            ticks = qint64(std::llround(*tag * den / num)) - start;
    }
    if (ticks <= 0 || double(ticks) * num / den > 1.0e9)
        return;
    item.picture_ticks = ticks;
    item.picture_time_base_num = num;
    item.picture_time_base_den = den;
}

} // namespace

QString format_seconds(double seconds)
{
    qint64 total = 0;
    if (seconds > 0) {  // also false for NaN
        // Clamp far beyond any real media length so the conversion stays defined.
        total = seconds >= 9.0e15 ? qint64(9.0e15) : qint64(seconds);
    }
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 secs = total % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}

namespace {

struct ToolRun {
    QByteArray out;
    QByteArray err;
};

// Runs a tool for at most `timeout_ms` (starting included); no value when it cannot start,
// runs too long (it is then killed) or exits non-zero.
std::optional<ToolRun> _run_tool(const QString &tool_path, const QStringList &arguments, int timeout_ms)
{
    if (tool_path.isEmpty() || !QFileInfo(tool_path).isFile())
        return std::nullopt;

    ChildProcess process;
    apply_process_options(process, no_window_run_options());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;  // the time limit covers starting as well as running
    clock.start();
    process.start(tool_path, arguments);
    if (!process.waitForStarted(timeout_ms))
        return std::nullopt;
    const int remaining_ms = int(qMax<qint64>(1, timeout_ms - clock.elapsed()));
    if (!process.waitForFinished(remaining_ms)) {
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return ToolRun{process.readAllStandardOutput(), process.readAllStandardError()};
}

std::optional<QJsonObject> _run_ffprobe(const QString &ffprobe_path, const QStringList &arguments, int timeout_ms)
{
    const std::optional<ToolRun> run = _run_tool(ffprobe_path, arguments, timeout_ms);
    if (!run)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(run->out, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QJsonObject report = document.object();
    // FFmpeg says so only as a warning: the length of a raw AAC or a headerless MP3 is the file
    // size divided by a bit rate read from its first frames, often off by minutes.
    if (run->err.contains("Estimating duration from bitrate"))
        report.insert(DURATION_ESTIMATED_KEY, true);
    return report;
}

// ffprobe's warnings go to its error output, the report to its standard output.
// The hash of each stream's codec set-up (H.264's SPS and PPS) tells whether clips can follow
// one another in one stream without re-encoding.
const QStringList PROBE_ARGS = {QStringLiteral("-v"),           QStringLiteral("warning"),
                                 QStringLiteral("-print_format"), QStringLiteral("json"),
                                 QStringLiteral("-show_data_hash"), QStringLiteral("MD5"),
                                 QStringLiteral("-show_format"),  QStringLiteral("-show_streams")};

bool _estimated(const std::optional<QJsonObject> &probe)
{
    return probe && probe->value(DURATION_ESTIMATED_KEY).toBool();
}

std::optional<QJsonObject> _first_sound(const std::optional<QJsonObject> &probe)
{
    if (!probe)
        return std::nullopt;
    return _first_stream(probe->value(QStringLiteral("streams")).toArray(), QStringLiteral("audio"));
}

// The length a container states for its first sound stream (not a guess); 0 when none.
double _stated_sound_seconds(const std::optional<QJsonObject> &probe)
{
    const std::optional<QJsonObject> audio = _first_sound(probe);
    if (!audio || _estimated(probe))
        return 0.0;
    const ProbeDuration d = _read_duration(*audio);
    if (d.state == DurationState::Valid && d.seconds > 0)
        return d.seconds;
    return _duration_tag(*audio).value_or(0.0);
}

// The sound's true length: what its decoder gives (the priming and end padding that the file
// declares are dropped by the decoder), no longer than a length the container states (an MP4's
// edit list ends AAC's padding, which the decoder alone keeps).
std::optional<double> _true_sound_seconds(const QString &ffprobe_path, const QString &path,
                                          const std::optional<QJsonObject> &probe)
{
    const std::optional<QJsonObject> audio = _first_sound(probe);
    const int rate = audio ? audio->value(QStringLiteral("sample_rate")).toString().toInt() : 0;
    if (rate <= 0)
        return std::nullopt;
    const std::optional<qint64> samples = measure_sound_samples(ffprobe_path, path);
    if (!samples || *samples <= 0)
        return std::nullopt;
    const double decoded = double(*samples) / rate;
    const double stated = _stated_sound_seconds(probe);
    return stated > 0 ? std::min(decoded, stated) : decoded;
}

// The picture's true length where the container only guessed it: the end of its last packet.
std::optional<double> _true_picture_seconds(const QString &ffprobe_path, const QString &path)
{
    const std::optional<ToolRun> run = _run_tool(
        ffprobe_path,
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
         QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time,duration_time"), QStringLiteral("-of"),
         QStringLiteral("csv=p=0"), path},
        MEASURE_TIMEOUT_MS);
    if (!run)
        return std::nullopt;
    double first = std::numeric_limits<double>::max();
    double end = 0.0;
    for (const QByteArray &line : run->out.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        bool ok = false;
        const double pts = fields.value(0).toDouble(&ok);
        if (!ok)
            continue;
        first = std::min(first, pts);
        end = std::max(end, pts + fields.value(1).toDouble());
    }
    if (end <= 0.0 || first == std::numeric_limits<double>::max() || end - first <= 0.0)
        return std::nullopt;
    return end - first;
}

// The sound's start less the picture's, from the streams' start times; 0 when either is unknown.
double _sound_offset(const QJsonObject &video, const std::optional<QJsonObject> &audio)
{
    if (!audio)
        return 0.0;
    bool ok_v = false, ok_a = false;
    const double v = video.value(QStringLiteral("start_time")).toString().toDouble(&ok_v);
    const double a = audio->value(QStringLiteral("start_time")).toString().toDouble(&ok_a);
    return ok_v && ok_a && std::isfinite(v) && std::isfinite(a) ? a - v : 0.0;
}

// An encoder's edge is quiet against the sound right after (or before) it: 1 ms stretches 20 dB
// or more under the median of the decoded window (the codec's noise in an end padding reaches
// -25 dB; a listener hears a dip from -30 dB on). A window whose median is itself under -60 dBFS
// opens or ends quietly on its own: only digital silence there is the encoder's. Priming is at
// most about 30 ms; an end padding is the rest of a last frame and the encoder's delay, up to
// about 50 ms.
constexpr double EDGE_OWN_QUIET_LEVEL = 0.001;
constexpr float EDGE_DIGITAL_SILENCE = 1e-5f;
constexpr double EDGE_DIP_RATIO = 0.1;   // -20 dB
constexpr double MAX_LEAD_SECONDS = 0.030;
constexpr double MAX_TAIL_SECONDS = 0.050;
constexpr int EDGE_RATE = 48000;
constexpr int EDGE_WINDOW = EDGE_RATE / 1000;

// The first sound of `path` decoded to mono floats at EDGE_RATE, with the given seeking options
// before and after the input, for at most `seconds` (0: to the end); empty when it cannot be read.
QByteArray _decoded_sound(const QString &ffmpeg_path, const QString &path, const QStringList &input_options,
                          const QStringList &output_options, double seconds, int timeout_ms)
{
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin")};
    args << input_options << QStringLiteral("-i") << path << output_options << QStringLiteral("-map")
         << QStringLiteral("0:a:0");
    if (seconds > 0)
        args << QStringLiteral("-t") << QString::number(seconds);
    args << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-ar") << QString::number(EDGE_RATE)
         << QStringLiteral("-f") << QStringLiteral("f32le") << QStringLiteral("-");
    const std::optional<ToolRun> run = _run_tool(ffmpeg_path, args, timeout_ms);
    return run ? run->out : QByteArray();
}

// Seconds of dip at one end of decoded samples, when short enough to be an encoder's; 0 when
// longer (or all of them), or when the sound there is quiet on its own.
double _quiet_edge(const QByteArray &raw, bool from_end, double max_seconds)
{
    const auto *x = reinterpret_cast<const float *>(raw.constData());
    const qsizetype windows = raw.size() / qsizetype(sizeof(float)) / EDGE_WINDOW;
    if (windows < 10)
        return 0.0;
    std::vector<double> levels(size_t(windows), 0.0);
    for (qsizetype w = 0; w < windows; ++w) {
        const qsizetype first = from_end ? raw.size() / qsizetype(sizeof(float)) - (w + 1) * EDGE_WINDOW : w * EDGE_WINDOW;
        double sum = 0.0;
        for (int i = 0; i < EDGE_WINDOW; ++i)
            sum += double(x[first + i]) * x[first + i];
        levels[size_t(w)] = std::sqrt(sum / EDGE_WINDOW);   // levels[0] is at the edge
    }
    std::vector<double> sorted = levels;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = sorted[sorted.size() / 2];
    if (median < EDGE_OWN_QUIET_LEVEL) {
        // Quiet on its own: only the encoder's digital silence is cut, sample by sample.
        const qsizetype n = raw.size() / qsizetype(sizeof(float));
        qsizetype zeros = 0;
        while (zeros < n && std::fabs(x[from_end ? n - 1 - zeros : zeros]) < EDGE_DIGITAL_SILENCE)
            ++zeros;
        const double seconds = double(zeros) / EDGE_RATE;
        return zeros < n && seconds >= 0.001 && seconds <= max_seconds ? seconds : 0.0;
    }
    size_t quiet = 0;
    while (quiet < levels.size() && levels[quiet] < median * EDGE_DIP_RATIO)
        ++quiet;
    const double seconds = double(quiet) / 1000.0;
    return quiet < levels.size() && seconds <= max_seconds ? seconds : 0.0;
}

} // namespace

int default_sound_track(const QJsonArray &streams)
{
    int index = 0;
    for (const QJsonValue &v : streams) {
        const QJsonObject stream = v.toObject();
        if (_codec_type(stream) != QLatin1String("audio"))
            continue;
        if (stream.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("default")).toInt(0) == 1)
            return index;
        ++index;
    }
    return 0;
}

std::optional<QJsonObject> probe_media(const QString &ffprobe_path, const QString &media_path, int timeout_ms)
{
    return _run_ffprobe(ffprobe_path, PROBE_ARGS + QStringList{media_path}, timeout_ms);
}

std::optional<QJsonObject> probe_loop_media(const QString &ffprobe_path, const QString &media_path, int timeout_ms)
{
    // A seek far past the end lands on the last key frame, so only the last group of pictures
    // is listed (an MP4 seeks through its index; a Matroska file through its cues).
    return _run_ffprobe(ffprobe_path,
                        PROBE_ARGS
                            + QStringList{QStringLiteral("-show_entries"),
                                          QStringLiteral("packet=stream_index,pts,duration"),
                                          QStringLiteral("-read_intervals"), QStringLiteral("99999999"), media_path},
                        timeout_ms);
}

std::optional<qint64> measure_sound_samples(const QString &ffprobe_path, const QString &media_path, int timeout_ms)
{
    // One line per decoded frame: its samples after the decoder dropped what the file marks as
    // priming or padding. A frame listing costs far less than the decode itself.
    const std::optional<ToolRun> run = _run_tool(
        ffprobe_path,
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a:0"),
         QStringLiteral("-show_entries"), QStringLiteral("frame=nb_samples"), QStringLiteral("-of"),
         QStringLiteral("csv=p=0"), media_path},
        timeout_ms);
    if (!run)
        return std::nullopt;
    qint64 total = 0;
    for (const QByteArray &line : run->out.split('\n')) {
        bool ok = false;
        const qint64 n = line.trimmed().toLongLong(&ok);
        if (ok && n > 0)
            total += n;
    }
    if (total <= 0)
        return std::nullopt;
    return total;
}

SoundEdges measure_sound_edges(const QString &ffmpeg_path, const QString &media_path, bool with_tail,
                               double tail_from, int timeout_ms)
{
    SoundEdges edges;
    edges.lead = _quiet_edge(_decoded_sound(ffmpeg_path, media_path, {}, {}, 0.1, timeout_ms), false,
                             MAX_LEAD_SECONDS);
    if (with_tail) {
        const QByteArray end =
            tail_from >= 0.0
                ? _decoded_sound(ffmpeg_path, media_path, {}, {QStringLiteral("-ss"), format_fixed(tail_from, 6)}, 0,
                                 timeout_ms)
                : _decoded_sound(ffmpeg_path, media_path, {QStringLiteral("-sseof"), QStringLiteral("-1")}, {}, 0,
                                 timeout_ms);
        edges.tail = _quiet_edge(end, true, MAX_TAIL_SECONDS);
    }
    return edges;
}

VideoItem build_video_item(const QString &ffprobe_path, const QString &path, int timeout_ms, bool *readable)
{
    const std::optional<QJsonObject> probe = probe_media(ffprobe_path, path, timeout_ms);
    if (readable)
        *readable = probe.has_value();
    VideoItem item = video_item_from_probe(path, probe);
    if (_estimated(probe)) {
        // A raw stream (an H.264 or MPEG elementary stream): its length is the picture's packets'.
        if (const std::optional<double> picture = _true_picture_seconds(ffprobe_path, path)) {
            item.duration = *picture;
            item.picture_duration = *picture;
            item.duration_measured = true;
        }
        if (item.has_audio) {
            if (const std::optional<double> sound = _true_sound_seconds(ffprobe_path, path, probe))
                item.sound_duration = *sound;
        }
    }
    return item;
}

VideoItem video_item_from_probe(const QString &path, const std::optional<QJsonObject> &probe)
{
    VideoItem item;
    item.path = path;
    item.name = _file_name(path);
    const ProbeReport report = _report_of(probe);
    item.duration = _format_duration_or_throw(report, path);

    // Cover pictures are not excluded here: an MP3 with artwork shows the picture's size.
    const std::optional<QJsonObject> video = _first_stream(report.streams, QStringLiteral("video"));
    const bool has_audio = _first_stream(report.streams, QStringLiteral("audio")).has_value();

    if (item.duration <= 0 && video) {
        const ProbeDuration d = _read_duration(*video);
        if (d.state == DurationState::NotANumber)
            _throw_bad_duration(path, d.raw);
        if (d.state == DurationState::Valid)
            item.duration = d.seconds;
    }

    if (video) {
        const auto [width, height] = _display_size(*video);
        if (width != 0 && height != 0)
            item.resolution = QStringLiteral("%1x%2").arg(width).arg(height);
        item.video_codec = _codec_name(*video);
    }
    item.has_audio = has_audio;
    if (probe) {
        // What each stream lasts on its own: the check of a converted result compares with it.
        const ResultStreams streams = read_result_streams(*probe);
        item.picture_duration = streams.picture_seconds;
        item.sound_duration = streams.sound_seconds;
    }
    QList<QJsonObject> sounds;
    for (const QJsonValue &v : report.streams) {
        const QJsonObject stream = v.toObject();
        if (_codec_type(stream) == QLatin1String("audio"))
            sounds << stream;
        else if (_codec_type(stream) == QLatin1String("subtitle"))
            ++item.subtitle_tracks;
    }
    item.sound_tracks = int(sounds.size());
    item.chosen_sound_track = default_sound_track(report.streams);
    for (int i = 0; i < sounds.size(); ++i) {
        const QString language = sounds[i].value(QStringLiteral("tags")).toObject().value(QStringLiteral("language")).toString();
        item.sound_track_names << QStringLiteral("%1: %2(%3)")
                                      .arg(i + 1)
                                      .arg(language.isEmpty() || language == QLatin1String("und") ? QString() : language + QLatin1Char(' '),
                                           _codec_name(sounds[i]));
    }
    if (!sounds.isEmpty())
        item.audio_codec = _codec_name(sounds.value(item.chosen_sound_track));
    if (video && !sounds.isEmpty())
        item.sound_offset = _sound_offset(*video, sounds.value(item.chosen_sound_track));
    if (video && probe)
        item.copy_traits = _copy_traits(*video, sounds.isEmpty() ? std::nullopt
                                                                 : std::optional(sounds.value(item.chosen_sound_track)));
    return item;
}

namespace {

// The encoder's edges of a file's sound (measure_sound_edges), its end read only `with_tail`;
// a file whose container guesses its length is read up to `duration`, its measured one.
SoundEdges _sound_edges(const QString &ffprobe_path, const QString &path, const std::optional<QJsonObject> &probe,
                        double duration, bool with_tail, int timeout_ms)
{
    // ffmpeg and ffprobe are always found together, in one folder.
    const QString ffmpeg_path = QFileInfo(ffprobe_path).dir().filePath(ffmpeg_tool_name());
    const double tail_from = with_tail && _estimated(probe) ? std::max(0.0, duration - 1.0) : -1.0;
    return measure_sound_edges(ffmpeg_path, path, with_tail, tail_from, timeout_ms);
}

} // namespace

AudioItem build_audio_item(const QString &ffprobe_path, const QString &path, int timeout_ms, bool *readable)
{
    const std::optional<QJsonObject> probe = probe_media(ffprobe_path, path, timeout_ms);
    if (readable)
        *readable = probe.has_value();
    AudioItem item = audio_item_from_probe(path, probe);
    if (_estimated(probe)) {
        if (const std::optional<double> sound = _true_sound_seconds(ffprobe_path, path, probe)) {
            item.duration = *sound;
            item.duration_measured = true;
        }
    }
    if (item.audio_codec != UNKNOWN_TEXT && item.duration > 0.0) {
        const SoundEdges edges = _sound_edges(ffprobe_path, path, probe, item.duration, true, timeout_ms);
        const double cut = edges.lead + edges.tail;
        if (cut > 0.0 && item.duration - cut > 2.0 * cut) {
            item.sound_lead = edges.lead;
            item.duration -= cut;
        }
    }
    return item;
}

AudioItem audio_item_from_probe(const QString &path, const std::optional<QJsonObject> &probe)
{
    AudioItem item;
    item.path = path;
    item.name = _file_name(path);
    const ProbeReport report = _report_of(probe);
    item.duration = _format_duration_or_throw(report, path);

    if (const auto audio = _first_stream(report.streams, QStringLiteral("audio")))
        item.audio_codec = _codec_name(*audio);
    return item;
}

LoopMediaItem build_loop_media_item(const QString &ffprobe_path, const QString &path, int timeout_ms, bool *readable)
{
    const std::optional<QJsonObject> probe = probe_loop_media(ffprobe_path, path, timeout_ms);
    if (readable)
        *readable = probe.has_value();
    LoopMediaItem item = loop_media_item_from_probe(path, probe);
    if (item.is_audio_only && item.audio_codec != UNKNOWN_TEXT) {
        // A sound cycle repeats exactly what its decoder gives: a length read from the container
        // would repeat an MP3's end padding as a gap at every seam, or a guessed length's minutes.
        if (const std::optional<double> sound = _true_sound_seconds(ffprobe_path, path, probe)) {
            item.duration = *sound;
            item.duration_measured = true;
        }
    } else if (!item.is_audio_only && _estimated(probe) && item.picture_ticks <= 0) {
        if (const std::optional<double> picture = _true_picture_seconds(ffprobe_path, path)) {
            item.duration = *picture;
            item.duration_measured = true;
        }
    }
    if (item.audio_codec != UNKNOWN_TEXT) {
        // A video's sound is cut to its picture's length in a loop, so its end does not sound.
        const SoundEdges edges = _sound_edges(ffprobe_path, path, probe, item.duration, item.is_audio_only, timeout_ms);
        item.sound_lead = edges.lead;
        item.sound_tail = edges.tail;
    }
    return item;
}

LoopMediaItem loop_media_item_from_probe(const QString &path, const std::optional<QJsonObject> &probe)
{
    LoopMediaItem item;
    item.path = path;
    item.name = _file_name(path);
    const ProbeReport report = _report_of(probe);
    item.duration = _format_duration_or_throw(report, path);

    const std::optional<QJsonObject> audio = _first_stream(report.streams, QStringLiteral("audio"));
    std::optional<QJsonObject> video;
    for (const QJsonValue &v : report.streams) {
        const QJsonObject stream = v.toObject();
        if (_codec_type(stream) == QLatin1String("video") && !_is_cover_art(stream)) {
            video = stream;
            break;
        }
    }

    // Stream lengths that are not numbers are skipped here rather than failing the batch.
    if (item.duration <= 0 && video) {
        const ProbeDuration d = _read_duration(*video);
        if (d.state == DurationState::Valid)
            item.duration = d.seconds;
    }
    if (item.duration <= 0 && audio) {
        const ProbeDuration d = _read_duration(*audio);
        if (d.state == DurationState::Valid)
            item.duration = d.seconds;
    }

    if (video) {
        item.is_audio_only = false;
        _fill_picture_length(item, *video, probe ? probe->value(QStringLiteral("packets")).toArray() : QJsonArray());
        // A file that states no length at all (a live recording) still has its picture's.
        if (item.duration <= 0 && item.picture_ticks > 0)
            item.duration = double(item.picture_ticks) * item.picture_time_base_num / item.picture_time_base_den;
        std::tie(item.width, item.height) = _display_size(*video);
        item.video_codec = _codec_name(*video);
        item.sound_offset = _sound_offset(*video, audio);
    } else {
        item.is_audio_only = true;
        item.width = 0;
        item.height = 0;
        item.video_codec = UNKNOWN_TEXT;
    }
    item.audio_codec = audio ? _codec_name(*audio) : UNKNOWN_TEXT;
    return item;
}

namespace {

// A JSON number as ffprobe writes it (a decimal number in a string); 0 when absent or not a
// positive finite number.
double positive_number(const QJsonValue &value)
{
    bool ok = value.isDouble();
    double number = value.toDouble();
    if (value.isString())
        number = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(number) && number > 0.0 ? number : 0.0;
}

// Raw AAC and MP3 without a header state no length: ffprobe guesses it from the bit rate,
// which for a variable bit rate is off by more than the tolerance.
bool length_is_guessed(const QJsonObject &format)
{
    const QStringList names = format.value(QStringLiteral("format_name")).toString().split(QLatin1Char(','));
    return names.contains(QStringLiteral("aac"));
}

} // namespace

QStringList result_probe_arguments(const QString &path)
{
    return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"), QStringLiteral("json"),
            QStringLiteral("-show_format"), QStringLiteral("-show_streams"), path};
}

ResultStreams read_result_streams(const QJsonObject &report)
{
    ResultStreams found;
    const QJsonObject format = report.value(QStringLiteral("format")).toObject();
    const bool guessed = length_is_guessed(format);
    const double container = guessed ? 0.0 : positive_number(format.value(QStringLiteral("duration")));
    const QJsonArray streams = report.value(QStringLiteral("streams")).toArray();
    for (const QJsonValue &value : streams) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        const bool cover = stream.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt() == 1;
        // A stream without a length of its own (Ogg, Matroska) lasts as long as the container.
        double seconds = guessed ? 0.0 : positive_number(stream.value(QStringLiteral("duration")));
        if (seconds <= 0.0)
            seconds = container;
        if (type == QLatin1String("video") && !cover && !found.picture) {
            found.picture = true;
            found.picture_seconds = seconds;
        } else if (type == QLatin1String("audio") && !found.sound) {
            found.sound = true;
            found.sound_seconds = seconds;
        }
    }
    return found;
}
