#include "core/base/filename_safe.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QVector>

namespace {

const QString DEFAULT_NAME = QStringLiteral("hasil_vandrel.mp4");
const QString DEFAULT_STEM = QStringLiteral("hasil_vandrel");

struct NameParts {
    QString folder;     // everything before the final component, unchanged
    QString stem;
    QString extension;  // from the last dot on, or empty
};

bool _is_forbidden_char(QChar c)
{
    // Outside Windows a backslash is an ordinary character of a name ("back\slash.mp4"): it is
    // kept, as the file system keeps it. The characters Windows forbids inside a name are
    // replaced everywhere, because results travel to Windows machines.
#ifdef Q_OS_WIN
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
#else
    static const QString forbidden = QStringLiteral("<>:\"/|?*");
#endif
    return c.unicode() < 32 || forbidden.contains(c);
}

// Only the final component counts: a drive prefix ("C:") and every folder are dropped. The
// drive and the backslash are folder syntax on Windows only.
NameParts _split_name(const QString &text)
{
    int start = 0;
#ifdef Q_OS_WIN
    if (text.size() >= 2 && text.at(1) == QLatin1Char(':'))
        start = 2;
    const int last_sep = qMax(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
#else
    const int last_sep = text.lastIndexOf(QLatin1Char('/'));
#endif
    if (last_sep + 1 > start)
        start = last_sep + 1;

    NameParts parts;
    parts.folder = text.left(start);
    const QString name = text.mid(start);

    // Dots at the very beginning ("..." or ".mp4") do not start an extension.
    int first_non_dot = 0;
    while (first_non_dot < name.size() && name.at(first_non_dot) == QLatin1Char('.'))
        ++first_non_dot;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= first_non_dot && dot > 0) {
        parts.stem = name.left(dot);
        parts.extension = name.mid(dot);
    } else {
        parts.stem = name;
    }
    return parts;
}

QString _replace_forbidden(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (_is_forbidden_char(c))
            c = QLatin1Char('_');
    }
    return out;
}

bool _is_reserved_device_name(const QString &upper)
{
    static const QStringList plain = {QStringLiteral("AUX"), QStringLiteral("CON"),
                                      QStringLiteral("NUL"), QStringLiteral("PRN")};
    if (plain.contains(upper))
        return true;
    if (upper.size() == 4 && (upper.startsWith(QLatin1String("COM")) || upper.startsWith(QLatin1String("LPT")))) {
        const QChar digit = upper.at(3);
        // Windows also reads the superscripts ¹ ² ³ as the digits of a port ("COM¹" is COM1).
        return (digit >= QLatin1Char('1') && digit <= QLatin1Char('9')) || digit == QChar(0x00B9)
            || digit == QChar(0x00B2) || digit == QChar(0x00B3);
    }
    return false;
}

// Windows maps a name to a device when the part before its FIRST dot (trailing blanks
// ignored) is a device name: "NUL.take2.mp4" would send the whole export to NUL.
bool _stem_names_a_device(const QString &stem)
{
    QString head = stem.section(QLatin1Char('.'), 0, 0);
    while (head.endsWith(QLatin1Char(' ')))
        head.chop(1);
    return _is_reserved_device_name(head.toUpper());
}

} // namespace

QString sanitize_windows_filename(const QString &filename)
{
    if (filename.trimmed().isEmpty())
        return DEFAULT_NAME;

    const NameParts parts = _split_name(filename);
    QString stem = parts.stem.isEmpty() ? DEFAULT_STEM : parts.stem;

    stem = _replace_forbidden(stem);
    // Windows silently drops trailing blanks and dots, so the file would get another name.
    while (!stem.isEmpty() && (stem.endsWith(QLatin1Char(' ')) || stem.endsWith(QLatin1Char('.'))))
        stem.chop(1);
    if (stem.isEmpty())
        stem = DEFAULT_STEM;

    if (_stem_names_a_device(stem))
        stem.prepend(QLatin1Char('_'));

    // The extension keeps its characters, except those Windows forbids: a ":" there
    // ("clip.mp4:x") would write the export into a hidden NTFS stream of "clip.mp4".
    return stem + _replace_forbidden(parts.extension);
}

static bool _something_exists(const QString &path)
{
    const QFileInfo info(path);
    // A dangling symbolic link still occupies the name.
    return info.exists() || info.isSymLink();
}

// The longest name one folder entry may have: 255 bytes on Linux and macOS file systems,
// 255 UTF-16 units on Windows.
constexpr int NAME_MAX_UNITS = 255;

static int _name_units(const QString &name)
{
#ifdef Q_OS_WIN
    return int(name.size());
#else
    return int(QFile::encodeName(name).size());
#endif
}

bool file_name_fits(const QString &path)
{
    const NameParts parts = _split_name(path);
    return _name_units(parts.stem + parts.extension) <= NAME_MAX_UNITS;
}

QString partial_output_path(const QString &path)
{
    const NameParts parts = _split_name(path);
    const QString mark = QStringLiteral(".part") + parts.extension;
    if (_name_units(parts.stem + mark) <= NAME_MAX_UNITS)
        return parts.folder + parts.stem + mark;
    // A final name close to the limit is legal, but its partial name would not be, and the
    // export would fail before FFmpeg writes anything. The stem is cut instead; a short digest
    // of the whole name keeps apart the partial files of two long names that begin alike.
    const QString tag = QLatin1Char('~')
                        + QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1)
                                                  .toHex()
                                                  .left(8))
                        + mark;
    // Cut by whole code points, so no character is split.
    QVector<uint> points = parts.stem.toUcs4();
    QString stem = parts.stem;
    while (!points.isEmpty() && _name_units(stem + tag) > NAME_MAX_UNITS) {
        points.removeLast();
        stem = QString::fromUcs4(points.constData(), points.size());
    }
    return parts.folder + stem + tag;
}

QString numbered_output_path(const QString &path, int n)
{
    if (n <= 1)
        return path;
    const NameParts parts = _split_name(path);
    return parts.folder + parts.stem + QLatin1Char('_') + QString::number(n) + parts.extension;
}

static bool _name_taken(const QString &path)
{
    return _something_exists(path) || _something_exists(partial_output_path(path));
}

QString unique_output_path(const QString &path)
{
    if (!_name_taken(path))
        return path;

    for (int n = 2; n <= 9999; ++n) {
        const QString candidate = numbered_output_path(path, n);
        if (!_name_taken(candidate))
            return candidate;
    }
    const NameParts parts = _split_name(path);
    return parts.folder + parts.stem + QLatin1Char('_')
        + QString::number(QCoreApplication::applicationPid()) + parts.extension;
}
