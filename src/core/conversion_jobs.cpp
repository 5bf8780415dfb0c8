/*
 * Turns a source video and the user's choices into one ready FFmpeg command, with its output path
 * and log lines, without running anything. Both planners read the source size, settle the output
 * path, then hand both to a command builder. The path comes first because the command and the log
 * have to name the same file.
 */
#include "core/conversion_jobs.h"

#include <QDir>
#include <QFileInfo>

#include "core/cbr_engine.h"
#include "core/command_builder.h"
#include "core/compress_engine.h"
#include "core/user_error.h"

void validate_conversion_input(const QString &input_path)
{
    // A folder fails this test as well as a missing path, since isFile() is true only for a file
    // or a link to one.
    if (input_path.isEmpty() || !QFileInfo(input_path).isFile())
        throw UserError(QStringLiteral("File input tidak ditemukan."));
}

QString conversion_output_path(const QString &source, const QString &chosen, const QString &same_file_suffix)
{
    // Both paths are made absolute and cleaned before comparing, so "clips/../a.mp4" and "a.mp4"
    // count as the same file.
    const QString source_abs = QDir::cleanPath(QFileInfo(source).absoluteFilePath());
    const QString chosen_abs = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    // Writing onto the source would destroy it while FFmpeg still reads it; the Windows file
    // system ignores letter case, so the comparison does too.
    if (source_abs.compare(chosen_abs, Qt::CaseInsensitive) != 0)
        return chosen_abs;
    // completeBaseName() drops only the last extension: with "_out", "/v/my.clip.mov" becomes
    // "/v/my.clip_out.mp4".
    const QFileInfo info(chosen_abs);
    return info.dir().filePath(info.completeBaseName() + same_file_suffix + QStringLiteral(".mp4"));
}

std::pair<int, int> resolution_size(const QString &resolution)
{
    const auto size = parse_resolution(resolution);
    return size ? *size : std::pair<int, int>{0, 0};
}

CbrJob plan_cbr_job(const QString &ffmpeg_path, const VideoItem &source, const QString &chosen_output,
                    const QString &preset_key, int keyframe_sec, bool keep_audio)
{
    const auto [width, height] = resolution_size(source.resolution);
    QString key = preset_key.isEmpty() ? suggested_preset(width, height) : preset_key;
    // A preset that does not fit the size, even one the caller named, is replaced here without an
    // exception; the builder then gets the replacement key.
    if (!preset_available(key, width, height))
        key = DEFAULT_PRESET_KEY;

    CbrJob job;
    job.output_path = conversion_output_path(source.path, chosen_output, QStringLiteral("_out"));
    const auto [command, label] = build_cbr_command(ffmpeg_path, source.path, job.output_path, key, keyframe_sec,
                                                    keep_audio && source.has_audio);
    job.command = command;
    job.label = label;
    job.log_lines = QStringList{QStringLiteral("[CBR] ") + label, QStringLiteral("[CBR] Output: ") + job.output_path};
    return job;
}

CompressJob plan_compress_job(const QString &ffmpeg_path, const VideoItem &source, const QString &chosen_output,
                              const QString &profile_key, bool keep_resolution, const EncoderStatus &status)
{
    const auto [width, height] = resolution_size(source.resolution);
    CompressJob job;
    job.output_path = conversion_output_path(source.path, chosen_output, QStringLiteral("_compressed_v2"));
    const auto [command, encoder] = build_compress_command(ffmpeg_path, source.path, job.output_path, profile_key,
                                                           keep_resolution, width, height, status, true);
    job.command = command;
    job.encoder = encoder;
    // Built after the command because the builder decides the encoder. The three-argument arg()
    // fills all places in one pass, so a "%1" inside a value is not replaced again.
    job.log_lines = QStringList{QStringLiteral("[Compress] Encoder: %1 | Profile: %2 | Keep res: %3")
                         .arg(encoder, profile_key, keep_resolution ? QStringLiteral("True") : QStringLiteral("False")),
                     QStringLiteral("[Compress] Output: ") + job.output_path};
    return job;
}
