#pragma once

#include <QMetaType>
#include <QString>

#include "core/ffmpeg/ffmpeg_job.h"

// Why a job did not end well, as the part that saw it knows it. The explanation for the user
// (failure_reason.h), the queue's row and the command-line tool's exit status read it; nobody
// reads a sentence to learn why a job failed.
enum class FailureKind {
    None,               // done, or still under way
    Cancelled,          // the user stopped it
    Plan,               // the plan cannot run: a queued export's input changed before its turn, or a
                        // command is longer than a Windows command line
    OutputReservation,  // the output name could not be held (a folder that cannot be written, a name in use)
    Preparation,        // the lists the steps read could not be written
    FFmpegExit,         // a step's process ended with a code other than 0, or could not start
    NoOutput,           // the steps ended well without writing the output
    ResultCheck,        // the result lacks what was planned, or could not be checked
    SourceChanged,      // a source changed while the job read it
    FinalName,          // the complete result could not be given its name
};

// How a job ended: a value that travels from the runner to the export job, and on to the job
// manager, the window and the command-line tool.
struct JobResult {
    JobStatus status = JobStatus::Pending;
    FailureKind failure = FailureKind::None;

    // FFmpegExit: the step that failed (0-based) of `step_count` steps, its status text, the
    // process's exit code (Windows: the unsigned 32-bit code; POSIX: the negative signal number
    // of a child killed by a signal; -1: it could not start or its output could not be read)
    // and its last message lines, the place where FFmpeg names the cause.
    int step_index = -1;
    int step_count = 0;
    QString step_text;
    qint64 exit_code = 0;
    QString ffmpeg_tail;

    // OutputReservation: the folder in which the partial file could not be created, and the
    // system's reason as it spells it ("Read-only file system"). Empty when the name was refused
    // for another reason (a name another export writes, no free number left).
    QString folder;
    QString system_reason;

    QString output_path;   // the final name (the one taken once done)
    QString partial_path;  // the file FFmpeg wrote while the job ran (gone unless done)

    // What the user reads of a failure, made from the fields above (FFmpeg's case) or given by
    // the part that failed; empty when the job is done or cancelled.
    QString message;

    // A failure before any FFmpeg step ran: the user's input must change, not the tools.
    bool failed_before_steps() const
    {
        return failure == FailureKind::Plan || failure == FailureKind::OutputReservation
               || failure == FailureKind::Preparation;
    }
};

Q_DECLARE_METATYPE(JobResult)
