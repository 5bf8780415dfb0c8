#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "core/ffmpeg/ffmpeg_job.h"
#include "core/jobs/job_temp_folder.h"
#include "core/jobs/output_reservation.h"
#include "core/jobs/result_check.h"

// Everything an export is made from, decided before anything runs (see the planners).
struct ExportPlan {
    JobSteps steps;                     // run in order; those marked writes_output write the result
    QStringList temp_files;             // deleted at the end, whatever the outcome
    QString output_path;                // the final name the user asked for (or its unique form)
    QString output_base_path;           // the asked-for name before it was made unique (empty: output_path)
    double target_duration = 0.0;       // the job's expected output length, seconds (0: unknown)
    OutputPolicy output_policy = OutputPolicy::KeepExisting;
    // The job's own temporary folder (every temporary path above lies in it); removed with
    // its content when the job ends.
    std::shared_ptr<JobTempFolder> temp_folder;
    // Optional work after the output is reserved and before the first step, on the calling
    // thread: writing the lists the steps read. It runs no program and waits for nothing; a
    // UserError ends the job as failed.
    std::function<void()> prepare;
    // What the planner decided that the log and the user must hear when the job starts.
    QStringList log_lines;
    QList<JobNotice> notices;
    // Before the result gets its name: ffprobe reads it and it must hold `expected`, and every
    // source must still be the file that was planned. Without ffprobe only the sources and a
    // non-empty file are checked.
    QString ffprobe_path;
    ExpectedResult expected;
    QStringList source_paths;
    int check_timeout_ms = 60000;       // longest wait for the result's ffprobe
};

// What a planner decides for one export (join, loop, CBR, compression) before it runs: the
// part of an ExportPlan that depends on the kind. Each kind's prepared job extends it with what
// the window shows of the decision; export_plan_for makes the plan of every kind.
struct PlannedExport {
    JobSteps steps;
    QStringList temp_files;             // inside the job's temporary folder
    double target_duration = 0.0;       // the runner's target, seconds
    QString output_path;                // corrected, and free unless the policy replaces
    QString requested_output_path;      // the corrected name before it was made free
    OutputPolicy output_policy = OutputPolicy::KeepExisting;
    QStringList log_lines;
    QList<JobNotice> notices;           // what the user must see even without the log
    ExpectedResult expected;            // what the result must hold
    QStringList source_paths;           // the files the steps read until the end
    // Writes the lists the steps read, when the job starts (see ExportPlan::prepare); may be empty.
    std::function<void()> prepare;
};

// The export of a planned job of any kind, in `temp_folder` (the folder it was planned in;
// empty: none): the result is read with `ffprobe_path` before it gets its name, and a notice
// that is also a log line is said once, as a notice.
ExportPlan export_plan_for(const PlannedExport &job, std::shared_ptr<JobTempFolder> temp_folder,
                           const QString &ffprobe_path);

// The steps as the job runs them: every step that writes the result (JobStep::writes_output,
// also among the steps that replace the rest when one is skipped) names `partial_path` as its
// last argument (what a dry run shows). No other argument changes.
JobSteps steps_writing_partial(const JobSteps &steps, const QString &partial_path);

// Why these steps cannot run on Windows, in the user's words: a command (a step's own, a side
// command, or one that runs when a step is skipped) longer than one Windows command line. A
// join of hundreds of tracks, or of files deep in long folder names, gets there; CreateProcess
// would refuse it with a reason that names nothing the user can change. Nothing when they fit.
std::optional<QString> windows_command_line_refusal(const JobSteps &steps);

// What the user reads of a notice: the log keeps the planner's technical line ("[Concat]
// Multi-video … normalize otomatis …"); the dialogs say the same in plain Indonesian.
QString notice_for_user(const JobNotice &notice);

// The plan changed to write the name the user asked for (`output_base_path`) and to replace the
// file there once the result is complete, because the user chose "Timpa" for it. The planner's
// "Nama output sudah dipakai …" line and notice go, as the name is no longer changed.
void replace_existing_output(ExportPlan &plan);
