/*
 * Turns what the user typed into the path of an output file, and tells which clips, tools or
 * folders an export cannot use. resolve_output_path is the main path: it takes a cleaned name from
 * output_file_name, checks the folder, then looks for a free name in it. The name functions share
 * _final_component and output_name_stem, so they agree on where folder, stem and extension part.
 * No state is kept between calls; input that must be refused is thrown as a UserError with the
 * text to show.
 */
#include "core/jobs/export_output.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

#include "core/base/filename_safe.h"
#include "core/media/media_models.h"
#include "core/base/user_error.h"

namespace {

const QString MP4_SUFFIX = QStringLiteral(".mp4");

// Last component of a typed name. On Windows both slashes separate folders and a leading "X:"
// drive prefix is not part of the file name; elsewhere a backslash is a character of the name
// itself, and splitting there lost everything before it ("a\ b.mp4" became " b.mp4").
QString _final_component(QString name)
{
#ifdef Q_OS_WIN
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        name = name.mid(2);
    const auto is_separator = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
#else
    const auto is_separator = [](QChar c) { return c == QLatin1Char('/'); };
#endif
    // Trailing separators go first, so "a/b/" gives "b" and not an empty name. One character is
    // left standing, so "/" alone gives an empty result, which callers have to handle.
    while (name.size() > 1 && is_separator(name.back()))
        name.chop(1);
    int sep = int(name.size()) - 1;
    while (sep >= 0 && !is_separator(name.at(sep)))
        --sep;
    return name.mid(sep + 1);
}

bool _ends_with_mp4(const QString &name)
{
    return name.endsWith(MP4_SUFFIX, Qt::CaseInsensitive);
}

} // namespace

QString with_mp4_suffix(const QString &name)
{
    // Appends and does not replace: "film.mkv" becomes "film.mkv.mp4", while "film.MP4" stays as
    // it is.
    return _ends_with_mp4(name) ? name : name + MP4_SUFFIX;
}

QString output_name_stem(const QString &name)
{
    const QString last = _final_component(name);
    // Dots at the start belong to the stem, as in a hidden file. ".mp4" has one leading dot and
    // its last dot at 0, so the whole name is the stem; "..a.b" has two and its last dot at 3,
    // which gives "..a".
    int leading_dots = 0;
    while (leading_dots < last.size() && last.at(leading_dots) == QLatin1Char('.'))
        ++leading_dots;
    const int dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot >= leading_dots && dot > 0)
        return last.left(dot);
    return last;
}

namespace {

// Why a clip cannot be joined, in the order the lines are told; None: it can.
enum class ClipProblem { None, Empty, NotMedia, NoPicture, NoLength };

ClipProblem _clip_problem(const VideoItem &item)
{
    // A "-" in either field stands for a picture that was not found.
    const bool no_picture = item.video_codec == QLatin1String("-") || item.resolution == QLatin1String("-");
    if (no_picture) {
        // Looked up on disk before the other cases, since an empty file has no sound or length
        // either and would be reported as not being media.
        const QFileInfo file(item.path);
        if (file.isFile() && file.size() == 0)
            return ClipProblem::Empty;
        // ffprobe found neither picture nor sound nor a length: not a media file it can read
        // (a text file named .mp4, a broken download).
        if (!item.has_audio && !(item.duration > 0))
            return ClipProblem::NotMedia;
        // Something playable is there, sound or a length, but no picture: an audio file ends here.
        return ClipProblem::NoPicture;
    }
    // Zero, negative and not-a-number durations all fail this comparison and count as no length.
    return item.duration > 0 ? ClipProblem::None : ClipProblem::NoLength;
}

} // namespace

void validate_video_sources(const QList<VideoItem> &videos)
{
    // Names are gathered over the whole list before anything is thrown, so one error tells all
    // problems. Two empty clips a and b and a clip c without length give two lines, "a, b" in the
    // first and c in the second. An empty list passes.
    QStringList empty;
    QStringList not_media;
    QStringList no_picture;
    QStringList no_length;
    for (const VideoItem &item : videos) {
        switch (_clip_problem(item)) {
        case ClipProblem::Empty: empty << item.name; break;
        case ClipProblem::NotMedia: not_media << item.name; break;
        case ClipProblem::NoPicture: no_picture << item.name; break;
        case ClipProblem::NoLength: no_length << item.name; break;
        case ClipProblem::None: break;
        }
    }
    const QString comma = QStringLiteral(", ");
    QStringList lines;
    if (!empty.isEmpty())
        lines << QStringLiteral("File kosong (0 byte): ") + empty.join(comma);
    if (!not_media.isEmpty())
        lines << QStringLiteral("Bukan file media yang bisa dibaca: ") + not_media.join(comma);
    if (!no_picture.isEmpty())
        lines << QStringLiteral("File tidak berisi gambar video: ") + no_picture.join(comma);
    if (!no_length.isEmpty())
        lines << QStringLiteral("Durasi tidak terbaca untuk: ") + no_length.join(comma);
    if (!lines.isEmpty())
        throw UserError(lines.join(QLatin1Char('\n')));
}

QList<VideoItem> usable_video_sources(const QList<VideoItem> &videos, QString *refused)
{
    QList<VideoItem> usable;
    QList<VideoItem> unusable;
    for (const VideoItem &item : videos)
        (_clip_problem(item) == ClipProblem::None ? usable : unusable) << item;
    QString lines;
    try {
        // Called for its text only: the exception carries the lines for the refused clips. With no
        // refused clip nothing is thrown and `lines` stays empty, which also clears an old text in
        // `refused`.
        validate_video_sources(unusable);
    } catch (const UserError &e) {
        lines = e.text();
    }
    // The caller may pass null when the text is not wanted.
    if (refused)
        *refused = lines;
    return usable;
}

QString output_name_taken_line(const QString &file_name)
{
    return QStringLiteral("Nama output sudah dipakai — disimpan sebagai: ") + file_name
           + QStringLiteral(" (file lama tidak ditimpa).");
}

QString only_mp4_text(const QString &subject, const QString &extension)
{
    // Both values go into a single arg() call, which fills the places in one pass, so a "%2"
    // inside `subject` is not taken for a placeholder.
    return QStringLiteral("%1 hanya bisa disimpan sebagai .mp4, bukan %2. Ganti ekstensi file output.")
        .arg(subject, extension);
}

QString missing_extension_line(const QString &file_name)
{
    return QStringLiteral("Nama file tanpa ekstensi — disimpan sebagai: %1.").arg(file_name);
}

void validate_output_name_line_breaks(const QString &name)
{
    // Looks at the name as given, so a line break at the very end counts too unless the caller
    // trimmed it first, as output_file_name does and asked_mp4_output_name does not.
    if (!name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\r')))
        return;
    QString shown = _final_component(name.trimmed());
    // Shown as a visible \n or \r, so the message stays on one line.
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    throw UserError(QStringLiteral("Nama file tidak boleh berisi baris baru: %1").arg(shown));
}

QString typed_output_extension(const QString &name)
{
    const QString last = _final_component(name.trimmed());
    // Whatever follows the stem: "film.mkv" has a stem of 4 characters, which leaves ".mkv".
    // ".mp4" is all stem and so has no extension, and the lone dot of "film." counts as none.
    const QString extension = last.mid(output_name_stem(last).size());
    return extension == QLatin1String(".") ? QString() : extension;
}

AskedOutputName asked_mp4_output_name(const QString &name, const QString &subject)
{
    validate_output_name_line_breaks(name);
    const QString typed = name.trimmed();
    const QString extension = typed_output_extension(typed);
    if (extension.compare(MP4_SUFFIX, Qt::CaseInsensitive) == 0)
        return {typed, false};
    // Another extension is refused and not swapped: "film.MKV" throws, with ".mkv" in the text.
    if (!extension.isEmpty())
        throw UserError(only_mp4_text(subject, extension.toLower()));
    QString corrected = typed;
    // "film." becomes "film.mp4" and not "film..mp4". Only one dot is taken, and folder parts in
    // the name are kept; the true returned below says that the extension was added.
    if (corrected.endsWith(QLatin1Char('.')))
        corrected.chop(1);
    return {corrected + MP4_SUFFIX, true};
}

QString join_modal_output_name(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Such a name goes back exactly as typed, with its outer spaces and folder parts; any other is
    // reduced to its stem, so "sub/clip.mkv" gives "clip.mp4".
    if (_ends_with_mp4(trimmed))
        return text;
    QString stem = output_name_stem(trimmed);
    if (trimmed.isEmpty() || stem.isEmpty())
        stem = DEFAULT_OUTPUT_STEM;
    return stem + MP4_SUFFIX;
}

void validate_export_tools(const QString &ffmpeg_path, const QString &ffprobe_path)
{
    if (ffmpeg_path.isEmpty() || ffprobe_path.isEmpty() || !QFileInfo(ffmpeg_path).isFile()
        || !QFileInfo(ffprobe_path).isFile())
        throw UserError(QStringLiteral(
#ifdef Q_OS_WIN
            "ffmpeg.exe / ffprobe.exe belum tersedia."
#else
            "ffmpeg / ffprobe belum tersedia."
#endif
            ));
}

void validate_output_name_not_empty(const QString &output_name)
{
    if (output_name.trimmed().isEmpty())
        throw UserError(QStringLiteral("Nama output tidak boleh kosong."));
}

void validate_output_folder(const QString &output_dir)
{
    // A missing folder is refused, not created.
    const QString folder = output_dir.trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw UserError(QStringLiteral("Folder output tidak valid."));
}

OutputFileName output_file_name(const QString &output_name, const std::optional<QString> &forced_extension)
{
    QString name = output_name.trimmed();
    if (name.isEmpty())
        throw UserError(QStringLiteral("Nama file output tidak boleh kosong."));
    validate_output_name_line_breaks(name);
    // Folder parts typed into the name are dropped: the output always lands in the chosen folder.
    QString stem = output_name_stem(name);
    if (stem.isEmpty())
        stem = DEFAULT_OUTPUT_STEM;
    // The forced extension is glued straight to the stem, so it must bring its own dot, and it
    // wins over a typed .mp4: "film.mp4" with ".mkv" gives "film.mkv". Without one, "film.MP4"
    // keeps its capitals and "film.mkv" becomes "film.mp4".
    if (forced_extension)
        name = stem + *forced_extension;
    else if (!_ends_with_mp4(name))
        name = stem + MP4_SUFFIX;
    else
        name = _final_component(name);
    OutputFileName result;
    result.name = sanitize_windows_filename(name);
    // The line is set only when the clean-up changed something, and resolve_output_path takes its
    // presence as the sign to update the name shown.
    if (result.name != name)
        result.cleaned_line = QStringLiteral("Nama file disesuaikan (Windows melarang karakter seperti | : * ? \" < >).");
    return result;
}

ResolvedOutputPath resolve_output_path(const QString &output_name, const QString &output_dir,
                                       const std::optional<QString> &forced_extension)
{
    // The name's own errors come first, then the folder's, as the user reads the form.
    const OutputFileName file = output_file_name(output_name, forced_extension);
    validate_output_folder(output_dir);
    const QString folder = output_dir.trimmed();

    ResolvedOutputPath result;
    if (file.cleaned_line) {
        result.output_name_update = file.name;
        result.log_lines << *file.cleaned_line;
    }
    const QString path = QDir(folder).filePath(file.name);
    const QString unique = unique_output_path(path);
    // If film.mp4 exists and film_2.mp4 is free, the path ends in film_2.mp4 while requested_path
    // keeps film.mp4. The new name replaces an update left by the clean-up, but both log lines
    // stay.
    if (unique != path) {
        const QString file_name = QFileInfo(unique).fileName();
        result.output_name_update = file_name;
        result.log_lines << output_name_taken_line(file_name);
    }
    result.path = unique;
    result.requested_path = path;
    return result;
}

TypedOutputLocation split_typed_output_name(const QString &name, const QString &folder)
{
    const QString typed = name.trimmed();
    // The later of the two slashes ends the folder part, so in "a/b\film.mp4" it is "a/b\".
    const int cut = std::max(typed.lastIndexOf(QLatin1Char('/')), typed.lastIndexOf(QLatin1Char('\\')));
    // "C:hasil.mp4" names a drive's current folder: too obscure to guess, so it is a folder part too.
#ifdef Q_OS_WIN
    const bool drive_only = cut < 0 && typed.size() >= 2 && typed.at(1) == QLatin1Char(':') && typed.at(0).isLetter();
#else
    // Elsewhere a colon is one more character that the name's clean-up replaces.
    const bool drive_only = false;
#endif
    if (cut < 0 && !drive_only)
        return {folder.trimmed(), typed};
    // The slash stays with the folder part, so "/film.mp4" gives the root "/" and not an empty
    // folder.
    const QString folder_part = drive_only ? typed.left(2) : typed.left(cut + 1);
    const QString file_part = drive_only ? typed.mid(2) : typed.mid(cut + 1);
    // Windows rules everywhere: "\\" separates folders as "/" does.
    const QString spelt = QString(folder_part).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An absolute folder part replaces the chosen folder and a relative one is looked up inside
    // it: "sub\film.mp4" with folder "/out" gives "/out/sub", which must already exist.
    const QString target = QDir::cleanPath(QDir::isAbsolutePath(spelt) ? spelt : QDir(folder.trimmed()).filePath(spelt));
    if (!QFileInfo(target).isDir())
        throw UserError(QStringLiteral("Folder di nama file tidak ditemukan: %1").arg(QDir::toNativeSeparators(target)));
    return {QDir::toNativeSeparators(target), file_part.trimmed()};
}

QString output_location_text(const QString &output_path)
{
    const QFileInfo info(output_path);
    // Filled in one pass, so a file name that contains "%2" is shown as it is.
    return QStringLiteral("Nama file: %1\nFolder: %2")
        .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()));
}
