#include "core/app/app_paths.h"
#include "core/app/app_version.h"
#include "ui/widgets/app_theme.h"
#include "ui/window/main_window.h"
#include "ui/widgets/qt_texts_id.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_LINUX
#include <ctime>
#include <unistd.h>
#endif

namespace {

// Started as early as static initialisation allows; the fallback clock of the benchmark hook.
QElapsedTimer &_static_clock()
{
    static QElapsedTimer clock;
    return clock;
}
const bool _clock_started = (_static_clock().start(), true);

// Milliseconds since the kernel started this process (includes loading the Qt libraries).
double _ms_since_process_start()
{
#ifdef Q_OS_LINUX
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // Field 22 (starttime, clock ticks since boot); the command name may hold blanks,
        // so count fields after its closing parenthesis.
        const int close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        timespec now{};
        if (fields.size() > 19 && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
            const double ticks = fields.at(19).toDouble();
            const double start_ms = ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
            const double now_ms = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
            return now_ms - start_ms;
        }
    }
#endif
    return double(_static_clock().nsecsElapsed()) / 1e6;
}

qint64 _peak_rss_kb()
{
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
#endif
    return -1;
}

// Hidden hooks for the start-up benchmark and the screenshot script; nothing else sets them.
class FirstShowHook : public QObject {
public:
    explicit FirstShowHook(QWidget *window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The start-up time ends when the window is on screen: its first exposure has been
        // handled, which paints it. The event posted here is delivered after that, and ahead of
        // the work the window queues for after its first paint, which is not start-up.
        if (m_quit_at_expose && watched == m_window->windowHandle() && event->type() == QEvent::Expose
            && m_window->windowHandle()->isExposed()) {
            m_quit_at_expose = false;
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        if (watched != m_window || event->type() != QEvent::Show || m_done)
            return false;
        m_done = true;
        if (qEnvironmentVariable("VANDREL_QUIT_AFTER_SHOW") == QLatin1String("1") && m_window->windowHandle()) {
            m_quit_at_expose = true;
            m_window->windowHandle()->installEventFilter(this);
            return false;
        }
        const QString shot = qEnvironmentVariable("VANDREL_SCREENSHOT");
        if (!shot.isEmpty()) {
            QWidget *window = m_window;
            QTimer::singleShot(1000, window, [window, shot] {
                const bool saved = window->grab().save(shot, "PNG");
                std::fflush(nullptr);
                std::_Exit(saved ? 0 : 1);
            });
        }
        return false;
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            _print_and_quit();
        return QObject::event(event);
    }

private:
    static void _print_and_quit()
    {
        std::printf("startup_ms=%.1f\nvmhwm_kb=%lld\n", _ms_since_process_start(),
                    static_cast<long long>(_peak_rss_kb()));
        std::fflush(stdout);
        // Leave at once: the measurement ends here, and the first-show background work
        // must not add its teardown to it.
        std::_Exit(0);
    }

    QWidget *m_window;
    bool m_done = false;
    bool m_quit_at_expose = false;
};

QFont _application_font()
{
    // The first of these families that is installed, else the system's match for the last.
    // Named as a list rather than looked up: reading the font database at start-up costs more
    // than the rest of the application's set-up.
    QFont font(QStringLiteral("Segoe UI"), 9);
    font.setFamilies({QStringLiteral("Segoe UI Variable Text"), QStringLiteral("Segoe UI Variable"),
                      QStringLiteral("Segoe UI")});
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferQuality));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before the application object exists: it needs no display, as in a terminal
    // without one or a package's check.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", version_line(QStringLiteral("vandrel")).toUtf8().constData());
        return 0;
    }
#ifdef Q_OS_WIN
    // The previews' Qt Multimedia back end; a value the user set is kept.
    if (!qEnvironmentVariableIsSet("QT_MULTIMEDIA_PREFERRED_PLUGINS"))
        qputenv("QT_MULTIMEDIA_PREFERRED_PLUGINS", "windowsmediafoundation");
#endif
#ifdef Q_OS_LINUX
    // No widget here draws with OpenGL (the video preview's frames go through GStreamer's X
    // sinks or Qt's raster painter), yet the xcb back end loads the whole GL stack at start:
    // some 50 MB of the first show's peak. A value the user set is kept.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
#endif
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    // Qt reads the rounding policy while it creates the application object, so it is set
    // before: fractional display scales (125 %, 150 %) stay unrounded.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    QApplication app(argc, argv);
    // One name for the user folders of the window and of vandrel-cli (~/.cache/vandrel), and
    // the desktop entry that Wayland compositors match the window to.
    QApplication::setApplicationName(QStringLiteral("vandrel"));
    QGuiApplication::setDesktopFileName(QStringLiteral(VANDREL_DESKTOP_ID));
    QApplication::setStyle(QStringLiteral("Fusion"));
    install_indonesian_qt_texts();
    QApplication::setFont(_application_font());
    // The sheet is applied once the window is built: each widget is then styled once, instead
    // of again every time a built page is placed into its tab or scroll area.
    MainWindow window;
    app.setStyleSheet(joined_application_stylesheet());
    new FirstShowHook(&window);
    window.show();
    // Files dropped on the launcher or given on the command line (Qt's own options removed).
    window.open_files(QApplication::arguments().mid(1));
    return app.exec();
}
