/*
 * Turns a path into a folder to fall back on, then tries the platform's way of selecting the file
 * in it. Folders and missing files skip that attempt, as there is nothing to select. Windows and
 * macOS count a started program as success, while the D-Bus route answers later and falls back
 * from its own handlers. The other failures end in opening the folder.
 */
#include "ui/widgets/reveal_file.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace {

void open_folder(const QString &folder, QWidget *parent)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        QMessageBox::warning(parent, QStringLiteral("Buka folder"),
                             QStringLiteral("Tidak bisa membuka folder: %1").arg(QDir::toNativeSeparators(folder)));
}

} // namespace

void reveal_in_file_manager(const QString &path, QWidget *parent)
{
    const QFileInfo info(path);
    // For a file, existing or not, this is the directory holding it: "/v/a.mp4" gives "/v".
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!QFileInfo(folder).isDir())
        return;
    if (info.isDir() || !info.exists()) {
        open_folder(folder, parent);
        return;
    }
#if defined(Q_OS_WIN)
    // Explorer reads its own command line and splits it at commas, so the path is always
    // quoted by hand, also without a blank ("C:\\Video\\a,b.mp4"); a name cannot hold a quote.
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer.exe"));
    // Native arguments reach the command line as written; the normal argument list would add
    // QProcess's own quoting.
    explorer.setNativeArguments(QStringLiteral("/select,\"%1\"").arg(QDir::toNativeSeparators(info.absoluteFilePath())));
    if (explorer.startDetached())
        return;
#elif defined(Q_OS_MACOS)
    if (QProcess::startDetached(QStringLiteral("open"), {QStringLiteral("-R"), info.absoluteFilePath()}))
        return;
#else
    // Without gdbus on the path or a session bus address, the code goes straight to opening the
    // folder.
    const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
    if (!gdbus.isEmpty() && qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        // A quote would end the GVariant string early.
        const QString uri = QString::fromUtf8(QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded())
                                .replace(QLatin1Char('\''), QStringLiteral("%27"));
        // The call runs asynchronously, so the window stays responsive while the file manager
        // answers. The process belongs to `parent` and is deleted with it.
        auto *call = new QProcess(parent);
        // Becomes null when the widget is destroyed, so a late handler does not give the warning a
        // dangling parent.
        QPointer<QWidget> owner(parent);
        // Without a file manager that answers the call, the folder opens the plain way.
        QObject::connect(call, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), call,
                         [call, folder, owner](int code, QProcess::ExitStatus status) {
                             call->deleteLater();
                             if (code != 0 || status != QProcess::NormalExit)
                                 open_folder(folder, owner);
                         });
        // A process that fails to start never emits finished, so the fallback is needed here too.
        // Other errors are left out because a crash also emits finished, and the folder would open
        // twice.
        QObject::connect(call, &QProcess::errorOccurred, call, [call, folder, owner](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            call->deleteLater();
            open_folder(folder, owner);
        });
        call->start(gdbus, {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("--object-path"),
                            QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("--method"),
                            QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                            QStringLiteral("['%1']").arg(uri), QString()});
        // Returns before the outcome is known; from here the two handlers are responsible for the
        // fallback.
        return;
    }
#endif
    open_folder(folder, parent);
}
