/*
 * Wraps plain commands into the steps a job runs and flattens steps back into commands, keeping
 * their order both ways.
 */
#include "core/ffmpeg/ffmpeg_job.h"

QString default_step_text(int index, int total)
{
    const int step = index + 1;
    if (total == 2)
        return step == 1 ? QStringLiteral("Tahap 1/2: menggabungkan siklus")
                         : QStringLiteral("Tahap 2/2: mengulang ke durasi target");
    // A total below 1 is shown as 1, so index 0 of 0 reads "Tahap 1/1: export".
    return QStringLiteral("Tahap %1/%2: export").arg(step).arg(total < 1 ? 1 : total);
}

JobSteps steps_for_commands(const FFmpegJob &commands)
{
    // Empty commands are dropped before numbering: three commands with one empty count as two
    // steps and get the two-step texts.
    FFmpegJob kept;
    for (const FFmpegCommand &command : commands) {
        if (!command.isEmpty())
            kept << command;
    }
    JobSteps steps;
    for (int i = 0; i < kept.size(); ++i) {
        JobStep step;
        step.status_text = default_step_text(i, int(kept.size()));
        step.command = kept.at(i);
        steps << step;
    }
    // last() must not be called on an empty list, which is what no usable commands leave.
    if (!steps.isEmpty())
        writing_output(steps.last());
    return steps;
}

JobStep &writing_output(JobStep &step)
{
    step.writes_output = true;
    return step;
}

FFmpegJob step_commands(const JobSteps &steps)
{
    FFmpegJob commands;
    for (const JobStep &step : steps) {
        commands << step.command;
        commands << step.side_commands;
    }
    return commands;
}

JobSteps steps_instead_if_skipped(const JobStep &step)
{
    return JobSteps(step.instead_if_skipped.cbegin(), step.instead_if_skipped.cend());
}
