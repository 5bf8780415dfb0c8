#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/jobs/export_plan.h"
#include "core/plans/export_modes.h"
#include "core/ffmpeg/ffmpeg_job.h"
#include "core/plans/loop_export.h"
#include "core/media/media_models.h"

// The settings' values of a loop export, as the loop page and the export panel hold them.
struct LoopSettings {
    LoopMode loop_mode = LoopMode::Video;
    LoopTarget target_kind = LoopTarget::Count;
    int preset_seconds = 1800;
    int repeat_count = 10;
    QString custom_text;         // "HH:MM:SS"; trimmed before use
    bool mute_audio = false;     // counts only in video mode
    QString output_name = QStringLiteral("hasil_vandrel.mp4");
    QString output_dir;
    // The output name's own extension holds (the command line's -o) instead of the loop's
    // suggested one (the window's); a format the loop cannot write is refused.
    bool keep_output_extension = false;
};

struct LoopJobInputs {
    QString ffmpeg_path;
    QString ffprobe_path;
    QString temp_dir;
    QList<LoopMediaItem> items;
    LoopSettings settings;
};

// Sum of the items' durations, negative ones counted as 0.
double loop_cycle_duration_seconds(const QList<LoopMediaItem> &items);

// Name the loop export modal shows: stem (else "hasil_vandrel") + the loop extension;
// the text unchanged when the list is empty.
QString loop_modal_output_name(const QString &text, const QList<LoopMediaItem> &items);

// Loop checks, each throwing UserError with the user's message.
void validate_loop_items_not_empty(const QList<LoopMediaItem> &items, LoopMode loop_mode);
void validate_loop_items_match_mode(const QList<LoopMediaItem> &items, LoopMode loop_mode);
void validate_loop_target_settings(const LoopSettings &settings, const QList<LoopMediaItem> &items);

// Checks before the modal: tools + the three loop checks.
void validate_loop_can_start(const QString &ffmpeg_path, const QString &ffprobe_path,
                             const QList<LoopMediaItem> &items, const LoopSettings &settings);
// Checks on MULAI and after the modal: the above + output name + output folder.
void validate_loop_before_export(const QString &ffmpeg_path, const QString &ffprobe_path,
                                 const QList<LoopMediaItem> &items, const LoopSettings &settings);

// Target length in seconds for the chosen target kind. Throws UserError.
double compute_loop_target_duration(const LoopSettings &settings, const QList<LoopMediaItem> &items);

// The longest loop (99:59:59), which the window's fields offer; a longer target (a count of
// repeats of a long cycle, a typed length) is refused by validate_loop_before_export.
inline constexpr int LOOP_MAX_TARGET_SECONDS = 359999;
// "Durasi target loop paling lama 99:59:59."
QString loop_target_too_long_text();

// A planned loop; its sources are the listed files, re-read for every cycle, and its lists
// are written when the export starts (export_plan_for makes its export).
struct PreparedLoopJob : PlannedExport {
    std::optional<QString> output_name_update;
    bool mute_audio = false;
    std::optional<LoopConcatList> concat_list;   // what `prepare` writes (the command line shows them)
    std::optional<LoopConcatList> sound_list;
};

// The loop job for a known output path and target. The loop planner creates the temporary
// folder and may re-probe files of unknown length (blocking); it writes no other file.
PreparedLoopJob plan_loop_commands(const LoopJobInputs &inputs, const QString &output_path,
                                   double target_duration);
// The output path the loop asks for (loop extension, corrected), before it is made unique: the
// file that "Timpa" would replace. Throws UserError as resolve_output_path does.
QString loop_requested_output_path(const LoopJobInputs &inputs);
// Output path (with the loop extension, corrected, unique) + target + plan_loop_commands.
PreparedLoopJob prepare_loop_job(const LoopJobInputs &inputs);

// The loop mode a list implies: Loop Audio when every file is audio-only, else Loop Video
// (so a mixed list is refused by the Loop Video check).
LoopMode loop_mode_for_items(const QList<LoopMediaItem> &items);
