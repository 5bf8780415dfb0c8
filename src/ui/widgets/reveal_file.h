#pragma once

#include <QString>

class QWidget;

// Shows `path` in the system's file manager with the file selected where the platform allows it
// (Explorer's /select, Finder's -R, the freedesktop FileManager1 call through gdbus when a session
// bus is there); else opens the file's folder. When nothing can be opened, the warning "Buka
// folder" names the folder: "Tidak bisa membuka folder: {folder}". A path that is a folder is
// opened as such; a folder that no longer exists opens nothing, without a word.
void reveal_in_file_manager(const QString &path, QWidget *parent);
