#pragma once

#include "core/media/ffprobe_utils.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a finished export must hold before it gets its final name. A step can exit 0 over a
// result that is not whole: a source deleted or replaced while a loop re-reads it ends the
// picture early or fills it with decode errors, and FFmpeg still reports success.
// One file whose sound makes the result's sound, with the length it plays for once.
struct SoundSource {
    QString path;
    double seconds = 0.0;
};

struct ExpectedResult {
    bool picture = false;          // a picture stream (cover images do not count)
    bool sound = false;            // a sound stream
    double picture_seconds = 0.0;  // its planned length; 0: only its presence is checked
    double sound_seconds = 0.0;
    // The files the result's sound is made of. Heard at a few places each and in the result, a
    // result far quieter than its sources fails however well its lengths match the plan: the
    // plan itself may rest on a wrong fact (a length a container guessed). Empty: not checked.
    QList<SoundSource> sound_sources;
};

// Places heard in each file by the level check, one second each.
inline constexpr int LEVEL_WINDOWS = 8;
// Sample rate of the level check's decoded windows (levels only, no sound quality needed).
inline constexpr int LEVEL_RATE = 8000;
// The arguments (after the program) that make ffmpeg write LEVEL_WINDOWS one-second windows of
// the result (planned `result_seconds` long) and then of every source, in that order, as mono
// 16-bit PCM at LEVEL_RATE on its standard output. A window past a file's end is silence.
QStringList level_check_arguments(const QString &result_path, double result_seconds,
                                  const QList<SoundSource> &sources);
// The user's text when the result is mostly silent where its sources are heard (fewer than half
// as many audible windows, the sources audible in at least a quarter of theirs), or nothing.
// `pcm` is what the arguments above made ffmpeg write.
std::optional<QString> level_problem(const QByteArray &pcm, const QList<SoundSource> &sources);

// The largest difference between a stream's length and its planned length: half a second, or
// 1 % of a long result.
double result_length_tolerance(double planned_seconds);

// The user's text for what the result lacks ("Hasil tidak lengkap: gambar berhenti di 00:23:52
// dari 01:00:00"), or nothing when it holds what was planned.
std::optional<QString> result_problem(const ExpectedResult &expected, const ResultStreams &found);

// One source file as it was when the job was planned: the same file (device and file number),
// the same size and the same modification time, or it has changed.
struct SourceStamp {
    QString path;
    bool exists = false;
    qint64 size = 0;
    qint64 modified_ms = 0;
    quint64 device = 0;
    quint64 file = 0;
};
SourceStamp source_stamp(const QString &path);
// Stamps of the distinct paths, in order.
QList<SourceStamp> source_stamps(const QStringList &paths);
// The user's text for the first source that is no longer the file that was stamped
// ("File sumber berubah saat export: klip.mp4"), or nothing.
std::optional<QString> changed_source_problem(const QList<SourceStamp> &stamps);
