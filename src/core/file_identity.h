#pragma once

#include <QString>

// Whether two paths name the same existing file, however they are spelt: symbolic links,
// hard links, "./" and "..", and on Windows letter case and short names. Compares what the
// file system says (device and file number), not the text. False when either does not exist.
bool same_existing_file(const QString &a, const QString &b);
