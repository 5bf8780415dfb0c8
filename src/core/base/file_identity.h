#pragma once

#include <QString>

// The file system's name of a file: its device and its number there.
struct FileId {
    quint64 device = 0;
    quint64 file = 0;
};

// The identity of an existing file or folder, however its path is spelt; false when it does
// not exist or cannot be read.
bool existing_file_id(const QString &path, FileId *id);

// Whether two paths name the same existing file, however they are spelt: symbolic links,
// hard links, "./" and "..", and on Windows letter case and short names. Compares what the
// file system says (device and file number), not the text. False when either does not exist.
bool same_existing_file(const QString &a, const QString &b);
