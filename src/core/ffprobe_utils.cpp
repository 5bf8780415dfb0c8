#include "core/ffprobe_utils.h"
#include "core/result_check.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QProcess>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <utility>

#include "core/child_process.h"
#include "core/user_error.h"
#include "core/win_subprocess.h"

namespace {


const QString UNKNOWN_TEXT = QStringLiteral("-");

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

bool _is_cover_art(const QJsonObject &stream)
{
    const QJsonObject disposition = stream.value(QStringLiteral("disposition")).toObject();
    if (disposition.value(QStringLiteral("attached_pic")).toInt(0) == 1)
        return true;
    const QString codec = stream.value(QStringLiteral("codec_name")).toString().toLower();
    const bool picture_codec = codec == QLatin1String("mjpeg") || codec == QLatin1String("png")
        || codec == QLatin1String("webp");
    return picture_codec && _int_field(stream, QStringLiteral("width")) <= 2048;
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

std::optional<QJsonObject> _run_ffprobe(const QString &ffprobe_path, const QStringList &arguments, int timeout_ms)
{
    if (ffprobe_path.isEmpty() || !QFileInfo(ffprobe_path).isFile())
        return std::nullopt;

    ChildProcess process;
    apply_process_options(process, no_window_run_options());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;  // the time limit covers starting as well as running
    clock.start();
    process.start(ffprobe_path, arguments);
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

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(process.readAllStandardOutput(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

const QStringList PROBE_ARGS = {QStringLiteral("-v"),           QStringLiteral("error"),
                                 QStringLiteral("-print_format"), QStringLiteral("json"),
                                 QStringLiteral("-show_format"),  QStringLiteral("-show_streams")};

} // namespace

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

VideoItem build_video_item(const QString &ffprobe_path, const QString &path, int timeout_ms, bool *readable)
{
    const std::optional<QJsonObject> probe = probe_media(ffprobe_path, path, timeout_ms);
    if (readable)
        *readable = probe.has_value();
    return video_item_from_probe(path, probe);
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
    return item;
}

AudioItem build_audio_item(const QString &ffprobe_path, const QString &path, int timeout_ms, bool *readable)
{
    const std::optional<QJsonObject> probe = probe_media(ffprobe_path, path, timeout_ms);
    if (readable)
        *readable = probe.has_value();
    return audio_item_from_probe(path, probe);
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
    return loop_media_item_from_probe(path, probe);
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
    } else {
        item.is_audio_only = true;
        item.width = 0;
        item.height = 0;
        item.video_codec = UNKNOWN_TEXT;
    }
    item.audio_codec = audio ? _codec_name(*audio) : UNKNOWN_TEXT;
    return item;
}
