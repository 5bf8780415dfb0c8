#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "core/media/encoder_status.h"
#include "core/jobs/export_plan.h"
#include "core/ffmpeg/ffmpeg_job.h"
#include "core/media/media_models.h"
#include "core/jobs/result_check.h"

// The one-command jobs of the CBR and compression pages, as plain values so the window
// and the command-line tool make the same decisions.

// Throws UserError("File input tidak ditemukan.") for an empty path, and input_file_problem's
// text ("File input tidak ditemukan: a.mp4", "File input bukan file biasa: folder", …) when the
// file cannot be read.
void validate_conversion_input(const QString &input_path);
// The probed source: a picture stream and a readable length (validate_video_sources).
void validate_conversion_source(const VideoItem &source);

// Output path for a conversion: `chosen`, unless it is the source itself, however spelt (a
// symbolic or hard link, "./", "..", letter case as on the Windows file system); then
// "{stem}{same_file_suffix}.mp4" in the same folder, stem being the chosen name without its
// extension.
QString conversion_output_path(const QString &source, const QString &chosen, const QString &same_file_suffix);

// Default output name of a CBR conversion: "{stem}_CBR_{preset_key}_{yyyyMMdd_HHmmss}.mp4", the
// stem being the source's name made safe for Windows and cut to 50 characters, every run of
// characters other than letters, digits, "_", ".", "-" and space turned into one "_", and
// ".", "_" and spaces stripped from its ends ("video" when nothing is left). Empty without a
// source. `now` is local time: the stamp keeps successive conversions of one source apart.
QString cbr_suggested_output_name(const QString &source_path, const QString &preset_key, const QDateTime &now);

// Width and height of a "WxH" resolution text; 0 and 0 when it cannot be read.
std::pair<int, int> resolution_size(const QString &resolution);

// A conversion: one step writing the result (its target the source's length), its one source,
// the source's picture and its sound when kept at their lengths as what the result must hold;
// the notices tell a preset the source is too small for, or a new name. Its export
// (export_plan_for) needs no list; its job folder records the partial output, so a killed
// conversion's partial file is removed at a later start.
struct ConversionJob : PlannedExport {
    ConversionJob() { output_policy = OutputPolicy::ReplaceExisting; }
};

struct CbrJob : ConversionJob {
    QString label;          // the preset's log label; log_lines: "[CBR] {label}", "[CBR] Output: {path}"
};

// Text of the 1080 preset on a source below 1080p.
inline const QString CBR_PRESET_DISABLED_TEXT = QStringLiteral("Sumber di bawah 1080p — preset ini dinonaktifkan");

// `preset_key` empty: the preset suggested for the source's size; a preset larger than the
// source allows falls back to the default with a notice. `keep_audio` counts only when the
// source has sound. An output that is the source itself becomes conversion_output_path's name,
// with a notice "File output sama dengan file input — disimpan sebagai: {name} (file input tidak
// ditimpa)."; a line break in the name is refused (UserError). With KeepExisting an existing
// output name is not replaced: the plan takes the first free numbered name (with its log line
// and notice); with ReplaceExisting the file is replaced once the result is complete.
CbrJob plan_cbr_job(const QString &ffmpeg_path, const VideoItem &source, const QString &chosen_output,
                    const QString &preset_key, int keyframe_sec, bool keep_audio,
                    OutputPolicy policy = OutputPolicy::ReplaceExisting);

struct CompressJob : ConversionJob {
    QString encoder;  // log_lines: "[Compress] Encoder: … | Profile: … | Keep res: …", "[Compress] Output: …"
};

// Output naming as in plan_cbr_job.
CompressJob plan_compress_job(const QString &ffmpeg_path, const VideoItem &source, const QString &chosen_output,
                              const QString &profile_key, bool keep_resolution, const EncoderStatus &status,
                              OutputPolicy policy = OutputPolicy::ReplaceExisting);
