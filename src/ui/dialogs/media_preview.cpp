#include "ui/dialogs/media_preview.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QProcess>

#include "core/base/child_process.h"
#include "core/base/win_subprocess.h"
#include "ui/dialogs/video_player_dialog.h"

namespace {

// Starting is a fork and an exec on POSIX and one CreateProcess on Windows: it answers at once,
// unless the system is stuck, and then the user is better told than kept waiting.
constexpr int PLAYER_START_TIMEOUT_MS = 5000;

// The result dialog that opens the preview is modal, so only its own child windows take input
// while it is open; but it is destroyed when it closes, and the player must stay. When it
// finishes, its parent window takes the player over.
void _outlive_dialog_parent(VideoPreviewDialog *preview, QWidget *parent)
{
    auto *dialog = qobject_cast<QDialog *>(parent);
    if (!dialog)
        return;
    QObject::connect(dialog, &QDialog::finished, preview, [preview, dialog] {
        preview->move_to_owner(dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr);
    });
}

} // namespace

bool launch_export_result_preview(const QString &output_path, const QString &ffplay_path, QWidget *parent)
{
    if (output_path.isEmpty() || !QFileInfo(output_path).isFile())
        return false;
    auto *dlg = new VideoPreviewDialog(output_path, parent, QStringLiteral("Hasil Export"),
                                       _resolve_ffplay_path(ffplay_path), true);
    _outlive_dialog_parent(dlg, parent);
    dlg->show();
    dlg->raise();
    dlg->activateWindow();
    return true;
}

ChildProcess *start_external_player(const QString &program, const QStringList &arguments, QObject *owner,
                                    QString *error)
{
    auto *process = new ChildProcess(owner);
    apply_process_options(*process, no_window_popen_options());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(program, arguments);
    if (!process->waitForStarted(PLAYER_START_TIMEOUT_MS)) {
        if (error)
            *error = process->errorString();
        delete process;
        return nullptr;
    }
    return process;
}

bool start_untracked_player(const QString &program, const QStringList &arguments)
{
    // Detached: a preview the user opened as the fallback keeps playing after the program ends,
    // as nothing here stops it while the program runs either.
    QProcess process;
    apply_process_options(process, no_window_popen_options());
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}
