#include "ui/window/startup_prompts.h"

#include "core/app/app_version.h"
#include "ui/dialogs/sawer_dialog.h"
#include "ui/dialogs/update_dialog.h"

#include <QTimer>

#include <optional>

StartupPrompts::StartupPrompts(QWidget *window) : QObject(window), _window(window) {}

void StartupPrompts::set_update_source(const QString &catalogue_url, int timeout_ms)
{
    _catalogue_url = catalogue_url;
    _timeout_ms = timeout_ms;
}

void StartupPrompts::start_update_check()
{
    const QString url = _catalogue_url;
    const int timeout_ms = _timeout_ms;
    // No error callback: a failed check is silent by design.
    _update_thread = run_in_background(
        this, [url, timeout_ms] { return check_update(APP_VERSION_CODE, APP_ID, url, timeout_ms); },
        [this](const std::optional<UpdateInfo> &result) {
            if (!result)
                return;
            _pending_update = std::make_shared<UpdateInfo>(*result);
            // One-pass arg(): a "%2" inside the server's version text must stay literal.
            emit log(QStringLiteral("[Update] Tersedia v%1 (kode %2).")
                         .arg(result->version, QString::number(result->version_code)));
            try_prompt_update();
        });
}

void StartupPrompts::try_prompt_update()
{
    if (_update_prompted || !_pending_update)
        return;
    // The support dialog's close calls this again.
    if (_sawer_shown && !_sawer_done)
        return;
    _update_prompted = true;
    QPointer<UpdateAvailableDialog> dlg = new UpdateAvailableDialog(*_pending_update, _window);
    dlg->exec();
    delete dlg.data(); // null when the window (its parent) went away meanwhile
}

void StartupPrompts::show_sawer_soon()
{
    if (_sawer_shown)
        return;
    _sawer_shown = true;
    QTimer::singleShot(350, this, [this] { _show_sawer(); });
}

void StartupPrompts::_show_sawer()
{
    // Shown without a nested event loop, so that the work already under way (and any modal the
    // user or a test has opened meanwhile) is not held up behind the ten-second countdown.
    auto *dlg = new SawerDialog(_window, _sawer_countdown);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowModality(Qt::ApplicationModal);
    // Queued, so the update dialog's own event loop does not run inside the support dialog's close.
    connect(dlg, &QDialog::finished, this, [this] {
        _sawer_done = true;
        try_prompt_update();
    }, Qt::QueuedConnection);
    dlg->show();
}
