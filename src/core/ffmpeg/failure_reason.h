#pragma once

#include <QString>

#include "core/ffmpeg/job_result.h"

// What the user reads when a job fails: a headline that names the real reason in Indonesian,
// and the raw text (FFmpeg's last lines, or the system's own error) kept for "Tampilkan Detail…".
struct FailureExplanation {
    QString headline;
    QString details;  // empty when the headline already says everything
    QString summary;  // shown under the headline (empty: nothing)
    // An FFmpeg failure whose lines name no reason recognised below: the headline is the general
    // one, and FFmpeg's own lines are the only clue.
    bool general = false;
};

// The general headline of an FFmpeg step that failed for a reason not recognised below.
inline const QString FFMPEG_FAILED_HEADLINE = QStringLiteral("Export gagal saat FFmpeg berjalan.");

// Turns a failed job's result into a headline and details (the result's message). The reasons
// recognised, in FFmpeg's last lines ("{path}: {reason}", "Error opening output {path}:
// {reason}") or in the system's reason for the output folder the reservation could not write:
// a read-only file system, a permission refused, a file name too long, a missing file or folder
// and a full disk ("Disk penuh: {folder}", the folder of the file FFmpeg was writing). A path
// is the output's when the line says "output" or it is the output path or its partial file; any
// other path is a source's. An FFmpeg failure without a known reason gets
// FFMPEG_FAILED_HEADLINE; every other failure's message is its own headline.
FailureExplanation explain_job_failure(const JobResult &result);

// The same for a conversion page (CBR, Kompres), which has no modes or encoder choice to advise
// on: a recognised reason is the headline; an FFmpeg failure without one gets the page's own
// `general_headline` ("Convert gagal.", "Proses compress gagal.") with the first 600 characters
// of the message under it; an empty message gives the general headline alone.
FailureExplanation explain_conversion_failure(const JobResult &result, const QString &general_headline);
