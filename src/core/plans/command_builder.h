#pragma once

#include "core/plans/export_constants.h"
#include "core/plans/export_modes.h"
#include "core/ffmpeg/ffmpeg_job.h"
#include "core/media/media_models.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>


// 32-bit float planar stereo at 44100 Hz: every sound is brought to this before it is joined,
// mixed or re-levelled, so sources of any rate or channel count combine cleanly.
inline const QString AUDIO_NORMALIZE_FILTER =
    QStringLiteral("aformat=sample_fmts=fltp:sample_rates=44100:channel_layouts=stereo,aresample=44100");

// A sound this close to its picture's start is taken to start with it: codecs' own delays (Opus
// 6.5 ms, AAC 21-23 ms, MP3 up to 50 ms) are no camera's late sound, and keeping them would leave
// a gap of near-silence at every seam of a loop or a join.
inline constexpr double SOUND_OFFSET_TOLERANCE = 0.05;

// The filters that put a clip's sound on its picture's timeline at `rate` samples a second: from
// zero, `sound_offset` seconds late (silence before it) or early (its start cut), and any gap
// inside it filled with silence, so that a later cut to the picture's length keeps them in step.
QString sound_alignment_filter(double sound_offset, int rate);

// Whether a stream of this codec (ffprobe's short name) can be copied into an MP4 that players
// open. Motion JPEG, MPEG-2, VP8 or ProRes pictures and PCM, FLAC or Vorbis sound cannot.
bool picture_copies_into_mp4(const QString &codec);
bool sound_copies_into_mp4(const QString &codec);

// What a copied join says about a clip's tracks: which sound track was kept and which sound
// tracks and subtitles were left out. Empty when the clip has at most one track and none.
QString tracks_left_out_notice(const VideoItem &clip);

// "HH:MM:SS" -> whole seconds. Throws UserError ("Format durasi harus HH:MM:SS",
// "Durasi tidak valid", or a conversion error for a part that is not a whole number).
int parse_hhmmss(const QString &value);

// Writes a concat-demuxer list file (UTF-8, one "file '<absolute path>'" line per path). Every
// character of a name is kept; only on Windows is a backslash a folder separator.
// Throws UserError when a path holds a line break or the file cannot be written;
// in both cases the list file is left as it was.
// An entry with a text in `durations` (same position) is followed by a "duration" line: the
// next entry then starts exactly that long after it, whatever the file's streams say.
void write_concat_list(const QStringList &paths, const QString &list_path, const QStringList &durations = {});

struct ScaleSpec {
    int width;
    int height;
    int fps;
};

ScaleSpec quality_scale_spec(JoinQuality quality);
QString multi_video_scale_filter(int width, int height, int fps);
std::optional<std::pair<int, int>> parse_resolution(const QString &resolution);
bool videos_need_normalize(const QList<VideoItem> &videos);
// What each trait of VideoItem::copy_traits is, in the user's words.
inline const QStringList COPY_TRAIT_NAMES = {
    QStringLiteral("kodek gambar"), QStringLiteral("ukuran gambar"),   QStringLiteral("format warna"),
    QStringLiteral("frame rate"),   QStringLiteral("rotasi"),          QStringLiteral("pengaturan encoder"),
    QStringLiteral("format suara")};
// Why several clips cannot be joined by stream copy ("frame rate berbeda"; "beberapa file
// digabung" when a clip's traits are unknown); nothing when they can: every clip has the same
// traits, as clips of one phone or camera usually do.
std::optional<QString> stream_copy_obstacle(const QList<VideoItem> &videos);
// Several clips that cannot be joined by stream copy.
bool videos_unsafe_for_stream_copy(const QList<VideoItem> &videos);
// How often the whole clip sequence is listed: ceil(target / base), at least 1; 1 unless both are above 0.
int join_repeat_count(double target_duration, double base_duration);
// The user's line for the first clip whose picture MP4 cannot hold for players (a camera's motion
// JPEG, MPEG-2, VP8): "Gambar a.avi (mjpeg) tidak bisa disalin ke MP4: video di-encode ulang.".
std::optional<QString> picture_not_copyable(const QList<VideoItem> &videos);
// Whether a join of `videos` in mode `mode_proses` re-encodes the clips: the encoder mode, clips
// that cannot be stream-copied together, or a picture MP4 cannot hold. The one place this is
// decided: the planner, the builder, the export panel and the command-line tool all ask it.
bool join_reencodes(const QList<VideoItem> &videos, ProcessMode mode_proses);

struct JoinCommandOptions {
    QString ffmpeg_path;
    QString video_list_path;
    QString temp_dir;          // where the joined tracks and the clips on the canvas are written
    QList<VideoItem> videos;
    QList<AudioItem> audios;
    QString output_path;
    ProcessMode mode_proses = ProcessMode::Fast;
    QString encoder;
    JoinQuality quality = JoinQuality::Balanced;
    bool mute_audio_asli = false;
    bool replace_audio = false;
    int volume_baru = 100;
    double target_duration = 0;
    std::optional<QString> backsound_path;
    int backsound_volume = 30;
    std::optional<QStringList> video_paths;
    // FFmpeg processes that encode a long sound side by side (one FFmpeg before version 7
    // encodes on one core); 1 encodes it in one piece.
    int sound_processes = 2;
};

// One distinct clip of a re-encoded join, brought onto the canvas once: its picture as exactly
// `frames` frames, and (when the clips keep their sound) its sound as exactly as long.
struct NormalizedClip {
    QString source;
    QString picture_path;   // H.264 at the canvas size, copied by the export as often as needed
    QString sound_path;     // PCM; empty when the clips' own sound is not used
    int frames = 0;
    FFmpegCommand command;
};

struct FfmpegCommandResult {
    std::optional<FFmpegCommand> audio_join;  // joins the replacement tracks, before `main`
    QList<NormalizedClip> clips;              // re-encoded joins: each distinct clip, before `main`
    FFmpegCommand main;                       // writes the output
    QStringList temp_files;                   // outputs the caller deletes after the job
    // The concat lists `main` reads, one entry per pass (written by the caller before it runs).
    QStringList video_list_entries;
    QStringList video_list_durations;         // copied joins: each entry's picture length ("" unknown)
    // Copied joins of several entries: the clips' sound of one pass, each cut to its picture,
    // made before `main`, which loops it under the copied pictures.
    std::optional<FFmpegCommand> pass_sound;
    double pass_sound_seconds = 0.0;
    QString sound_list_path;                  // empty: no list of clip sound
    QStringList sound_list_entries;
    // Re-encoded with the clips' own sound alone over a long target: the sound of one pass of the
    // sequence made once into a block of AAC frames (sound_block.h), which the export copies
    // from a plain list of `block_count` lines naming `block_path`.
    std::optional<FFmpegCommand> sound_block;
    QString block_path;
    QString block_list_path;
    int block_count = 0;
    double block_seconds = 0.0;               // the sound the block step decodes and encodes
    // A long encoded sound made ahead in AAC parts side by side (sound_block.h): the first part's
    // command, then the ones that run beside it; the export copies them from a plain list.
    QList<FFmpegCommand> sound_parts;
    QStringList sound_part_paths;
    QString sound_parts_list_path;            // empty: no parts
    double sound_parts_seconds = 0.0;         // the sound the first part writes
    int repeat = 1;                           // passes of the whole clip sequence
    double round_seconds = 0.0;               // re-encoded: one pass of the sequence on the canvas
    // The commands in the order they run.
    FFmpegJob commands() const;
};

// Joins the replacement tracks, in the given order, into `out_path`: each track decoded on its
// own for its own length (never past its stated one), so tracks of any format, rate or channel count follow each
// other without a gap and none is lost; the whole lasts the tracks' listed total when every
// length is known. Nothing for an empty list.
std::optional<FFmpegCommand> build_audio_join_command(const QString &ffmpeg_path, const QList<AudioItem> &audios,
                                                      const QString &out_path);

// Where the joined replacement tracks go (lossless: the export encodes the sound once more).
inline const QString JOIN_COMBINED_AUDIO_NAME = QStringLiteral("combined_audio.flac");
// The list of the clips' sound of a re-encoded join.
inline const QString JOIN_SOUND_LIST_NAME = QStringLiteral("clip_sound_list.txt");
inline const QString JOIN_SOUND_BLOCK_NAME = QStringLiteral("clip_sound_block.aac");
inline const QString JOIN_PASS_SOUND_NAME = QStringLiteral("clip_sound_pass.flac");
inline const QString JOIN_SOUND_BLOCK_LIST_NAME = QStringLiteral("clip_sound_blocks.txt");
inline const QString JOIN_SOUND_PART_NAME = QStringLiteral("join_sound_part%1.aac");
inline const QString JOIN_SOUND_PARTS_LIST_NAME = QStringLiteral("join_sound_parts.txt");

FfmpegCommandResult build_ffmpeg_command(const JoinCommandOptions &options);
