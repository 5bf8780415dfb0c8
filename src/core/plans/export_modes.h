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

// How long a loop lasts: a preset length, a number of repeats of the cycle, or a typed length.
enum class LoopTarget { Preset, Count, Custom };

// The quality tiers of a join: the canvas, frame rate and encoder quality of a re-encoded join.
enum class JoinQuality { Small, Balanced, High };

// The tiers as the export panel's quality box shows them.
inline const QString QUALITY_SMALL = QStringLiteral("Small Size");
inline const QString QUALITY_BALANCED = QStringLiteral("Balanced");
inline const QString QUALITY_HIGH = QStringLiteral("High Quality");

// The tier a box text names; any other text is the box's default, Balanced.
inline JoinQuality join_quality_for_text(const QString &text)
{
    if (text == QUALITY_SMALL)
        return JoinQuality::Small;
    if (text == QUALITY_HIGH)
        return JoinQuality::High;
    return JoinQuality::Balanced;
}

// The order of a join's replacement tracks: as listed, shuffled for each export, or as the user
// arranged them by hand (which is the list's order too).
enum class AudioOrder { List, Shuffle, Manual };

// The orders as the audio page's order box shows them.
inline const QString AUDIO_ORDER_LIST = QStringLiteral("Sesuai List");
inline const QString AUDIO_ORDER_SHUFFLE = QStringLiteral("Shuffle/Acak");
inline const QString AUDIO_ORDER_MANUAL = QStringLiteral("Manual");

// The order a box text names; any other text is the list's order.
inline AudioOrder audio_order_for_text(const QString &text)
{
    if (text == AUDIO_ORDER_SHUFFLE)
        return AudioOrder::Shuffle;
    if (text == AUDIO_ORDER_MANUAL)
        return AudioOrder::Manual;
    return AudioOrder::List;
}

Q_DECLARE_METATYPE(ProcessMode)
Q_DECLARE_METATYPE(LoopMode)
Q_DECLARE_METATYPE(LoopTarget)
Q_DECLARE_METATYPE(JoinQuality)
Q_DECLARE_METATYPE(AudioOrder)
