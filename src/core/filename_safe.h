#pragma once

#include <QString>

// Makes one user-typed file name acceptable to the Windows file system (FFmpeg cannot create
// an output whose name holds a character Windows forbids). The Windows rules apply on every
// system, because the results travel to Windows machines. Every input gives a name.
QString sanitize_windows_filename(const QString &filename);

// `path` itself when nothing exists there; otherwise the first free "stem_N.ext" (N = 2..9999)
// in the same folder; when all are taken, "stem_<process id>.ext" unchecked.
// Only tests for existence: it reserves nothing.
QString unique_output_path(const QString &path);
