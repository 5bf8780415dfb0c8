#pragma once

#include <QString>
#include <QStringList>

#include "core/encoder_status.h"
#include "core/ffmpeg_job.h"
#include "core/media_models.h"

// The one-command jobs of the CBR and compression pages, as plain values so the window
// and the command-line tool make the same decisions.

// Throws UserError("File input tidak ditemukan.") when `input_path` is not an existing file.
void validate_conversion_input(const QString &input_path);

// Output path for a conversion: `chosen`, unless it names the source itself (letter case
// ignored, as on the Windows file system); then "{stem}{same_file_suffix}.mp4" in the same
// folder, stem being the chosen name without its extension.
QString conversion_output_path(const QString &source, const QString &chosen, const QString &same_file_suffix);

// Width and height of a "WxH" resolution text; 0 and 0 when it cannot be read.
std::pair<int, int> resolution_size(const QString &resolution);

struct CbrJob {
    FFmpegCommand command;
    QString output_path;
    QString label;          // the preset's log label
    QStringList log_lines;  // "[CBR] {label}", "[CBR] Output: {path}"
};

// `preset_key` empty: the preset suggested for the source's size. Throws UserError when the
// chosen preset is larger than the source allows. `keep_audio` counts only when the source has sound.
CbrJob plan_cbr_job(const QString &ffmpeg_path, const VideoItem &source, const QString &chosen_output,
                    const QString &preset_key, int keyframe_sec, bool keep_audio);

struct CompressJob {
    FFmpegCommand command;
    QString output_path;
    QString encoder;
    QStringList log_lines;  // "[Compress] Encoder: … | Profile: … | Keep res: …", "[Compress] Output: …"
};

CompressJob plan_compress_job(const QString &ffmpeg_path, const VideoItem &source, const QString &chosen_output,
                              const QString &profile_key, bool keep_resolution, const EncoderStatus &status);
