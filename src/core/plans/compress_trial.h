#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "core/media/encoder_status.h"
#include "core/ffmpeg/ffmpeg_job.h"
#include "core/media/media_models.h"

// The measured size estimate of a compression: a few short stretches of the video are
// encoded with the job's own command (encoder, quality, filter, sound) and the packets
// counted, then scaled to the whole length. How well a picture compresses depends on its
// content far more than on its file size: a grainy source grows under a low CRF whatever its
// size, and no formula over the size, the resolution and the bit rate can see that.

// One stretch of the source that the trial encodes.
struct TrialSpan {
    double start = 0.0;   // seconds from the beginning
    double length = 0.0;  // seconds
};

// Default shape of a trial: four stretches of 1.5 s; a video no longer than
// TRIAL_WHOLE_UP_TO seconds is encoded whole, which is then exact.
constexpr int TRIAL_SPAN_COUNT = 4;
constexpr double TRIAL_SPAN_SECONDS = 1.5;
constexpr double TRIAL_WHOLE_UP_TO = TRIAL_SPAN_COUNT * TRIAL_SPAN_SECONDS * 1.5;

// Where the trial encodes a video of `duration` seconds: the whole video when it is short,
// else `count` stretches of `length` seconds centred on equal parts of it, so the start, the
// middle and the end all count. Nothing for an unknown length (0 or less).
QList<TrialSpan> compress_trial_spans(double duration, int count = TRIAL_SPAN_COUNT,
                                      double length = TRIAL_SPAN_SECONDS);

// The trial command of one stretch, made from the compression's own command so it encodes
// exactly as the job will: its input options seek to the stretch, and the packets are listed
// (size and key flag, one line each) on standard output instead of being written to a file.
FFmpegCommand build_compress_trial_command(const FFmpegCommand &job_command, const TrialSpan &span);

// What the encoded stretches held.
struct TrialPackets {
    int spans = 0;
    double seconds = 0.0;            // the stretches' total length
    qint64 first_key_bytes = 0;      // the key frame each stretch has to begin with
    qint64 video_bytes = 0;          // every other picture packet
    qint64 video_packets = 0;        // their number
    qint64 audio_bytes = 0;
    qint64 audio_packets = 0;
};

// Adds one stretch's framecrc listing (stream 0 the picture, 1 the sound) to `into`;
// false when it holds no picture packet at all.
bool add_trial_listing(TrialPackets &into, const QByteArray &listing, double span_seconds);

// The encoders' key frame distance (x264's default, and what the hardware encoders get from
// FFmpeg): a full-length result has one forced key frame per this many pictures, a trial
// stretch one per stretch.
constexpr int TRIAL_KEYFRAME_INTERVAL = 250;

// The whole result in bytes for `duration` seconds of picture and `sound_duration` seconds of
// sound: the picture packets at the stretches' rate with the stretch-opening key frames
// counted once per key frame distance, the sound at its measured rate, and MP4's index (a
// few bytes per packet). 0 when nothing was measured.
double trial_estimate_bytes(const TrialPackets &packets, double duration, double sound_duration);

// The measured estimate of a compression of `source` (its size in bytes), or nothing when
// the trial could not run: no length, FFmpeg failed or took longer than `span_timeout_ms` on
// a stretch, or `cancelled` answered true (it is asked often while FFmpeg runs, which is then
// stopped). Blocks: call it off the GUI thread.
std::optional<double> measure_compress_size(const QString &ffmpeg_path, const VideoItem &source,
                                            const QString &profile_key, bool keep_resolution,
                                            const EncoderStatus &encoder_status,
                                            const std::function<bool()> &cancelled = {},
                                            int span_timeout_ms = 180000);

// Whether a result of `estimate_bytes` would be larger than the source.
bool compress_would_grow(double estimate_bytes, qint64 source_bytes);

// The line of a finished compression whose result is larger than its source; empty when it
// is not larger.
QString compress_growth_text(qint64 source_bytes, qint64 output_bytes);

// An estimate in bytes as the page shows it, "~38.9 MB" (MiB, one decimal).
QString estimate_bytes_text(double bytes);

// What the user is told before a compression whose estimate (`estimate_bytes`, profile
// `profile_key`) is larger than the source: by how much, and what helps. `small_estimate_bytes`
// is "Small Size"'s estimate for the same video when known: it is offered when it would shrink
// the file, and said not to help when it would not.
QString compress_growth_warning_text(double estimate_bytes, qint64 source_bytes, const QString &profile_key,
                                     std::optional<double> small_estimate_bytes);
