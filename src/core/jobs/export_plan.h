#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "core/ffmpeg/ffmpeg_job.h"
#include "core/jobs/job_temp_folder.h"
#include "core/jobs/output_reservation.h"
#include "core/jobs/result_check.h"

// Everything an export is made from, decided before anything runs (see the planners).
struct ExportPlan {
    JobSteps steps;                     // run in order; the last writes output_path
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

// The steps as the job runs them: every argument that names `output_path` names
// `partial_path` instead (what a dry run shows).
JobSteps steps_writing_partial(const JobSteps &steps, const QString &output_path, const QString &partial_path);

// What the user reads of a notice: the log keeps the planner's technical line ("[Concat]
// Multi-video … normalize otomatis …"); the dialogs say the same in plain Indonesian.
QString notice_for_user(const JobNotice &notice);

// The plan changed to write the name the user asked for (`output_base_path`) and to replace the
// file there once the result is complete, because the user chose "Timpa" for it. The planner's
// "Nama output sudah dipakai …" line and notice go, as the name is no longer changed.
void replace_existing_output(ExportPlan &plan);
