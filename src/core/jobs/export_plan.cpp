/*
 * Adapts a finished export plan without planning it again. One output path is exchanged for
 * another in the commands of every step, and replace_existing_output uses that same exchange to
 * return a renamed plan to the name asked for, removing the messages about the rename. Notices are
 * also reworded here for display.
 */
#include "core/jobs/export_plan.h"

#include <QFileInfo>

#include <vector>

#include "core/jobs/export_output.h"

JobSteps steps_writing_partial(const JobSteps &steps, const QString &output_path, const QString &partial_path)
{
    JobSteps out = steps;
    for (JobStep &step : out) {
        auto write_partial = [&](FFmpegCommand &command) {
            // Element 0 is left alone. Only an argument equal to the whole path is replaced, so a
            // path spelt differently or set inside a longer argument stays.
            for (int i = 1; i < command.size(); ++i) {
                if (command.at(i) == output_path)
                    command[i] = partial_path;
            }
        };
        write_partial(step.command);
        for (FFmpegCommand &side : step.side_commands)
            write_partial(side);
        std::vector<JobStep> instead;
        for (const JobStep &other : step.instead_if_skipped)
            instead.push_back(other);
        // The recursion reaches alternatives nested at any depth and stops at an empty list.
        const JobSteps replaced = steps_writing_partial(JobSteps(instead.begin(), instead.end()), output_path, partial_path);
        step.instead_if_skipped.assign(replaced.cbegin(), replaced.cend());
    }
    return out;
}

QString notice_for_user(const JobNotice &notice)
{
    // "[Concat] Multi-video (frame rate berbeda) — …": the reason between the brackets. Other
    // re-encode notices ("Gambar … tidak bisa disalin ke MP4 …") are plain words already.
    static const QString multi = QStringLiteral("[Concat] Multi-video (");
    if (notice.kind == NoticeKind::Reencode && notice.text.startsWith(multi)) {
        // The reason ends at the first ")" after the prefix; without one it stays empty and no
        // brackets are shown.
        const int close = notice.text.indexOf(QLatin1Char(')'), multi.size());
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
    // The exchange and the line below both need the old output_path, so it is overwritten last.
    plan.steps = steps_writing_partial(plan.steps, plan.output_path, asked);
    const QString renamed_line = output_name_taken_line(QFileInfo(plan.output_path).fileName());
    plan.log_lines.removeAll(renamed_line);
    // Runs backwards so that a removal does not shift entries still to be visited.
    for (int i = plan.notices.size() - 1; i >= 0; --i)
        if (plan.notices.at(i).kind == NoticeKind::OutputRenamed || plan.notices.at(i).text == renamed_line)
            plan.notices.removeAt(i);
    plan.output_path = asked;
}
