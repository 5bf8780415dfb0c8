#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What keeps a file the user named from being used at all, said before anything probes it, so
// a missing file is not reported as a file without a picture or of unknown length:
// "{kind} tidak ditemukan: {name}", "{kind} bukan file biasa: {name}" (a folder; a pipe or a
// device, which ffprobe and FFmpeg would wait on for ever), "{kind} tidak bisa dibaca: {name}".
// `kind` is how the export names its files ("File video", "File input"); `name` is the file's
// own name. Nothing when the file can be read.
std::optional<QString> input_file_problem(const QString &path, const QString &kind);

// input_file_problem for every path, in order; throws UserError with the first problem.
void validate_input_files(const QStringList &paths, const QString &kind);
