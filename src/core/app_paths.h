#pragma once

#include <QString>

// Read-only root of the installed application: `_internal` beside the
// executable when it exists, else the executable's folder.
QString resource_root();

// The executable's folder: temporary files and the first output folder live here.
QString writable_root();

// Whether writable_root() can really be written (false for an installed build under /usr).
bool writable_root_is_writable();

// Parent of `app/temp`: writable_root(), or the user's application-data folder
// when the executable's folder cannot be written.
QString temp_base_root();

// Full path of the temporary folder `app/temp` (not created here).
QString app_temp_dir();

// Folder the export output starts in: writable_root(), or the user's Videos
// folder (else home) when the executable's folder cannot be written.
QString default_output_dir();
