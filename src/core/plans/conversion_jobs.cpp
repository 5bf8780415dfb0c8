/*
 * Plans the single-command conversions of the CBR and compression pages as plain job values;
 * nothing here starts FFmpeg. Both planners take the same path: the chosen output name is cleaned
 * and moved off the source, the output policy is applied, and only then is the command built,
 * because it contains the final path. Log lines and notices are gathered in lists passed by
 * pointer through the naming helpers, so every change of name reaches the job. The job also
 * carries what the finished file must hold, derived from the probed source.
 */
#include "core/plans/conversion_jobs.h"

#include <QDir>
#include <QFileInfo>
#include <QVector>

#include "core/plans/cbr_engine.h"
#include "core/plans/command_builder.h"
#include "core/plans/compress_engine.h"
#include "core/jobs/export_output.h"
#include "core/base/file_identity.h"
#include "core/base/filename_safe.h"
#include "core/base/input_files.h"
#include "core/base/user_error.h"

void validate_conversion_input(const QString &input_path)
{
    // An empty path has no file name to report, so it gets its own text before the general file
    // check.
    if (input_path.isEmpty())
        throw UserError(QStringLiteral("File input tidak ditemukan."));
    validate_input_files({input_path}, QStringLiteral("File input"));
}

QString conversion_output_path(const QString &source, const QString &chosen, const QString &same_file_suffix)
{
    // cleanPath works on the text alone: "a/./b/../x.mp4" becomes "a/x.mp4". It also works for an
    // output that does not exist yet, but it does not resolve links, which is why
    // same_existing_file is asked as well.
    const QString source_abs = QDir::cleanPath(QFileInfo(source).absoluteFilePath());
    const QString chosen_abs = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    // Writing onto the source would destroy it while FFmpeg still reads it. The Windows file
    // system ignores letter case, so the text comparison does too; a link or another spelling
    // of the same file is caught by asking the file system.
    if (source_abs.compare(chosen_abs, Qt::CaseInsensitive) != 0 && !same_existing_file(source_abs, chosen_abs))
        return chosen_abs;
    const QFileInfo info(chosen_abs);
    // completeBaseName drops only the last extension, so "a.b.mp4" with "_out" gives
    // "a.b_out.mp4". Whether that name is already taken is left to output_for_policy.
    return info.dir().filePath(info.completeBaseName() + same_file_suffix + QStringLiteral(".mp4"));
}

namespace {

// The source is never written over, whatever the policy: another name is taken, and said.
QString output_beside_source(const QString &source, const QString &chosen, const QString &same_file_suffix,
                             QStringList *log_lines, QList<JobNotice> *notices)
{
    // Checked on the name as typed, before cleaning can alter it.
    validate_output_name_line_breaks(chosen);
    // Named as every export is (what Windows forbids replaced, ".mp4" for a name without it);
    // whether an existing file is kept is the job's policy, decided after.
    const QFileInfo typed(chosen);
    const OutputFileName named = output_file_name(typed.fileName());
    // Only the file name is replaced; the typed folder is kept, made absolute against the working
    // directory when it is relative.
    const QString cleaned = QDir::cleanPath(QDir(typed.absolutePath()).filePath(named.name));
    if (named.cleaned_line) {
        *log_lines << *named.cleaned_line;
        // Put in front, so it comes before a preset notice that plan_cbr_job has already added.
        notices->prepend(JobNotice{NoticeKind::SettingChanged, *named.cleaned_line});
    }
    const QString path = conversion_output_path(source, cleaned, same_file_suffix);
    // The cleaned path is already absolute and normalised, so conversion_output_path hands it back
    // unchanged unless it had to avoid the source. A difference therefore means a rename.
    if (path != cleaned) {
        const QString line = QStringLiteral("File output sama dengan file input — disimpan sebagai: %1 "
                                            "(file input tidak ditimpa).")
                                 .arg(QFileInfo(path).fileName());
        *log_lines << line;
        *notices << JobNotice{NoticeKind::OutputRenamed, line};
    }
    return path;
}

// KeepExisting: the first free name, said in the log and as a notice when it changed.
QString output_for_policy(const QString &path, OutputPolicy policy, QStringList *log_lines, QList<JobNotice> *notices)
{
    if (policy == OutputPolicy::ReplaceExisting)
        return path;
    const QString unique = unique_output_path(path);
    if (unique != path) {
        const QString line = output_name_taken_line(QFileInfo(unique).fileName());
        *log_lines << line;
        *notices << JobNotice{NoticeKind::OutputRenamed, line};
    }
    return unique;
}

// The converted result holds the source's picture, and its sound when kept, each as long as
// it is in the source (a picture shorter than the sound stays shorter).
ExpectedResult expected_conversion(const VideoItem &source, bool keeps_sound)
{
    ExpectedResult expected;
    expected.picture = true;
    // Falls back to the whole file's length when the picture's own length is not known.
    expected.picture_seconds = source.picture_duration > 0.0 ? source.picture_duration : source.duration;
    expected.sound = keeps_sound && source.has_audio;
    // Unlike the picture's length, this one has no fallback: an unknown sound length stays as
    // probed. Only the sound source entry below falls back to the file's length.
    expected.sound_seconds = expected.sound ? source.sound_duration : 0.0;
    if (expected.sound)
        expected.sound_sources << SoundSource{source.path, source.sound_duration > 0.0 ? source.sound_duration : source.duration};
    return expected;
}

} // namespace

void validate_conversion_source(const VideoItem &source)
{
    validate_video_sources({source});
}

std::pair<int, int> resolution_size(const QString &resolution)
{
    const auto size = parse_resolution(resolution);
    // Callers get 0 and 0 for an unreadable text rather than an error, so planning goes on with an
    // unknown size.
    return size ? *size : std::pair<int, int>{0, 0};
}

QString cbr_suggested_output_name(const QString &source_path, const QString &preset_key, const QDateTime &now)
{
    if (source_path.isEmpty())
        return QString();
    // Dots that open the name (".mov") do not start an extension: such a name is all stem.
    const QString file_name = QFileInfo(source_path).fileName();
    // For ".mov" this ends at 1 while the last dot is at 0, so the whole name is the stem; for
    // "clip.final.mov" the last dot is at 10 and the stem is "clip.final".
    int first_non_dot = 0;
    while (first_non_dot < file_name.size() && file_name.at(first_non_dot) == QLatin1Char('.'))
        ++first_non_dot;
    const int dot = file_name.lastIndexOf(QLatin1Char('.'));
    const QString source_stem = dot > first_non_dot ? file_name.left(dot) : file_name;
    // Counted in code points, so a name is never cut inside a surrogate pair.
    QVector<uint> points = sanitize_windows_filename(source_stem).toUcs4();
    // The cut comes before the replacing and stripping below, so the final stem can be shorter
    // than 50 but never longer.
    if (points.size() > 50)
        points.resize(50);

    QString stem;
    bool in_run = false;
    for (const uint cp : qAsConst(points)) {
        const bool keep = QChar::isLetterOrNumber(cp) || cp == '_' || cp == '.' || cp == '-' || cp == ' ';
        if (keep) {
            stem += QString::fromUcs4(&cp, 1);
        } else if (!in_run) {
            stem += QLatin1Char('_');
        }
        // Only replaced characters form a run. "a##b" gives "a_b", but an underscore already in
        // the name is kept and ends the run, so "a_#b" gives "a__b".
        in_run = !keep;
    }
    const auto strip = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char(' '); };
    // Stripping comes after the replacement so that underscores it put at the ends go too:
    // "#clip#" becomes "_clip_" and then "clip".
    int begin = 0;
    int end = stem.size();
    while (begin < end && strip(stem.at(begin)))
        ++begin;
    while (end > begin && strip(stem.at(end - 1)))
        --end;
    stem = stem.mid(begin, end - begin);
    // Reached, for example, by "###", which shrinks to "_" and is then stripped to nothing.
    if (stem.isEmpty())
        stem = QStringLiteral("video");
    return stem + QStringLiteral("_CBR_") + preset_key + QLatin1Char('_')
           + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".mp4");
}

CbrJob plan_cbr_job(const QString &ffmpeg_path, const VideoItem &source, const QString &chosen_output,
                    const QString &preset_key, int keyframe_sec, bool keep_audio, OutputPolicy policy)
{
    const auto [width, height] = resolution_size(source.resolution);
    CbrJob job;
    job.output_policy = policy;
    QString key = preset_key.isEmpty() ? suggested_preset(width, height) : preset_key;
    // The suggested preset passes through this check as well as one the user picked.
    if (!preset_available(key, width, height)) {
        key = DEFAULT_PRESET_KEY;
        job.notices << JobNotice{NoticeKind::SettingChanged, CBR_PRESET_DISABLED_TEXT};
    }

    QStringList name_lines;
    // Kept apart from output_path: this is the name before the policy, so the two differ when
    // KeepExisting picks a free name.
    job.requested_output_path =
        output_beside_source(source.path, chosen_output, QStringLiteral("_out"), &name_lines, &job.notices);
    job.output_path = output_for_policy(job.requested_output_path, policy, &name_lines, &job.notices);
    // Must follow the naming steps, since the output path is part of the command. Sound is
    // requested only when the source has some.
    const auto [command, label] = build_cbr_command(ffmpeg_path, source.path, job.output_path, key, keyframe_sec,
                                                    keep_audio && source.has_audio, source.chosen_sound_track);
    // With the sound dropped altogether, a notice about left-out tracks would have no meaning.
    if (keep_audio) {
        const QString tracks = tracks_left_out_notice(source);
        if (!tracks.isEmpty())
            job.notices << JobNotice{NoticeKind::TracksLeftOut, tracks};
    }
    job.steps = steps_for_commands({command});
    job.label = label;
    job.source_paths = QStringList{source.path};
    job.target_duration = source.duration;
    job.expected = expected_conversion(source, keep_audio);
    // Naming lines go first, so the log explains a changed name before it shows the output path.
    job.log_lines = name_lines
                    + QStringList{QStringLiteral("[CBR] ") + label, QStringLiteral("[CBR] Output: ") + job.output_path};
    return job;
}

CompressJob plan_compress_job(const QString &ffmpeg_path, const VideoItem &source, const QString &chosen_output,
                              const QString &profile_key, bool keep_resolution, const EncoderStatus &status,
                              OutputPolicy policy)
{
    const auto [width, height] = resolution_size(source.resolution);
    CompressJob job;
    job.output_policy = policy;
    QStringList name_lines;
    job.requested_output_path = output_beside_source(source.path, chosen_output, QStringLiteral("_compressed_v2"),
                                                     &name_lines, &job.notices);
    job.output_path = output_for_policy(job.requested_output_path, policy, &name_lines, &job.notices);
    // The hardware encoder is always allowed here; the status decides whether one is used, and the
    // returned name tells which encoder was taken.
    const auto [command, encoder] = build_compress_command(ffmpeg_path, source.path, job.output_path, profile_key,
                                                           keep_resolution, width, height, status, true,
                                                           source.chosen_sound_track);
    const QString tracks = tracks_left_out_notice(source);
    if (!tracks.isEmpty())
        job.notices << JobNotice{NoticeKind::TracksLeftOut, tracks};
    job.steps = steps_for_commands({command});
    job.encoder = encoder;
    job.source_paths = QStringList{source.path};
    job.target_duration = source.duration;
    // Compression has no option to drop the sound, so it is expected whenever the source has it.
    job.expected = expected_conversion(source, true);
    // The three values are filled in by one arg call, so a "%" sequence inside one is not replaced
    // by another. The profile key is logged as passed, even when build_compress_command treats it
    // as "recommended".
    job.log_lines = QStringList{QStringLiteral("[Compress] Encoder: %1 | Profile: %2 | Keep res: %3")
                         .arg(encoder, profile_key, keep_resolution ? QStringLiteral("True") : QStringLiteral("False")),
                     QStringLiteral("[Compress] Output: ") + job.output_path};
    job.log_lines = name_lines + job.log_lines;
    return job;
}
