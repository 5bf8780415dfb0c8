// The release check and the support dialog, as seen from the window.
#include "ui/window/main_window.h"

#include "core/app/app_version.h"
#include "core/app/update_check.h"
#include "ui/dialogs/sawer_dialog.h"
#include "ui/pages/log_page.h"
#include "ui/dialogs/update_dialog.h"

#include <QPointer>

#include <optional>

void MainWindow::_start_update_check()
{
    const QString url = update_catalogue_url;
    const int timeout_ms = update_timeout_ms;
    // No error callback: a failed check is silent by design.
    _update_thread = run_in_background(
        this, [url, timeout_ms] { return check_update(APP_VERSION_CODE, APP_ID, url, timeout_ms); },
        [this](const std::optional<UpdateInfo> &result) {
            if (!result)
                return;
            _pending_update = std::make_shared<UpdateInfo>(*result);
            // One-pass arg(): a "%2" inside the server's version text must stay literal.
            tab_log->append_log(QStringLiteral("[Update] Tersedia v%1 (kode %2).")
                                    .arg(result->version, QString::number(result->version_code)));
            _try_prompt_update();
        });
}

void MainWindow::_try_prompt_update()
{
    if (_update_prompted || !_pending_update)
        return;
    // The support dialog's close calls this again.
    if (_startup_sawer_shown && !_startup_sawer_done)
        return;
    _update_prompted = true;
    QPointer<UpdateAvailableDialog> dlg = new UpdateAvailableDialog(*_pending_update, this);
    dlg->exec();
    delete dlg.data(); // null when the window (its parent) went away meanwhile
}

void MainWindow::_show_startup_sawer()
{
    // Shown without a nested event loop, so that the work already under way (and any modal the
    // user or a test has opened meanwhile) is not held up behind the ten-second countdown.
    auto *dlg = new SawerDialog(this, startup_sawer_countdown);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowModality(Qt::ApplicationModal);
    // Queued, so the update dialog's own event loop does not run inside the support dialog's close.
    connect(dlg, &QDialog::finished, this, [this] {
        _startup_sawer_done = true;
        _try_prompt_update();
    }, Qt::QueuedConnection);
    dlg->show();
}

void MainWindow::_open_sawer_modal()
{
    show_sawer_dialog(this, 0);
}
