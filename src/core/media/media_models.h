#pragma once

#include <QString>
#include <QStringList>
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
    QString audio_codec = QStringLiteral("-");   // the used sound track's codec; "-" without sound
    double picture_duration = 0.0;  // the picture stream's own length; 0: unknown
    double sound_duration = 0.0;    // the first sound stream's own length; 0: unknown
    // Where the sound starts against the picture, in seconds (positive: the sound starts later,
    // as cameras that start recording sound late write it). 0 when unknown.
    double sound_offset = 0.0;
    // The sound tracks beyond the one used, and which one is used: a file with several
    // languages gives its track marked default, else its first.
    int sound_tracks = 0;
    int chosen_sound_track = 0;          // index among the sound tracks (0: the first)
    QStringList sound_track_names;       // "1: eng (aac)", one per sound track
    int subtitle_tracks = 0;
    bool duration_measured = false;      // the container only guessed the length; it was measured
    // What joining clips by stream copy needs to be the same in all of them, one text per trait
    // in the order of COPY_TRAIT_NAMES; empty when the file was not read.
    QStringList copy_traits;
};

// One replacement audio track of the join.
struct AudioItem {
    QString path;
    QString name;
    double duration = 0.0;
    QString audio_codec = QStringLiteral("-");
    bool duration_measured = false;      // the container only guessed the length; it was measured
    // The encoder's priming its decoded sound starts with, in seconds, where the file does not
    // declare it (a raw AAC's, an MP3's without its header). `duration` leaves it out, and the
    // end padding too: both would be a gap wherever the track meets the next one.
    double sound_lead = 0.0;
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
    // Where the sound starts against the picture, in seconds (positive: later). 0 when unknown.
    double sound_offset = 0.0;
    // For a sound-only file: `duration` is what its decoder gives, priming and padding gone.
    bool duration_measured = false;
    // An encoder's near-silence at the start of the sound and (sound-only files) at its end,
    // which its decoder keeps because the file does not declare it; a loop cuts both.
    double sound_lead = 0.0;
    double sound_tail = 0.0;
};
