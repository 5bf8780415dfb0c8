#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "core/app/update_check.h"
#include "ui/widgets/bg_work.h"

class QWidget;

// What the window shows by itself after it first appears: the support dialog with its
// countdown, and the release check's offer of a newer version, never both at once.
class StartupPrompts : public QObject {
    Q_OBJECT
public:
    explicit StartupPrompts(QWidget *window);

    // Where the release check asks and how long it waits, and the support dialog's countdown;
    // tests point the check at a local server and shorten the waits.
    void set_update_source(const QString &catalogue_url, int timeout_ms);
    void set_sawer_countdown(int seconds) { _sawer_countdown = seconds; }
    // For automation that measures the window: the support dialog is not shown at start-up.
    void skip_sawer() { _sawer_shown = true; }

    bool sawer_shown() const { return _sawer_shown; }
    bool sawer_done() const { return _sawer_done; }
    bool update_check_running() const { return _update_thread.is_running(); }
    // The newer version found, until it has been offered.
    std::shared_ptr<UpdateInfo> pending_update() const { return _pending_update; }

    // At the window's first show: the support dialog a moment later, once.
    void show_sawer_soon();
    void start_update_check();
    // Shows the pending update once, and never while the start-up support dialog is open.
    void try_prompt_update();

signals:
    void log(const QString &text);

private:
    void _show_sawer();

    QWidget *_window;
    QString _catalogue_url = APPS_JSON_URL;
    int _timeout_ms = UPDATE_CHECK_TIMEOUT_MS;
    int _sawer_countdown = 10;
    bool _sawer_shown = false;
    bool _sawer_done = false;
    bool _update_prompted = false;
    std::shared_ptr<UpdateInfo> _pending_update;
    BackgroundHandle _update_thread;
};
