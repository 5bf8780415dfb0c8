#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Output-name handling and tool checks shared by the join and loop exports.

// Name used when the user's text gives no usable stem.
inline const QString DEFAULT_OUTPUT_STEM = QStringLiteral("hasil_vandrel");

// Final component of a typed name (on Windows "/" and "\" separate folders and a leading "X:"
// drive prefix is dropped; elsewhere only "/" separates), without its last extension.
// Leading dots do not start an extension. May be empty.
QString output_name_stem(const QString &name);

// The name or path as it is when it ends with ".mp4" in any case, else with ".mp4" appended:
// what every video export writes, whatever was typed.
QString with_mp4_suffix(const QString &name);

// "{subject} hanya bisa disimpan sebagai .mp4, bukan {extension}. Ganti ekstensi file output.":
// an export that writes MP4 asked for another format ("Loop video", "Hasil gabung", …).
QString only_mp4_text(const QString &subject, const QString &extension);

// "Nama file tanpa ekstensi — disimpan sebagai: {file_name}.": the format was chosen for a
// name typed without one.
QString missing_extension_line(const QString &file_name);

// Throws UserError("Nama file tidak boleh berisi baris baru: {name}") when the typed name holds
// a line break (shown as "\n" or "\r", so the message stays one line). Such a name is refused,
// not cleaned: whatever it became would not be the name the user wrote.
void validate_output_name_line_breaks(const QString &name);

// The extension rule of an output name typed with its format (the command line's -o), for the
// exports that write MP4 (join, CBR, compression; a video loop says the same): a name ending in
// ".mp4" in any case stays; a name without an extension (or ending in a dot) gets ".mp4", which
// the user is told (missing_extension_line, with the name the export then asks for); any other
// extension is refused, only_mp4_text with `subject`. Folder parts of the name are kept.
// Throws UserError, also for a line break.
struct AskedOutputName {
    QString name;
    bool extension_added = false;
};
AskedOutputName asked_mp4_output_name(const QString &name, const QString &subject);

// The extension as typed in the final component of `name` ("x.WebM" gives ".WebM"; "x" and
// ".hidden" give ""), a trailing dot counting as none.
QString typed_output_extension(const QString &name);

// Name the join export modal shows when it opens: the trimmed text, or its stem
// (else "hasil_vandrel") followed by ".mp4" when it does not end with ".mp4" in any case.
QString join_modal_output_name(const QString &text);

// Where a typed output name puts the file. A name with folder parts ("/data/out/hasil.mp4",
// "C:\\out\\hasil.mp4", "sub/hasil.mp4") is taken as folder and name: an absolute folder as
// typed, a relative one inside `folder`. A name without folder parts leaves `folder` as it is.
// Throws UserError("Folder di nama file tidak ditemukan: {folder}") when the typed folder does
// not exist, so the name is never half taken.
struct TypedOutputLocation {
    QString folder;
    QString name;
};
TypedOutputLocation split_typed_output_name(const QString &name, const QString &folder);

// "Nama file: {name}" and "Folder: {folder}" (native separators) on two lines: where a result went.
QString output_location_text(const QString &output_path);

// Check 1 of every export: both tool files exist.
// Throws UserError("ffmpeg.exe / ffprobe.exe belum tersedia."), the tools named as the platform
// names them ("ffmpeg / ffprobe belum tersedia." outside Windows).
void validate_export_tools(const QString &ffmpeg_path, const QString &ffprobe_path);

// Check 4: throws UserError("Nama output tidak boleh kosong.") for an empty (trimmed) name.
void validate_output_name_not_empty(const QString &output_name);

// Check 6: throws UserError("Folder output tidak valid.") unless the trimmed text names an existing folder.
void validate_output_folder(const QString &output_dir);

struct ResolvedOutputPath {
    QString path;                              // final output path: corrected and free
    QString requested_path;                    // the corrected path before it was made free
    std::optional<QString> output_name_update; // new text for the output name field, when it changed
    QStringList log_lines;                     // the "Nama file disesuaikan …" / "Nama output sudah dipakai …" lines
};

// Refuses clips that cannot give a picture of a known length, before any FFmpeg runs, naming
// every such file, one line per reason: "File kosong (0 byte): a.mp4", "Bukan file media yang
// bisa dibaca: b.mp4" (ffprobe read nothing from it), "File tidak berisi gambar video: c.m4a"
// (sound only), "Durasi tidak terbaca untuk: d.png" (a still image, a broken file).
struct VideoItem;
void validate_video_sources(const QList<VideoItem> &videos);

// The clips of `videos` that validate_video_sources accepts, in their order. The others are
// named in `refused` with validate_video_sources' words, a line for each kind that occurs
// (empty when every clip is usable): a list refuses them when they are added, not at Export.
QList<VideoItem> usable_video_sources(const QList<VideoItem> &videos, QString *refused);

// "Nama output sudah dipakai — disimpan sebagai: {file_name} (file lama tidak ditimpa)."
QString output_name_taken_line(const QString &file_name);

// The file name an export writes for a typed name: the one naming rule of the join, the loop,
// CBR and compression, in the window, the queue and the command line. Folder parts of the name
// are dropped; `forced_extension` (with its point) replaces the name's extension (the loop's);
// without it the name is given ".mp4" unless it ends with ".mp4" in any case; characters that
// Windows forbids are replaced, which `cleaned_line` then says ("Nama file disesuaikan …").
// Reads nothing. Throws UserError("Nama file output tidak boleh kosong.") or the line-break
// error of validate_output_name_line_breaks.
struct OutputFileName {
    QString name;
    std::optional<QString> cleaned_line;
};
OutputFileName output_file_name(const QString &output_name,
                                const std::optional<QString> &forced_extension = std::nullopt);

// Final output path of a join or a loop: output_file_name in `output_dir`, never an existing
// file (the first free numbered name instead). Reads the file system only (existence tests).
// Throws UserError("Nama file output tidak boleh kosong."), UserError("Folder output tidak valid.")
// or the line-break error of validate_output_name_line_breaks.
ResolvedOutputPath resolve_output_path(const QString &output_name, const QString &output_dir,
                                       const std::optional<QString> &forced_extension = std::nullopt);
