#pragma once

#include "core/base/user_error.h"

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

// Handle of a started background job; tells whether its thread still runs.
class BackgroundHandle {
public:
    BackgroundHandle() = default;
    explicit BackgroundHandle(std::shared_ptr<std::atomic_bool> running) : m_running(std::move(running)) {}
    bool is_running() const { return m_running && m_running->load(); }
    bool is_valid() const { return bool(m_running); }

private:
    std::shared_ptr<std::atomic_bool> m_running;
};

namespace bg_detail {

// What the worker thread and the bridge share. The bridge clears `bridge` in its
// destructor under the lock, so the worker never posts to a destroyed object.
struct BridgeLink {
    QMutex lock;
    QObject *bridge = nullptr;
};

// Lives in the GUI thread as a child of the caller's parent; results are posted to it
// and therefore run on the GUI thread, and die with the parent.
class UiBridge : public QObject {
    Q_OBJECT
public:
    UiBridge(QObject *parent, std::shared_ptr<BridgeLink> link);
    ~UiBridge() override;

private:
    std::shared_ptr<BridgeLink> m_link;
};

// Posts `deliver` to the bridge's thread if the bridge still exists; returns whether it did.
bool post_to_bridge(const std::shared_ptr<BridgeLink> &link, std::function<void()> deliver);

// Runs a GUI-thread callback; an exception must not unwind into Qt's event loop.
void call_guarded(const std::function<void()> &callback);

QString exception_text(std::exception_ptr error);

void name_current_thread();

} // namespace bg_detail

// Runs `job` (no arguments, returns one value) on a new detached thread named "vandrel-bg".
// `on_done(result)` or `on_error(text)` is then called on the GUI thread (after this call has
// returned). A `UserError` gives its text, another std::exception its what(). When `parent`
// is destroyed first, the result is dropped. The process never waits for the thread.
template <typename Job, typename OnDone>
BackgroundHandle run_in_background(QObject *parent, Job job, OnDone on_done,
                                   std::function<void(const QString &)> on_error = {})
{
    using Result = std::decay_t<std::invoke_result_t<Job &>>;
    auto link = std::make_shared<bg_detail::BridgeLink>();
    auto *bridge = new bg_detail::UiBridge(parent, link);
    Q_UNUSED(bridge);
    auto running = std::make_shared<std::atomic_bool>(true);

    std::thread([job = std::move(job), on_done = std::move(on_done), on_error = std::move(on_error), link,
                 running]() mutable {
        bg_detail::name_current_thread();
        std::function<void()> deliver;
        try {
            auto result = std::make_shared<Result>(job());
            deliver = [on_done = std::move(on_done), result]() mutable {
                bg_detail::call_guarded([&] { on_done(std::move(*result)); });
            };
        } catch (...) {
            if (on_error) {
                const QString text = bg_detail::exception_text(std::current_exception());
                deliver = [on_error = std::move(on_error), text] {
                    bg_detail::call_guarded([&] { on_error(text); });
                };
            }
        }
        // A failure nobody listens for still goes through the bridge, so that the bridge is
        // released instead of staying a child of a long-lived parent (the main window).
        if (!deliver)
            deliver = [] {};
        bg_detail::post_to_bridge(link, std::move(deliver));
        running->store(false);
    }).detach();

    return BackgroundHandle(running);
}
