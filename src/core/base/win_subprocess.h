#pragma once

class QProcess;

// Extra process-creation settings for children that run the FFmpeg tools.
// On Windows: CREATE_NO_WINDOW so the console tools open no console; elsewhere nothing.
struct ProcessOptions {
    unsigned long creation_flags = 0;
};

// For blocking runs that wait for the child and collect its output.
ProcessOptions no_window_run_options();
// For children whose output is read while they run, or that are left running.
ProcessOptions no_window_popen_options();

// Adds the settings to a QProcess before start().
void apply_process_options(QProcess &process, const ProcessOptions &options);
