#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// File-chooser filters ("Video (*.mp4 *.mkv);;Semua (*.*)") applied to files that arrive another
// way, such as dropped from a file manager, so they are taken exactly as the chooser would.

// The name patterns of every entry of `filter`, in order: {"*.mp4", "*.mkv", "*.*"}.
QStringList file_filter_patterns(const QString &filter);

// Whether a file name passes the filter. Case-insensitive, as on the product's home system;
// "*" and "*.*" take every file, also one without an extension.
bool file_matches_filter(const QString &file_name, const QString &filter);

// The dropped URLs that are existing local files (not folders) passing the filter, as local
// paths in the order they came.
QStringList local_files_matching(const QList<QUrl> &urls, const QString &filter);
