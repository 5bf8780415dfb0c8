/*
 * Builds the plan that a job runs from a planner's decision, and reworks plans and steps where the
 * caller needs another form. Steps form a tree, as a step can carry others that run in its place
 * when it is skipped, so the functions that walk steps call themselves on those too. The functions
 * taking const input return new values; replace_existing_output alone changes the plan it is
 * given.
 */
#include "core/jobs/export_plan.h"

#include "core/base/windows_command_line.h"

#include <QFileInfo>

#include "core/jobs/export_output.h"

JobSteps steps_writing_partial(const JobSteps &steps, const QString &partial_path)
{
    // Work on a copy, so the caller's steps keep the final name.
    JobSteps out = steps;
    for (JobStep &step : out) {
        // A command of one element holds only the program, and replacing its last element would
        // overwrite that.
        if (step.writes_output && step.command.size() > 1)
            step.command.last() = partial_path;
        const JobSteps replaced = steps_writing_partial(steps_instead_if_skipped(step), partial_path);
        step.instead_if_skipped.assign(replaced.cbegin(), replaced.cend());
    }
    return out;
}

ExportPlan export_plan_for(const PlannedExport &job, std::shared_ptr<JobTempFolder> temp_folder,
                           const QString &ffprobe_path)
{
    ExportPlan plan;
    plan.steps = job.steps;
    plan.temp_files = job.temp_files;
    plan.output_path = job.output_path;
    plan.output_base_path = job.requested_output_path;
    plan.target_duration = job.target_duration;
    plan.output_policy = job.output_policy;
    plan.temp_folder = std::move(temp_folder);
    plan.prepare = job.prepare;
    plan.log_lines = job.log_lines;
    // removeAll compares whole lines, so a log line goes only when its text equals the notice's
    // exactly.
    for (const JobNotice &notice : job.notices)
        plan.log_lines.removeAll(notice.text);
    plan.notices = job.notices;
    plan.ffprobe_path = ffprobe_path;
    plan.expected = job.expected;
    plan.source_paths = job.source_paths;
    return plan;
}

QString notice_for_user(const JobNotice &notice)
{
    // "[Concat] Multi-video (frame rate berbeda) — …": the reason between the brackets. Other
    // re-encode notices ("Gambar … tidak bisa disalin ke MP4 …") are plain words already.
    static const QString multi = QStringLiteral("[Concat] Multi-video (");
    if (notice.kind == NoticeKind::Reencode && notice.text.startsWith(multi)) {
        // "[Concat] Multi-video (frame rate berbeda) — …" gives the reason "frame rate berbeda".
        // Without a closing bracket indexOf returns -1 and the reason stays empty.
        const int close = notice.text.indexOf(QLatin1Char(')'), multi.size());
        // The reason "beberapa file digabung" is left out, since the sentence already says there
        // is more than one video.
        const QString reason = close > 0 ? notice.text.mid(multi.size(), close - multi.size()) : QString();
        const QString why = reason.isEmpty() || reason == QLatin1String("beberapa file digabung")
                                ? QString()
                                : QStringLiteral(" (") + reason + QLatin1Char(')');
        return QStringLiteral("Lebih dari 1 video%1: semua video di-encode ulang ke satu ukuran agar tersambung rapi "
                              "(lebih lama dari Mode Cepat).")
            .arg(why);
    }
    return notice.text;
}

void replace_existing_output(ExportPlan &plan)
{
    plan.output_policy = OutputPolicy::ReplaceExisting;
    const QString asked = plan.output_base_path;
    if (asked.isEmpty() || asked == plan.output_path)
        return;
    // Built while output_path still holds the numbered name: the line is found by its text, so
    // this must come before the path changes.
    const QString renamed_line = output_name_taken_line(QFileInfo(plan.output_path).fileName());
    plan.log_lines.removeAll(renamed_line);
    // Backwards, so a removal does not shift the indices still to be visited.
    for (int i = plan.notices.size() - 1; i >= 0; --i)
        if (plan.notices.at(i).kind == NoticeKind::OutputRenamed || plan.notices.at(i).text == renamed_line)
            plan.notices.removeAt(i);
    plan.output_path = asked;
}

namespace {

int _longest_command_line(const JobSteps &steps)
{
    int longest = 0;
    for (const JobStep &step : steps) {
        QList<FFmpegCommand> commands = step.side_commands;
        commands.prepend(step.command);
        for (const FFmpegCommand &command : qAsConst(commands)) {
            // Measured on the joined, quoted line, as quoting adds to the sum of the arguments.
            if (!command.isEmpty())
                longest = std::max(longest, int(windows_command_line(command.first(), command.mid(1)).size()));
        }
        longest = std::max(longest, _longest_command_line(steps_instead_if_skipped(step)));
    }
    return longest;
}

} // namespace

std::optional<QString> windows_command_line_refusal(const JobSteps &steps)
{
    const int longest = _longest_command_line(steps);
    // A line of exactly the limit still passes.
    if (longest <= WINDOWS_COMMAND_LINE_LIMIT)
        return std::nullopt;
    return QStringLiteral("Perintah FFmpeg terlalu panjang untuk Windows: %1 karakter, batasnya %2. "
                          "Kurangi jumlah file, atau pindahkan file ke folder dengan nama yang lebih pendek.")
        .arg(longest)
        .arg(WINDOWS_COMMAND_LINE_LIMIT);
}
