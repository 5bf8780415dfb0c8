// The yardstick of bench/startup.sh: an empty QMainWindow of the window's size, started with
// the same process-wide settings as the application (no GL integration on X11, high-DPI
// attributes, Fusion). Prints the milliseconds from process start to the window's first
// exposure, as `vandrel` does with VANDREL_QUIT_AFTER_SHOW=1, and leaves.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

double ms_since_process_start()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    timespec now{};
    if (fields.size() <= 19 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    const double start_ms = fields.at(19).toDouble() * 1000.0 / double(sysconf(_SC_CLK_TCK));
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - start_ms;
}

class ExposeHook : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWindow *>(watched);
        if (event->type() == QEvent::Expose && window && window->isExposed()) {
            // Posted: the exposure is handled (the window painted) before the clock stops.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
            window->removeEventFilter(this);
        }
        return false;
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User) {
            std::printf("startup_ms=%.1f\n", ms_since_process_start());
            std::fflush(stdout);
            std::_Exit(0);
        }
        return QObject::event(event);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QMainWindow window;
    window.resize(920, 560);
    window.winId();  // the QWindow exists before show, so its first exposure is seen
    ExposeHook hook;
    window.windowHandle()->installEventFilter(&hook);
    window.show();
    return app.exec();
}
