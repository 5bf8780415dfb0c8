#include "ui/widgets/app_theme.h"

#include <QResource>

// Q_INIT_RESOURCE declares the registration function at the point of use, so it must be
// called from a function in the global namespace.
static void register_app_theme_resources()
{
    Q_INIT_RESOURCE(app_theme);
}

namespace {

// The constants below are built during static initialisation: before main() and in no set
// order with the resource file's own registration, and the linker leaves that file out of
// a program linking the static library unless something names it. Registering here first
// settles both; registering twice is harmless.
QString read_sheet(const char *name)
{
    register_app_theme_resources();
    const QString path = QStringLiteral(":/styles/") + QLatin1String(name);
    const QResource resource(path);
    // Only a broken build gets here; an unstyled window would hide it.
    if (!resource.isValid())
        qFatal("Style sheet %s is missing from the compiled-in resources", qPrintable(path));
    return QString::fromUtf8(resource.uncompressedData());
}

} // namespace

const QString APPLICATION_STYLESHEET = read_sheet("application.qss");

const QString COMPACT_UI_STYLESHEET = read_sheet("compact.qss");

const QString FIXED_FRAME_UI_STYLESHEET = read_sheet("fixed_frame.qss");

QString joined_application_stylesheet()
{
    return APPLICATION_STYLESHEET + COMPACT_UI_STYLESHEET + FIXED_FRAME_UI_STYLESHEET;
}
