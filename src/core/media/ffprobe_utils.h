#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "core/media/media_models.h"

// "HH:MM:SS" with the fraction dropped; negative values give "00:00:00"; hours are not capped.
QString format_seconds(double seconds);

// Longest wait for one ffprobe run, starting included.
inline constexpr int PROBE_TIMEOUT_MS = 12000;

// Runs `ffprobe -v error -print_format json -show_format -show_streams <media_path>` without a
// console window, for at most `timeout_ms` (12 seconds unless told). No value when the tool is missing, cannot start, times
// out (it is then killed), exits non-zero or prints something that is not a JSON object.
// Blocks: call it off the GUI thread unless the wait is intended.
std::optional<QJsonObject> probe_media(const QString &ffprobe_path, const QString &media_path,
                                       int timeout_ms = PROBE_TIMEOUT_MS);
// The same run for a loop file, which also lists the packets from the last key frame to the
// end (`-show_entries packet=stream_index,pts,duration -read_intervals 99999999`): where the
// container gives the picture no length of its own (Matroska, WebM), its last packets do, in
// the same single run.
std::optional<QJsonObject> probe_loop_media(const QString &ffprobe_path, const QString &media_path,
                                            int timeout_ms = PROBE_TIMEOUT_MS);

// Longest wait for reading a file's true length (decoding its sound, or listing its packets).
inline constexpr int MEASURE_TIMEOUT_MS = 180000;

// The samples of the first sound stream as its decoder gives them, the priming and padding the
// file declares already dropped. No value when the tool fails or nothing decodes.
std::optional<qint64> measure_sound_samples(const QString &ffprobe_path, const QString &media_path,
                                            int timeout_ms = MEASURE_TIMEOUT_MS);

// Near-silence that an encoder left at the edges of a file's first sound, in seconds: priming at
// its start (AC-3's 256 samples, a raw AAC's 1024, an MP3 without its LAME header 1105) and the
// last frame's padding at its end, which a file that does not declare them keeps in its decoded
// sound. An edge is 0 when its quiet run is too long to be an encoder's (the sound's own quiet
// opening or ending), when there is none, or when it cannot be read; `tail` is read only when
// asked. Repeated at every seam of a loop, either would be a dip in the sound each time.
struct SoundEdges {
    double lead = 0.0;
    double tail = 0.0;
};
// `tail_from`: where the sound's last second starts, for a file whose container only guesses its
// length (a raw stream cannot seek from an end it does not know): decoded up to there and
// dropped. Negative: the last second is found by seeking from the end.
SoundEdges measure_sound_edges(const QString &ffmpeg_path, const QString &media_path, bool with_tail,
                               double tail_from = -1.0, int timeout_ms = PROBE_TIMEOUT_MS);

// Which sound stream a job uses among a report's streams: the first marked default, else the
// first; counted among the sound streams only (0 is the first, as in FFmpeg's "0:a:0").
int default_sound_track(const QJsonArray &streams);

// Each probes the file once and never fails on tool problems: an unreadable file gives the
// record's defaults, and `readable` (when given) tells whether ffprobe could read the file.
// A length that the container only guesses from the bit rate is read again from the file
// itself (its sound decoded, or its picture's packets), and a sound-only loop file's length is
// always its decoded sound's. A "duration" that is present but not a number throws UserError.
// Sizes are the displayed ones: a quarter-turn rotation (display matrix or "rotate" tag) swaps
// width and height.
VideoItem build_video_item(const QString &ffprobe_path, const QString &path, int timeout_ms = PROBE_TIMEOUT_MS,
                           bool *readable = nullptr);
AudioItem build_audio_item(const QString &ffprobe_path, const QString &path, int timeout_ms = PROBE_TIMEOUT_MS,
                           bool *readable = nullptr);
// The loop record probes with probe_loop_media and also tells the picture's own length.
LoopMediaItem build_loop_media_item(const QString &ffprobe_path, const QString &path,
                                    int timeout_ms = PROBE_TIMEOUT_MS, bool *readable = nullptr);

// The records built from an ffprobe report already in hand (nothing: the file was unreadable),
// with the same rules as the builders above, which probe and then call these.
VideoItem video_item_from_probe(const QString &path, const std::optional<QJsonObject> &probe);
AudioItem audio_item_from_probe(const QString &path, const std::optional<QJsonObject> &probe);
LoopMediaItem loop_media_item_from_probe(const QString &path, const std::optional<QJsonObject> &probe);

// What ffprobe found in a result. A length of 0 is unknown (the stream states none and the
// container's length is only guessed from the bit rate).
struct ResultStreams {
    bool picture = false;
    bool sound = false;
    double picture_seconds = 0.0;
    double sound_seconds = 0.0;
};

// The arguments (after the program) that make ffprobe report `path` as read_result_streams
// expects it.
QStringList result_probe_arguments(const QString &path);
// The streams of ffprobe's JSON report of a result.
ResultStreams read_result_streams(const QJsonObject &report);
