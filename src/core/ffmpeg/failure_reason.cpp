#include "core/ffmpeg/failure_reason.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "core/base/filename_safe.h"

namespace {

enum class Reason { None, ReadOnly, Denied, TooLong, Missing, DiskFull };

struct KnownReason {
    Reason reason;
    QLatin1String text;  // as strerror spells it on Linux, and as FFmpeg's own error strings do on Windows
};

const KnownReason KNOWN_REASONS[] = {
    {Reason::ReadOnly, QLatin1String("Read-only file system")},
    {Reason::Denied, QLatin1String("Permission denied")},
    {Reason::TooLong, QLatin1String("File name too long")},
    {Reason::DiskFull, QLatin1String("No space left on device")},
    {Reason::Missing, QLatin1String("No such file or directory")},
};

constexpr int SHOWN_NAME_MAX = 70;

// A name of several hundred characters would push the buttons off the screen.
QString shown(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (native.size() <= SHOWN_NAME_MAX)
        return native;
    return native.left(SHOWN_NAME_MAX / 2) + QStringLiteral("\u2026") + native.right(SHOWN_NAME_MAX / 2 - 1);
}

QString folder_of(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// "[out#0/mp4 @ 0x55] Error opening output /a/b.mp4" -> "/a/b.mp4"; "/a/b.mp4" stays.
QString path_before_reason(QString head)
{
    static const QRegularExpression tag(QStringLiteral("^\\[[^\\]]*\\]\\s*"));
    head.remove(tag);
    // A full disk is reported while writing: "Error writing trailer of {path}: …",
    // "Error closing file {path}: …".
    static const QRegularExpression opening(
        QStringLiteral("^(?:(?:Error opening|Could not open|Failed to open) (?:input|output)(?: files?)?"
                       "|Error closing file|Error writing (?:trailer|header) of):?\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    head.remove(opening);
    return head.trimmed();
}

Reason known_reason(const QString &text)
{
    for (const KnownReason &known : KNOWN_REASONS) {
        if (text.contains(known.text, Qt::CaseInsensitive))
            return known.reason;
    }
    return Reason::None;
}

} // namespace

FailureExplanation explain_job_failure(const JobResult &result)
{
    const QString &message = result.message;
    const QString &output_path = result.output_path;
    Reason reason = Reason::None;
    QString path;
    bool is_output = false;
    if (result.failure == FailureKind::OutputReservation) {
        reason = result.folder.isEmpty() ? Reason::None : known_reason(result.system_reason);
        if (reason == Reason::None)
            return {message, QString(), QString()};
        // The partial file the reservation could not create lies in that folder.
        path = QDir(result.folder).filePath(QFileInfo(output_path).fileName());
        is_output = true;
    } else if (result.failure == FailureKind::FFmpegExit) {
        QString reason_line;
        const QStringList lines = result.ffmpeg_tail.split(QLatin1Char('\n'));
        // FFmpeg's last word is closest to the cause: search from the end.
        for (auto it = lines.crbegin(); it != lines.crend() && reason == Reason::None; ++it) {
            reason = known_reason(*it);
            if (reason != Reason::None)
                reason_line = it->trimmed();
        }
        if (reason == Reason::None)
            return {FFMPEG_FAILED_HEADLINE, message, QString(), true};
        const int colon = reason_line.lastIndexOf(QStringLiteral(": "));
        path = colon < 0 ? QString() : path_before_reason(reason_line.left(colon));
        // "av_interleaved_write_frame(): No space left on device" names a function, not a file.
        if (!path.contains(QLatin1Char('/')) && !path.contains(QLatin1Char('\\')))
            path.clear();
        const bool says_output = reason_line.contains(QLatin1String("output"), Qt::CaseInsensitive);
        const bool says_input = reason_line.contains(QLatin1String("input"), Qt::CaseInsensitive);
        // Newer FFmpeg names the file on a line of its own: "Error opening input file /a.mp4."
        if (path.isEmpty()) {
            static const QRegularExpression named(
                QStringLiteral("Error opening (input|output) file (.+?)\\.?$"));
            for (const QString &line : lines) {
                const auto match = named.match(line.trimmed());
                if (match.hasMatch() && (!says_output || match.captured(1) == QLatin1String("output"))
                    && (!says_input || match.captured(1) == QLatin1String("input"))) {
                    path = match.captured(2);
                    break;
                }
            }
        }
        // The concat demuxer blames its list file; the clip it could not open is named a line earlier.
        if (!says_output) {
            static const QRegularExpression concat(QStringLiteral("Impossible to open '(.+)'"));
            for (const QString &line : lines) {
                const auto match = concat.match(line);
                if (match.hasMatch()) {
                    path = match.captured(1);
                    break;
                }
            }
        }
        const QString normal = QDir::cleanPath(QDir::fromNativeSeparators(path));
        const QString partial = result.partial_path.isEmpty() && !output_path.isEmpty()
                                    ? partial_output_path(output_path)
                                    : result.partial_path;
        is_output = says_output
                    || (!says_input && !output_path.isEmpty()
                        && (normal == QDir::cleanPath(output_path)
                            || (!partial.isEmpty() && normal == QDir::cleanPath(partial))));
        if (is_output && !output_path.isEmpty())
            path = output_path;
    } else {
        // The part that failed has said it in the user's words already.
        return {message, QString(), QString()};
    }

    const QString details = message;
    const QString folder = path.isEmpty() ? (output_path.isEmpty() ? QString() : folder_of(output_path)) : folder_of(path);
    const auto with = [](const QString &text, const QString &subject) {
        return subject.isEmpty() ? text + QLatin1Char('.') : text + QStringLiteral(": ") + shown(subject);
    };
    QString headline;
    switch (reason) {
    case Reason::ReadOnly:
        headline = with(QStringLiteral("Folder hanya-baca, file tidak bisa ditulis"), is_output ? folder : path);
        break;
    case Reason::Denied:
        headline = is_output ? with(QStringLiteral("Tidak ada izin menulis di folder output"), folder)
                             : with(QStringLiteral("File sumber tidak bisa dibaca (izin ditolak)"), path);
        break;
    case Reason::TooLong:
        headline = QStringLiteral("Nama file terlalu panjang untuk sistem file. Pakai nama yang lebih pendek.");
        break;
    case Reason::Missing:
        headline = is_output ? with(QStringLiteral("Folder output tidak ditemukan"), folder)
                             : with(QStringLiteral("File sumber tidak ditemukan (dihapus atau dipindah?)"), path);
        break;
    case Reason::DiskFull:
        // The folder of the file FFmpeg could not finish (the output's, or the temporary
        // folder's for an intermediate step), else the output's.
        headline = with(QStringLiteral("Disk penuh"), folder);
        break;
    case Reason::None:
        break;
    }
    return {headline, details, QString()};
}

FailureExplanation explain_conversion_failure(const JobResult &result, const QString &general_headline)
{
    if (result.message.trimmed().isEmpty())
        return {general_headline, QString(), QString()};
    FailureExplanation failure = explain_job_failure(result);
    if (failure.general) {
        failure.headline = general_headline;
        failure.summary = result.message.left(600);
    }
    return failure;
}
