/*
 * Tests existence, type and readability in that order and words the first failure as a message.
 * The list form throws at the first bad path, so later paths stay unchecked.
 */
#include "core/base/input_files.h"

#include <QFile>
#include <QFileInfo>

#include "core/base/user_error.h"

std::optional<QString> input_file_problem(const QString &path, const QString &kind)
{
    const QFileInfo info(path);
    // A path ending in a slash has an empty file name, so the whole path is shown.
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    const auto text = [&](const char *what) { return QStringLiteral("%1 %2: %3").arg(kind, QLatin1String(what), name); };
    if (!info.exists())
        return text("tidak ditemukan");
    // The type is read before anything opens the file: opening a pipe waits for a writer.
    if (!info.isFile())
        return text("bukan file biasa");
    // Really opening the file is the readability test; it closes again when the QFile leaves
    // scope.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return text("tidak bisa dibaca");
    return std::nullopt;
}

void validate_input_files(const QStringList &paths, const QString &kind)
{
    for (const QString &path : paths) {
        if (const auto problem = input_file_problem(path, kind))
            throw UserError(*problem);
    }
}
