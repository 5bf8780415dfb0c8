/*
 * Carries a worker thread's outcome back to the GUI thread. Both sides share a BridgeLink:
 * UiBridge enters itself there when built and removes itself when destroyed, and post_to_bridge
 * queues the delivery under the same lock. The other helpers keep exceptions from escaping a
 * callback, turn them into text and name the thread.
 */
#include "ui/widgets/bg_work.h"

#include <QDebug>
#include <QMutexLocker>

#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

namespace bg_detail {

UiBridge::UiBridge(QObject *parent, std::shared_ptr<BridgeLink> link) : QObject(parent), m_link(std::move(link))
{
    QMutexLocker locker(&m_link->lock);
    m_link->bridge = this;
}

UiBridge::~UiBridge()
{
    QMutexLocker locker(&m_link->lock);
    m_link->bridge = nullptr;
}

bool post_to_bridge(const std::shared_ptr<BridgeLink> &link, std::function<void()> deliver)
{
    // Held until the call is queued, so the bridge cannot be destroyed between the null check and
    // invokeMethod; its destructor waits for this lock.
    QMutexLocker locker(&link->lock);
    QObject *bridge = link->bridge;
    if (!bridge)
        return false;
    // Queued on the bridge: Qt discards the event if the bridge dies before it runs.
    return QMetaObject::invokeMethod(
        bridge,
        [bridge, deliver = std::move(deliver)] {
            deliver();
            // One result per bridge; release it instead of keeping it until the parent dies.
            bridge->deleteLater();
        },
        Qt::QueuedConnection);
}

void call_guarded(const std::function<void()> &callback)
{
    try {
        callback();
    } catch (const UserError &error) {
        qWarning("background result handler failed: %s", qPrintable(error.text()));
    } catch (const std::exception &error) {
        qWarning("background result handler failed: %s", error.what());
    } catch (...) {
        qWarning("background result handler failed");
    }
}

QString exception_text(std::exception_ptr error)
{
    // An exception_ptr reveals its type only when rethrown. Anything outside the two handled types
    // gives a null string.
    try {
        std::rethrow_exception(error);
    } catch (const UserError &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString();
    }
}

void name_current_thread()
{
#ifdef Q_OS_LINUX
    pthread_setname_np(pthread_self(), "vandrel-bg");
#endif
}

} // namespace bg_detail
