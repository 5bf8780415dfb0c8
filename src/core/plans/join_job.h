#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/plans/command_builder.h"
#include "core/media/encoder_status.h"
#include "core/jobs/export_plan.h"
#include "core/ffmpeg/ffmpeg_job.h"
#include "core/media/media_models.h"

class QRandomGenerator;

// Encoder preference codes of the export panel.
inline const QString ENCODER_PREF_AUTO = QStringLiteral("auto");

// Fixed temporary file names of a join export (inside the temporary folder).
inline const QString JOIN_VIDEO_LIST_NAME = QStringLiteral("video_list.txt");
// Lossless: the export repeats it with -stream_loop, and an AAC file starts with the
// encoder's priming, which played again at every repeat as a gap of about 25 ms in the music.
inline const QString JOIN_BACKSOUND_NAME = QStringLiteral("combined_backsound.flac");

// Said when the export goes on without its background music.
inline const QString JOIN_BACKSOUND_LEFT_OUT_LINE =
    QStringLiteral("[Backsound] Musik latar dilewati — export berjalan tanpa backsound.");

// What the user sees while each step of a join runs (the runner appends "…").
inline const QString JOIN_STEP_AUDIO_TEXT = QStringLiteral("Menggabungkan audio");
inline const QString JOIN_STEP_MUSIC_TEXT = QStringLiteral("Menyiapkan musik latar");
inline const QString JOIN_STEP_EXPORT_TEXT = QStringLiteral("Export");
// Each distinct clip of a re-encoded join brought onto the canvas ("Menyiapkan klip 2/3").
inline const QString JOIN_STEP_CLIP_TEXT = QStringLiteral("Menyiapkan klip");
// A long export's whole sound made ahead in parts side by side, to be copied.
inline const QString JOIN_STEP_SOUND_TEXT = QStringLiteral("Menyiapkan suara");
// The clips' sound of a long re-encoded join made once, to be copied.
inline const QString JOIN_STEP_CLIP_SOUND_TEXT = QStringLiteral("Menyiapkan suara klip");

// The settings' values of a join export, as the pages hold them.
struct JoinSettings {
    QString output_name = QStringLiteral("hasil_vandrel.mp4");
    QString output_dir;
    ProcessMode mode_proses = ProcessMode::Fast;
    JoinQuality quality = JoinQuality::Balanced;
    QString encoder_preference = ENCODER_PREF_AUTO;   // "auto", "nvidia", "intel", "amd", "cpu"
    AudioOrder audio_order = AudioOrder::List;
    int volume_baru = 100;                            // replacement audio, percent 0..200
    bool backsound_enabled = false;                   // the background-music switch
    int backsound_volume = 30;                        // percent 0..150
    bool auto_duration = true;                        // false: manual duration
    int manual_duration_seconds = 0;                  // whole seconds of the manual choice
};

// Everything a join export is made from.
struct JoinJobInputs {
    QString ffmpeg_path;
    QString ffprobe_path;  // only for the tool check
    QString temp_dir;      // the app/temp folder
    QList<VideoItem> videos;
    QList<AudioItem> audios;
    QList<BacksoundItem> backsounds;
    JoinSettings settings;
    EncoderStatus encoder_status;        // the stored detection result; empty = none yet (the CPU default is used)
    QRandomGenerator *rng = nullptr;     // shuffle source; nullptr = QRandomGenerator::global()
    int sound_processes = 2;             // JoinCommandOptions::sound_processes
};

// Background music active: switch on and at least one file listed.
bool backsound_active(const JoinSettings &settings, const QList<BacksoundItem> &backsounds);

double total_video_duration(const QList<VideoItem> &videos);
double total_audio_duration(const QList<AudioItem> &audios);

// Target length in seconds: automatic = audio total when above 0, else video total (may be 0);
// manual = `manual_seconds`. Throws UserError("Durasi hasil (manual) harus lebih dari 0 detik.").
double compute_join_target_duration(const QList<VideoItem> &videos, const QList<AudioItem> &audios,
                                    bool auto_duration, int manual_seconds);

// The clip paths in list order, the whole sequence repeated join_repeat_count times.
QStringList repeated_video_paths(const QList<VideoItem> &videos, double target_duration);

// Fisher-Yates shuffle of the audio tracks with the given source.
void shuffle_audio_items(QList<AudioItem> &audios, QRandomGenerator &rng);

// Checks before the join export modal opens: tools, at least one clip ("Minimal harus ada 1 video."),
// every clip with a picture and a readable length (validate_video_sources).
void validate_join_can_start(const QString &ffmpeg_path, const QString &ffprobe_path,
                             const QList<VideoItem> &videos);
// Checks when MULAI is pressed and after the modal closed (adds output name, manual duration, folder).
void validate_join_before_export(const QString &ffmpeg_path, const QString &ffprobe_path,
                                 const QList<VideoItem> &videos, const JoinSettings &settings);

// Which list a sound file of a join belongs to; its errors say which.
enum class JoinTrackRole { Replacement, Music };

// What keeps a replacement track or a music file out of a join before it is even probed, as the
// user reads it ("File audio bukan file biasa: lagu.fifo"), or nothing: the file must exist, be
// a regular file (FFmpeg waits for ever on a pipe) and open for reading. Checks the file type
// before anything opens it, so a pipe never blocks.
std::optional<QString> join_track_file_problem(const QString &path, JoinTrackRole role);
// The same for a probed file that holds no sound ("File backsound tidak berisi suara: a.png").
std::optional<QString> join_track_sound_problem(const QString &path, const QString &audio_codec,
                                                JoinTrackRole role);
// Every track and music file as above, in list order; throws UserError with the first problem.
void validate_join_tracks(const QList<AudioItem> &audios, const QList<BacksoundItem> &backsounds);

// The status a build uses: the stored detection result, or the CPU-only default while there is none.
EncoderStatus effective_encoder_status(const EncoderStatus &stored_status);

// Fast-mode override and encoder choice.
struct JoinEncoderDecision {
    ProcessMode mode = ProcessMode::Fast; // mode after the override
    bool force_normalize = false;
    QString encoder;                 // "libx264" when nothing is encoded
    bool encoder_status_used = false;// re-encoding: `status` was consulted (store it when it was the default)
    EncoderStatus status;            // the status consulted (the CPU default when the stored one was empty)
    std::optional<QString> encoder_info_line; // the status line for the panel (re-encoding only)
    bool show_encoder_hints = false; // re-encoding: show the last detection's hints; else hide the hint row
    QStringList log_lines;
};
// Throws the UserError of resolve_video_encoder for a forced encoder that is not available.
JoinEncoderDecision decide_join_encoder(const QList<VideoItem> &videos, ProcessMode mode_proses,
                                        JoinQuality quality, const QString &preference,
                                        const EncoderStatus &stored_status);

// Command that joins the background music into `out_path`; nothing when `backsounds` is empty.
// With `max_seconds` above 0 only that much is made: the export loops the music anyway, so
// music longer than the export is never prepared whole.
std::optional<FFmpegCommand> build_backsound_concat_command(const QString &ffmpeg_path,
                                                            const QList<BacksoundItem> &backsounds,
                                                            const QString &out_path, double max_seconds = 0.0);

// A planned join export. Planning runs no process and writes no file; `prepare` writes the
// lists when the export starts. Steps: music (may be skipped), audio join, clips onto the
// canvas, export; sources: clips, tracks and music, read until the end.
struct PreparedJoinJob : PlannedExport {
    std::optional<QString> output_name_update; // new text for the output name field
    JoinEncoderDecision encoder;
    bool audios_shuffled = false;       // builder_options.audios holds the shuffled order
    int repeat = 1;                     // passes of the whole clip sequence
    // The join as decided, what the builder is given (with the music when there is music): the
    // clips, the tracks in their final order, the mode and encoder after the override, the
    // lists' and the music's paths in the temporary folder.
    JoinCommandOptions builder_options;
    // What the builder made of it: the commands the steps run and the lists `prepare` writes,
    // among them those the export without music reads, so either way can run.
    FfmpegCommandResult built;
};

// The job for a known output path and target (no checks, no output-path handling).
PreparedJoinJob plan_join_commands(const JoinJobInputs &inputs, const QString &output_path,
                                   double target_duration);
// Output path (corrected, unique) + target duration + plan_join_commands; log lines in road order.
PreparedJoinJob prepare_join_job(const JoinJobInputs &inputs);

// Writes the concat lists the export reads. Throws UserError from write_concat_list.
void write_join_lists(const PreparedJoinJob &job);
void write_join_lists(const FfmpegCommandResult &lists, const QString &video_list_path);
