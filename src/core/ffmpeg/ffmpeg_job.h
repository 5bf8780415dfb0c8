#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <vector>

// One FFmpeg invocation: the program path first, then its arguments (never through a shell).
using FFmpegCommand = QStringList;
// Plain commands, as a builder returns them; a job runs them as steps (JobStep).
using FFmpegJob = QList<FFmpegCommand>;

// How a job ended, or where it stands. Travels as a value from the runner to the export job
// and on to the window and the command-line tool; no text is ever compared to learn it.
enum class JobStatus { Pending, Running, Done, Failed, Cancelled };

// What the user must be told because it changes the result, whether or not they read the log.
enum class NoticeKind {
    Reencode,        // the clips are re-encoded although stream copy was chosen
    MusicLeftOut,    // the background music (or part of it) is not in the result
    OutputRenamed,   // the result has another name than the one asked for
    SettingChanged,  // a setting the source cannot honour was replaced (a preset, a name)
    TracksLeftOut,   // sound tracks or subtitles of a source are not in the result
    SoundEncoded,    // the picture is copied but the sound had to be encoded
};

struct JobNotice {
    NoticeKind kind = NoticeKind::SettingChanged;
    QString text;
};

inline bool operator==(const JobNotice &a, const JobNotice &b)
{
    return a.kind == b.kind && a.text == b.text;
}

// What a failed step means for the job.
enum class StepFailure {
    FailJob,         // the job ends as failed with FFmpeg's last lines
    SkipWithNotice,  // the job goes on; the user is told `skip_notice`
};

// One step of a job, as the planner that knows what it does describes it.
struct JobStep {
    // Shown while the step runs ("Menggabungkan audio"); the runner appends "…".
    QString status_text;
    FFmpegCommand command;
    // The step writes the job's result, named by the last argument of `command` (where an
    // FFmpeg command names its output); false: it writes only temporary files. The planner does
    // not know the file FFmpeg will write (the job's partial file, reserved when the job
    // starts), so the job puts that file there whatever the planner wrote; nothing compares an
    // argument with a path to find it.
    bool writes_output = false;
    // Started with `command`, each as a process of its own: FFmpeg before version 7 encodes all
    // the outputs of one command on one core, so work cut into separate commands is what keeps
    // the other cores busy. The step ends once every process has ended; it fails when any of
    // them fails (the others are stopped then), with that one's last lines. Its progress is
    // read from `command` alone.
    QList<FFmpegCommand> side_commands;
    // The step's part of the whole job's time, relative to the other steps' shares, so the bar
    // moves evenly through a short expensive step and a long cheap one.
    double share = 1.0;
    // The output length this step writes, in seconds (what its progress times run up to);
    // 0: the job's target length.
    double output_seconds = 0.0;
    StepFailure on_failure = StepFailure::FailJob;
    JobNotice skip_notice;
    // Only with SkipWithNotice: when the step was skipped, these replace every step after it
    // (the rest of the job as it must run without this step's output).
    bool replace_rest_if_skipped = false;
    std::vector<JobStep> instead_if_skipped;
};
using JobSteps = QList<JobStep>;

// The status text of step `index` (0-based) of `total` plain steps: the texts a job of plain
// commands has always shown ("Tahap 1/2: menggabungkan siklus", "Tahap 2/3: export").
QString default_step_text(int index, int total);
// Plain commands as steps with the default texts, equal shares and the job's target length;
// the last command writes the job's result, named by its last argument.
JobSteps steps_for_commands(const FFmpegJob &commands);
// `step` as one that writes the job's result (JobStep::writes_output).
JobStep &writing_output(JobStep &step);
// The steps that replace the rest of the job when `step` is skipped, as a job's list.
JobSteps steps_instead_if_skipped(const JobStep &step);
// The commands of the steps, in order (the steps that run when nothing is skipped); a step's
// side commands follow its own command.
FFmpegJob step_commands(const JobSteps &steps);

Q_DECLARE_METATYPE(JobStatus)
Q_DECLARE_METATYPE(JobNotice)
