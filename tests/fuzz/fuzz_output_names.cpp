// A typed output name through sanitize_windows_filename, then unique_output_path in a real folder.

#include "core/base/filename_safe.h"
#include "fuzz_check.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

bool names_a_device(const QString &name)
{
    // Windows reads the part before the first dot, trailing blanks ignored, as a device name.
    QString head = name.section(QLatin1Char('.'), 0, 0);
    while (head.endsWith(QLatin1Char(' ')))
        head.chop(1);
    head = head.toUpper();
    static const QStringList devices = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                        QStringLiteral("NUL")};
    if (devices.contains(head))
        return true;
    if (head.size() == 4 && (head.startsWith(QLatin1String("COM")) || head.startsWith(QLatin1String("LPT"))))
        return QStringLiteral("123456789\u00B9\u00B2\u00B3").contains(head.at(3));
    return false;
}

void check_sanitized(const QString &name)
{
    FUZZ_REQUIRE(!name.isEmpty(), "empty name");
    // A backslash separates folders on Windows only; elsewhere it is a character of the name.
#ifdef Q_OS_WIN
    const QString forbidden = QStringLiteral("<>:\"/\\|?*");
#else
    const QString forbidden = QStringLiteral("<>:\"/|?*");
#endif
    for (const QChar c : name)
        FUZZ_REQUIRE(c.unicode() >= 32 && !forbidden.contains(c), "forbidden character in " + name);
    // Windows drops a stem's trailing blanks and dots; the extension (from the last dot that is
    // not leading) is the caller's and is kept as typed, save its forbidden characters.
    int first_non_dot = 0;
    while (first_non_dot < name.size() && name.at(first_non_dot) == QLatin1Char('.'))
        ++first_non_dot;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 && dot >= first_non_dot ? name.left(dot) : name;
    FUZZ_REQUIRE(!stem.isEmpty() && !stem.endsWith(QLatin1Char('.')) && !stem.endsWith(QLatin1Char(' ')),
                 "stem empty or with a trailing dot or blank in \"" + name + "\"");
    FUZZ_REQUIRE(!names_a_device(name), "device name " + name);
}

bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString typed = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QString name = sanitize_windows_filename(typed);
    check_sanitized(name);
    FUZZ_REQUIRE(sanitize_windows_filename(name) == name, "not stable: \"" + name + "\"");

    static QTemporaryDir folder;
    FUZZ_REQUIRE(folder.isValid(), "no temporary folder");
    const QString path = folder.filePath(name);
    FUZZ_REQUIRE(unique_output_path(path) == path, "a free name was changed");

    // Taken by a file, then also by another export's partial file: each time a free name in
    // the same folder, and never the taken one.
    if (touch(path)) {
        const QString second = unique_output_path(path);
        FUZZ_REQUIRE(second != path && !QFile::exists(second), "taken name given again");
        FUZZ_REQUIRE(QFileInfo(second).absolutePath() == QFileInfo(path).absolutePath(), "left the folder");
        if (touch(partial_output_path(second))) {
            const QString third = unique_output_path(path);
            FUZZ_REQUIRE(third != path && third != second && !QFile::exists(third),
                         "a name with a partial file given");
        }
    }
    for (const QString &left : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(folder.filePath(left));
    return 0;
}
