#pragma once

#include <QString>

// Makes one user-typed file name acceptable to the Windows file system (FFmpeg cannot create
// an output whose name holds a character Windows forbids). The forbidden characters are
// replaced on every system, because the results travel to Windows machines; only the folder
// syntax is the platform's own: outside Windows a backslash is kept as part of the name.
// Every input gives a name.
QString sanitize_windows_filename(const QString &filename);

// `path` itself when nothing exists there; otherwise the first free "stem_N.ext" (N = 2..9999)
// in the same folder; when all are taken, "stem_<process id>.ext" unchecked. A name whose
// partial file (partial_output_path) exists is taken too: another export is writing it.
// Only tests for existence: it reserves nothing (reserve_output_path in output_reservation does).
QString unique_output_path(const QString &path);

// Where an export writes before its result is complete: "stem.part.ext" beside the final name.
// The extension stays last, so FFmpeg picks the same container as for the final name. When that
// name would pass the file system's 255 (bytes, or UTF-16 units on Windows), the stem is cut and
// "~" and eight hex digits of the whole path's digest go before ".part": "stem…~1a2b3c4d.part.ext".
QString partial_output_path(const QString &path);

// Whether the final component of `path` is short enough for a folder entry: at most 255 bytes
// (UTF-16 units on Windows).
bool file_name_fits(const QString &path);

// The candidates unique_output_path tries, in order: `path`, "stem_2.ext" … "stem_9999.ext".
QString numbered_output_path(const QString &path, int n);
