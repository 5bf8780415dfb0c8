#pragma once

#include <QString>
#include <QtGlobal>

// The four item lists of the window: the join's clips, replacement tracks and background music,
// and the loop's files.
enum class ListKind { Video, Audio, Backsound, Loop };

// One clip of the join list. "-" marks an unknown text value.
struct VideoItem {
    QString path;
    QString name;
    double duration = 0.0;
    QString resolution = QStringLiteral("-");
    QString video_codec = QStringLiteral("-");
    bool has_audio = false;
    double picture_duration = 0.0;  // the picture stream's own length; 0: unknown
    double sound_duration = 0.0;    // the first sound stream's own length; 0: unknown
};

// One replacement audio track of the join.
struct AudioItem {
    QString path;
    QString name;
    double duration = 0.0;
    QString audio_codec = QStringLiteral("-");
};

// One background-music file; its own type so it cannot be mixed up with AudioItem.
struct BacksoundItem {
    QString path;
    QString name;
    double duration = 0.0;
    QString audio_codec = QStringLiteral("-");
};

// One file of the loop list, video or audio-only.
struct LoopMediaItem {
    QString path;
    QString name;
    double duration = 0.0;
    bool is_audio_only = false;
    int width = 0;
    int height = 0;
    QString video_codec = QStringLiteral("-");
    QString audio_codec = QStringLiteral("-");
    // The picture's own length, exactly as its stream counts it: picture_ticks units of
    // picture_time_base_num / picture_time_base_den seconds; 0 ticks when unknown or without a
    // picture. The container's `duration` may be longer (a longer sound, Opus priming), and a
    // loop of the clip must repeat the picture's length, not the container's.
    qint64 picture_ticks = 0;
    int picture_time_base_num = 0;
    int picture_time_base_den = 0;
};
