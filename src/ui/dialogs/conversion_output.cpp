#include "ui/dialogs/conversion_output.h"

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>

#include "core/jobs/export_output.h"
#include "core/base/user_error.h"
#include "core/plans/conversion_jobs.h"

std::optional<ConversionOutput> ask_conversion_output(QWidget *parent, const QString &source, ConversionOutputAsk ask,
                                                      const std::function<bool(OutputPathDialog &)> &run_dialog,
                                                      const ExistingOutputAsker &existing,
                                                      const std::function<void(const QString &, const QString &)> &accepted)
{
    for (;;) {
        OutputPathDialog dialog(parent ? parent->window() : nullptr, ask.dialog_title, ask.dir, ask.name, ask.hint);
        if (!run_dialog(dialog))
            return std::nullopt;
        QString folder;
        QString name;
        try {
            // The dialog checked both on accept; the folder may still have gone since.
            folder = dialog.output_dir();
            // The name the job will write, by the planner's own rule (what Windows forbids
            // replaced, ".mp4" added): the question about an existing file must be about that
            // file, or "Timpa" for "hasil" would replace a "hasil.mp4" nobody asked about.
            name = output_file_name(dialog.output_name()).name;
        } catch (const UserError &error) {
            QMessageBox::warning(parent, ask.box_title, error.text());
            return std::nullopt;
        }
        if (accepted)
            accepted(folder, name);

        const QString output = conversion_output_path(source, QDir(folder).filePath(name), ask.same_file_suffix);
        // An existing file is never replaced unasked, whether the job runs now or waits in the queue.
        const std::optional<SettledOutput> settled = settle_existing_output(output, existing);
        if (!settled) {
            ask.dir = dialog.edit_dir->text();
            ask.name = dialog.edit_name->text();
            continue;
        }
        return ConversionOutput{settled->path, settled->replace_existing, dialog.queued()};
    }
}
