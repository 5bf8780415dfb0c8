#pragma once

#include <QFileInfo>
#include <QString>

#include "core/media/media_models.h"

// Records as probing would fill them, for tests that need no real file.
namespace test_records {

inline VideoItem video(const QString &path, double duration, const QString &resolution = QStringLiteral("1280x720"),
                       bool has_audio = true)
{
    VideoItem v;
    v.path = path;
    v.name = QFileInfo(path).fileName();
    v.duration = duration;
    v.resolution = resolution;
    v.video_codec = QStringLiteral("h264");
    v.has_audio = has_audio;
    v.audio_codec = has_audio ? QStringLiteral("aac") : QStringLiteral("-");
    return v;
}

inline AudioItem audio(const QString &path, double duration)
{
    AudioItem a;
    a.path = path;
    a.name = QFileInfo(path).fileName();
    a.duration = duration;
    return a;
}

// A music file ffprobe found sound in (an unreadable one has the codec "-").
inline BacksoundItem backsound(const QString &path, const QString &audio_codec = QStringLiteral("mp3"))
{
    BacksoundItem b;
    b.path = path;
    b.name = QFileInfo(path).fileName();
    b.audio_codec = audio_codec;
    return b;
}

} // namespace test_records
