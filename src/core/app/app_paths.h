#pragma once

#include <QString>

// Where a program in a given folder keeps its resources, temporary files and first output.
// Three layouts: a portable folder (Windows, a source build) holds everything beside the
// executable; a frozen build keeps its resources in `_internal`; an installed program
// (`PREFIX/bin` with `PREFIX/share/vandrel`) keeps them in its data folder and never writes
// beside itself, even as root, where /usr/bin would accept the files.
struct AppLayout {
    QString exe_dir;       // the executable's folder, resolved
    QString resource_root; // read-only files (`assets/`)
    bool installed = false;
    bool exe_dir_writable = false;

    // Temporary files in the user's cache folder, output first offered in the Videos folder.
    bool uses_user_folders() const { return installed || !exe_dir_writable; }
};

// The layout of an executable in `exe_dir` (tests use made-up folders).
AppLayout app_layout_for(const QString &exe_dir);

// The layout of the running executable.
AppLayout app_layout();

// Read-only root of the application: `_internal` beside the executable when it exists, the
// installed data folder, else the executable's folder.
QString resource_root();

// The executable's folder: temporary files and the first output folder of a portable build.
QString writable_root();

// Whether writable_root() can really be written.
bool writable_root_is_writable();

// Parent of `app/temp`: the executable's folder, or the user's cache folder for an installed
// or read-only program.
QString temp_base_root_for(const AppLayout &layout);
QString temp_base_root();

// Full path of the temporary folder `app/temp` (not created here).
QString app_temp_dir();

// Folder the export output starts in: the executable's folder, or for an installed or
// read-only program the user's Videos folder (else home).
QString default_output_dir_for(const AppLayout &layout);
QString default_output_dir();
