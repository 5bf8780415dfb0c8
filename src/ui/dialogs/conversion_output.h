#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "ui/dialogs/export_flow_dialogs.h"

class QWidget;

// How a one-file conversion page asks for its output.
struct ConversionOutputAsk {
    QString dialog_title;      // "CONVERT TO CBR — Output"
    QString hint;              // the line under the fields
    QString box_title;         // the warning's title: "CBR", "Kompres"
    QString same_file_suffix;  // added when the output would be the source itself
    QString dir;               // shown at first
    QString name;
};

// The output the user settled on.
struct ConversionOutput {
    QString path;
    bool replace_existing = false;  // the user chose "Timpa" for a file that has the name now
    bool queued = false;            // "Tambah ke Antrian" rather than MULAI
};

// The output dialog of a conversion page, asked again (with what was typed) for as long as the
// user answers "Batal" to the question about an existing file. `accepted` hears each folder and
// cleaned name the dialog was accepted with. Nothing when the dialog is cancelled, or when the
// folder or name cannot be read any more (said in a warning over `parent`).
std::optional<ConversionOutput> ask_conversion_output(QWidget *parent, const QString &source, ConversionOutputAsk ask,
                                                      const std::function<bool(OutputPathDialog &)> &run_dialog,
                                                      const ExistingOutputAsker &existing,
                                                      const std::function<void(const QString &folder, const QString &name)> &accepted);
