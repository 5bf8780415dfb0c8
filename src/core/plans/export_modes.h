#pragma once

#include <QMetaType>
#include <QString>

// Processing modes of a join: stream copy where the clips allow it, or re-encoding onto one canvas.
enum class ProcessMode { Fast, Encode };

// The modes' labels in the export panel's mode box, in the box's order.
inline const QString MODE_FAST = QStringLiteral("Mode Cepat / Tanpa Encoder");
inline const QString MODE_ENCODE = QStringLiteral("Mode Lambat / Encoder VGA");

// What a loop repeats: video files (their sound along, unless muted) or audio files only.
enum class LoopMode { Video, Audio };

Q_DECLARE_METATYPE(ProcessMode)
Q_DECLARE_METATYPE(LoopMode)
