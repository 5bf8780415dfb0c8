#pragma once

#include <functional>

#include <QMap>
#include <QString>
#include <QStringList>

#include "core/media/encoder_status.h"

// The four H.264 encoders in order of preference: NVIDIA, Intel, AMD, CPU.
const QStringList &encoder_priority();

// "NVIDIA NVENC", "Intel QSV", "AMD AMF", "libx264 (CPU)"; the key itself for an unknown key.
QString encoder_label(const QString &encoder);

// Why a listed hardware encoder was dropped: shown when its test encode failed.
extern const QString NVENC_TEST_FAILED_HINT;
extern const QString QSV_TEST_FAILED_HINT;
extern const QString AMF_TEST_FAILED_HINT;

// Why a detection found an encoder unusable, as the end of "{label} tidak tersedia: …".
extern const QString ENCODER_NOT_LISTED_REASON;
extern const QString ENCODER_TEST_FAILED_REASON;
extern const QString ENCODER_NO_LISTING_REASON;

// Lists the encoders of `ffmpeg_path` and keeps a listed hardware encoder only when a
// one-frame test encode succeeds. Never fails: any tool problem gives the CPU-only default.
// Blocking (up to `list_timeout_ms` for the listing plus `test_timeout_ms` per uncached test
// encode): call it off the GUI thread.
inline constexpr int ENCODER_LIST_TIMEOUT_MS = 8000;
inline constexpr int ENCODER_TEST_TIMEOUT_MS = 5000;
EncoderStatus detect_encoders(const QString &ffmpeg_path, int list_timeout_ms = ENCODER_LIST_TIMEOUT_MS,
                              int test_timeout_ms = ENCODER_TEST_TIMEOUT_MS);

// The first usable encoder in preference order; throws UserError when none is usable.
QString pick_best_encoder(const EncoderStatus &status);

// Turns "auto", "nvidia", "intel", "amd" or "cpu" into an encoder name. A forced encoder that
// is unusable throws UserError; it never falls back silently to another one.
QString resolve_video_encoder(const EncoderStatus &status, const QString &preference);

// "NVIDIA NVENC tidak tersedia | Intel QSV tidak tersedia | AMD AMF tidak tersedia | libx264 (CPU) tersedia"
QString format_encoder_status_line(const EncoderStatus &status);
// The names that fit a narrow place: "NVENC", "QSV", "AMF", "CPU".
QString short_encoder_name(const QString &encoder);
// The status in a line short enough for the export form's field (the full line did not fit at
// any window size): "Tersedia: CPU — tidak tersedia: NVENC, QSV, AMF", "Tersedia: NVENC, QSV,
// AMF, CPU", "Tidak ada encoder yang tersedia"; both lists in priority order.
QString format_encoder_status_short(const EncoderStatus &status);

// Whether this machine has an NVIDIA display device (Linux: the driver's /proc entry or a
// /dev/nvidia* node; Windows: the driver's nvcuda.dll). The advice about GeForce drivers is
// written only where it is true: elsewhere a failing NVENC test is simply the missing card.
bool nvidia_device_present();
// Replaces the device check (tests); an empty function restores the real one.
void set_nvidia_device_check(std::function<bool()> check);

// A copy of the hints written by the most recent detection.
QStringList get_encoder_detection_hints();

// The most recent detection's reason for each encoder it found unusable, keyed like
// EncoderStatus; usable encoders are absent.
QMap<QString, QString> get_encoder_unavailable_reasons();

// Forgets every test-encode outcome and the last hints, so a driver update is noticed
// without restarting the program.
void clear_encoder_probe_cache();
