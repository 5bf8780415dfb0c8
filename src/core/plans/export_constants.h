#pragma once

#include <QString>

// What every export's sound is made as, and how the steps of a plan weigh against each other,
// in one place for all the planners.

// The bit rate of every export's AAC sound.
inline const QString SOUND_AAC_BITRATE = QStringLiteral("192k");

// Sound laid on a picture's timeline (clips on the canvas, a loop's cycle, a sound block): at
// 48 kHz a frame of 24, 25 or 30 per second lasts a whole number of samples.
inline constexpr int PICTURE_SOUND_RATE = 48000;
// Replacement tracks and background music are brought to this rate before they are joined or
// mixed.
inline constexpr int MIX_SOUND_RATE = 44100;

// Rough speeds of a step (output seconds per second of work), which weigh the steps of a job in
// its bar so that it moves evenly through a short expensive step and a long cheap one: the
// picture is encoded slowly, sound quickly, PCM and copies fly.
inline constexpr double PICTURE_ENCODE_SPEED = 4.0;
inline constexpr double SOUND_ENCODE_SPEED = 60.0;
inline constexpr double PCM_SPEED = 200.0;
inline constexpr double COPY_SPEED = 400.0;
