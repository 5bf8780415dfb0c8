#pragma once

#include <QString>

// What the user reads when a job fails: a headline that names the real reason in Indonesian,
// and the raw text (FFmpeg's last lines, or the system's own error) kept for "Tampilkan Detail…".
struct FailureExplanation {
    QString headline;
    QString details;  // empty when the headline already says everything
    QString summary;  // shown under the headline (empty: nothing)
};

// The general headline of an FFmpeg step that failed for a reason not recognised below.
inline const QString FFMPEG_FAILED_HEADLINE = QStringLiteral("Export gagal saat FFmpeg berjalan.");

// Turns a job's failure message into a headline and details. The reasons recognised, in
// FFmpeg's tail ("{path}: {reason}", "Error opening output {path}: {reason}") or in the output
// reservation's own message ("Tidak bisa menulis di folder output: {folder} ({reason})"):
// a read-only file system, a permission refused, a file name too long, a missing file or folder
// and a full disk ("Disk penuh: {folder}", the folder of the file FFmpeg was writing). A path
// is the output's when the line says "output" or it is `output_path` or
// that name's partial file; any other path is a source's. An FFmpeg failure without a known
// reason gets FFMPEG_FAILED_HEADLINE; any other message is its own headline.
FailureExplanation explain_job_failure(const QString &message, const QString &output_path = QString());

// The same for a conversion page (CBR, Kompres), which has no modes or encoder choice to advise
// on: a recognised reason is the headline; an FFmpeg failure without one gets the page's own
// `general_headline` ("Convert gagal.", "Proses compress gagal.") with the first 600 characters
// of the message under it; an empty message gives the general headline alone.
FailureExplanation explain_conversion_failure(const QString &message, const QString &output_path,
                                              const QString &general_headline);
