/*
 * Finds out which H.264 encoders a given FFmpeg can really run, and turns the answer into an
 * encoder choice and interface text. detect_encoders reads the tool's encoder listing, then
 * test-encodes each listed hardware encoder and returns a status map. The caller hands that map to
 * the picking, resolving and formatting functions, which keep no state of their own. Test
 * outcomes, hints and reasons sit in one mutex-guarded ProbeState, so the getters describe the
 * detection that finished last. Cached outcomes are reused until clear_encoder_probe_cache runs.
 */
#include "core/media/encoder_detector.h"

#include <QFileInfo>

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QProcess>

#include "build_config.h"
#include "core/base/child_process.h"
#include "core/base/user_error.h"
#include "core/base/win_subprocess.h"

const QString NVENC_TEST_FAILED_HINT = QStringLiteral(
    "NVIDIA NVENC tidak dipakai: uji encode gagal (FFmpeg Anda butuh driver GeForce 570+ / NVENC API "
    "lebih baru). Sistem lalu memakai encoder berikutnya (mis. Intel QSV \u2014 GPU Intel jadi sibuk, "
    "RTX menganggur). Perbarui driver di ") + QStringLiteral(VANDREL_NVIDIA_HOST) + QStringLiteral(
    " atau pilih \u201cPaksa NVIDIA NVENC\u201d setelah update, atau pilih \u201cPaksa Intel QSV\u201d "
    "secara eksplisit.");
const QString QSV_TEST_FAILED_HINT = QStringLiteral(
    "Intel QSV tidak dipakai: uji encode gagal (driver Intel / fitur Quick Sync).");
const QString AMF_TEST_FAILED_HINT = QStringLiteral(
    "AMD AMF tidak dipakai: uji encode gagal (driver AMD / AMF).");

const QString ENCODER_NOT_LISTED_REASON = QStringLiteral("tidak ada di FFmpeg ini");
const QString ENCODER_TEST_FAILED_REASON =
    QStringLiteral("uji encode gagal (driver atau kartu grafis tidak mendukung)");
// Also the reason given when the FFmpeg path is empty, since no listing is attempted then.
const QString ENCODER_NO_LISTING_REASON = QStringLiteral("FFmpeg tidak bisa dijalankan untuk memeriksa encoder");

namespace {


// One mutex for the test-encode cache and the last hints; never held while a child runs,
// so a slow driver cannot block an export that only reads the hints.
// A detection runs on a thread of its own that may still be testing encoders while the program
// exits, so what it touches is made once and never destroyed.
struct ProbeState {
    QMutex mutex;
    // Keyed by FFmpeg path and encoder name, so choosing another FFmpeg tests again. Failures are
    // kept as well as successes.
    QHash<QPair<QString, QString>, bool> cache;
    QStringList last_hints;
    QMap<QString, QString> last_reasons;
};

ProbeState &_state()
{
    // C++ initialises a local static once even when two threads arrive together, so the first call
    // needs no lock.
    static ProbeState *const state = new ProbeState;
    return *state;
}

// The encoders that depend on a driver and therefore need a test encode. libx264 is left out
// because being listed is enough for it.
const QStringList &_hardware_encoders()
{
    static const QStringList *const encoders =
        new QStringList{QStringLiteral("h264_nvenc"), QStringLiteral("h264_qsv"), QStringLiteral("h264_amf")};
    return *encoders;
}

// Any name other than the first two gets the AMF text, so another hardware encoder would need its
// own branch here.
QString _hint_for(const QString &encoder)
{
    if (encoder == QLatin1String("h264_nvenc"))
        return NVENC_TEST_FAILED_HINT;
    if (encoder == QLatin1String("h264_qsv"))
        return QSV_TEST_FAILED_HINT;
    return AMF_TEST_FAILED_HINT;
}

// Runs one child to its end; a child that outlives `timeout_ms` is killed and reaped so no
// stray ffmpeg keeps a GPU session or the file open. Returns true on a clean exit with code 0.
bool _run_tool(const QString &program, const QStringList &args, int timeout_ms, QByteArray *std_out)
{
    ChildProcess process;
    apply_process_options(process, no_window_run_options());
    // With the null device as input, a child that reads standard input gets end of file instead of
    // waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProgram(program);
    process.setArguments(args);
    QElapsedTimer clock;
    clock.start();
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(timeout_ms))
        return false;
    // Starting and running share one limit: with 8000 ms and a start that took 300 ms, 7700 ms
    // remain. The floor of 1 matters because QProcess takes a negative timeout as "wait forever".
    const int left_ms = int(qMax<qint64>(1, timeout_ms - clock.elapsed()));
    if (!process.waitForFinished(left_ms)) {
        process.kill();
        // Bounded: a child stuck inside a graphics driver may not die at once, and an unbounded
        // wait would keep the detection from ever reporting.
        process.waitForFinished(5000);
        return false;
    }
    if (std_out)
        *std_out = process.readAllStandardOutput();
    process.readAllStandardError();
    // The exit code means something only after a normal exit, so a crashed child is ruled out
    // first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// FFmpeg may list a hardware encoder that the driver cannot run (e.g. an NVENC API newer
// than the installed driver), so only a real one-frame encode proves it usable.
bool _test_encode(const QString &ffmpeg_path, const QString &encoder, int timeout_ms)
{
    // The lock is taken twice, around the lookup and around the insert, and is free while the
    // child runs. Two detections at once may therefore both test the same encoder; the later
    // insert simply replaces the earlier one.
    const QPair<QString, QString> key(ffmpeg_path, encoder);
    {
        QMutexLocker lock(&_state().mutex);
        const auto it = _state().cache.constFind(key);
        if (it != _state().cache.constEnd())
            return it.value();
    }
    // lavfi generates the picture, so no media file is needed; at its default 25 frames per
    // second, 0.04 s is one frame. The null output discards the result.
    const QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                           QStringLiteral("-i"), QStringLiteral("color=c=black:s=64x64:d=0.04"),
                           QStringLiteral("-c:v"), encoder, QStringLiteral("-f"), QStringLiteral("null"),
                           QStringLiteral("-")};
    const bool ok = _run_tool(ffmpeg_path, args, timeout_ms, nullptr);
    QMutexLocker lock(&_state().mutex);
    // A timeout or failed start is stored as false too, and stays so until the cache is cleared.
    _state().cache.insert(key, ok);
    return ok;
}

} // namespace

const QStringList &encoder_priority()
{
    // Never destroyed, like the detection's other state (see ProbeState).
    static const QStringList *const order = new QStringList{QStringLiteral("h264_nvenc"), QStringLiteral("h264_qsv"),
                                                            QStringLiteral("h264_amf"), QStringLiteral("libx264")};
    return *order;
}

QString encoder_label(const QString &encoder)
{
    if (encoder == QLatin1String("h264_nvenc"))
        return QStringLiteral("NVIDIA NVENC");
    if (encoder == QLatin1String("h264_qsv"))
        return QStringLiteral("Intel QSV");
    if (encoder == QLatin1String("h264_amf"))
        return QStringLiteral("AMD AMF");
    if (encoder == QLatin1String("libx264"))
        return QStringLiteral("libx264 (CPU)");
    return encoder;
}

// With the default limits the waits add up to 8 s for the listing plus 3 × 5 s for the tests, 23 s
// in all, and up to 5 s more for each child that has to be killed.
EncoderStatus detect_encoders(const QString &ffmpeg_path, int list_timeout_ms, int test_timeout_ms)
{
    // If the listing fails, this CPU-only status stands: libx264 stays true without having been
    // checked.
    EncoderStatus status = default_encoder_status();
    QStringList hints;
    QMap<QString, QString> reasons;
    bool listed = false;

    QByteArray listing;
    if (!ffmpeg_path.isEmpty()
        && _run_tool(ffmpeg_path, {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")},
                     list_timeout_ms, &listing)) {
        const QString text = QString::fromUtf8(listing).toLower();
        // Overwrites all four defaults, so an FFmpeg built without libx264 turns that entry false
        // as well.
        for (const QString &encoder : encoder_priority())
            status[encoder] = text.contains(encoder);
        listed = true;
    }
    // Runs before the tests, while false still means "not listed" or "no listing"; the test loop
    // adds its own reason afterwards.
    for (const QString &encoder : encoder_priority()) {
        if (!status.value(encoder, false))
            reasons.insert(encoder, listed ? ENCODER_NOT_LISTED_REASON : ENCODER_NO_LISTING_REASON);
    }

    for (const QString &encoder : _hardware_encoders()) {
        // The listing is checked first, so an unlisted encoder never starts a child.
        if (status.value(encoder, false) && !_test_encode(ffmpeg_path, encoder, test_timeout_ms)) {
            status[encoder] = false;
            reasons.insert(encoder, ENCODER_TEST_FAILED_REASON);
            // The reason above is recorded either way; only the driver advice depends on the card
            // being there.
            if (encoder != QLatin1String("h264_nvenc") || nvidia_device_present())
                hints.append(_hint_for(encoder));
        }
    }

    // Hints and reasons are gathered in locals and replaced under one lock, so readers never meet
    // a half-filled list.
    QMutexLocker lock(&_state().mutex);
    _state().last_hints = hints;
    _state().last_reasons = reasons;
    return status;
}

QString pick_best_encoder(const EncoderStatus &status)
{
    // A key missing from the map counts as unusable. With NVENC false and QSV and libx264 true,
    // the result is h264_qsv.
    for (const QString &encoder : encoder_priority()) {
        if (status.value(encoder, false))
            return encoder;
    }
    throw UserError(QStringLiteral(
        "Tidak ada encoder H.264 yang dipakai (libx264 tidak terdaftar di FFmpeg). "
        "Pasang build FFmpeg lengkap atau yang menyertakan libx264."));
}

QString resolve_video_encoder(const EncoderStatus &status, const QString &preference)
{
    // Case and outer spaces do not matter: " NVIDIA " is read as "nvidia".
    const QString pref = preference.trimmed().toLower();
    if (pref == QLatin1String("cpu") || pref == QLatin1String("libx264")) {
        if (status.value(QStringLiteral("libx264"), false))
            return QStringLiteral("libx264");
        throw UserError(QStringLiteral(
            "libx264 tidak terdaftar di FFmpeg ini \u2014 tidak bisa memaksa encoder CPU."));
    }

    QString wanted;
    if (pref == QLatin1String("nvidia"))
        wanted = QStringLiteral("h264_nvenc");
    else if (pref == QLatin1String("intel"))
        wanted = QStringLiteral("h264_qsv");
    else if (pref == QLatin1String("amd"))
        wanted = QStringLiteral("h264_amf");
    else
        return pick_best_encoder(status);  // "auto", empty or an unknown choice

    if (status.value(wanted, false))
        return wanted;
    throw UserError(encoder_label(wanted) + QStringLiteral(
        " tidak tersedia atau gagal uji. Pilih \u201cOtomatis\u201d, encoder lain, atau CPU (libx264). "
        "Untuk RTX: perbarui driver GeForce ke 570+ lalu tekan Deteksi Encoder lagi."));
}

QString format_encoder_status_line(const EncoderStatus &status)
{
    QStringList parts;
    for (const QString &encoder : encoder_priority()) {
        parts.append(encoder_label(encoder)
                     + (status.value(encoder, false) ? QStringLiteral(" tersedia")
                                                     : QStringLiteral(" tidak tersedia")));
    }
    return parts.join(QStringLiteral(" | "));
}

// Unlike encoder_label, an unknown key is not passed through but becomes "CPU".
QString short_encoder_name(const QString &encoder)
{
    if (encoder == QLatin1String("h264_nvenc"))
        return QStringLiteral("NVENC");
    if (encoder == QLatin1String("h264_qsv"))
        return QStringLiteral("QSV");
    if (encoder == QLatin1String("h264_amf"))
        return QStringLiteral("AMF");
    return QStringLiteral("CPU");
}

QString format_encoder_status_short(const EncoderStatus &status)
{
    QStringList usable;
    QStringList missing;
    // The conditional picks which list to append to. With only NVENC and libx264 usable, the text
    // ends up as "Tersedia: NVENC, CPU — tidak tersedia: QSV, AMF".
    for (const QString &encoder : encoder_priority())
        (status.value(encoder, false) ? usable : missing) << short_encoder_name(encoder);
    const QString sep = QStringLiteral(", ");
    if (usable.isEmpty())
        return QStringLiteral("Tidak ada encoder yang tersedia");
    if (missing.isEmpty())
        return QStringLiteral("Tersedia: ") + usable.join(sep);
    return QStringLiteral("Tersedia: ") + usable.join(sep) + QStringLiteral(" \u2014 tidak tersedia: ") + missing.join(sep);
}

namespace {

// Looks only for files and loads no driver; on systems other than Windows and Linux the answer is
// no.
bool _real_nvidia_check()
{
#if defined(Q_OS_WIN)
    const QString root = qEnvironmentVariable("SystemRoot", QStringLiteral("C:/Windows"));
    return QFileInfo::exists(root + QStringLiteral("/System32/nvcuda.dll"));
#elif defined(Q_OS_LINUX)
    return QFileInfo::exists(QStringLiteral("/proc/driver/nvidia/version"))
           || QFileInfo::exists(QStringLiteral("/dev/nvidia0"));
#else
    return false;
#endif
}

std::function<bool()> &_nvidia_check()
{
    static std::function<bool()> *const check = new std::function<bool()>(_real_nvidia_check);
    return *check;
}

} // namespace

bool nvidia_device_present()
{
    // The check runs anew on each call; its answer is not cached.
    return _nvidia_check()();
}

// Calling an empty std::function throws, so the real check is stored in its place. The swap takes
// no lock: do it while no detection is running.
void set_nvidia_device_check(std::function<bool()> check)
{
    _nvidia_check() = check ? std::move(check) : std::function<bool()>(_real_nvidia_check);
}

QStringList get_encoder_detection_hints()
{
    QMutexLocker lock(&_state().mutex);
    // The copy is made before the lock is released, so the caller can use it freely during a later
    // detection.
    return _state().last_hints;
}

QMap<QString, QString> get_encoder_unavailable_reasons()
{
    QMutexLocker lock(&_state().mutex);
    return _state().last_reasons;
}

// A detection still running stores its results after this, so clear first and then start the new
// one.
void clear_encoder_probe_cache()
{
    QMutexLocker lock(&_state().mutex);
    _state().cache.clear();
    _state().last_hints.clear();
    _state().last_reasons.clear();
}
