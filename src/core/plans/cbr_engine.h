#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <utility>

#include "core/ffmpeg/ffmpeg_job.h"

// One constant-bit-rate target for a live-streaming platform.
struct CbrPreset {
    QString key;          // "720", "1080"; also part of the suggested output name
    QString label;        // preset button text and first piece of the log label
    int width = 0;
    int height = 0;
    int bitrate_k = 0;    // video bit rate in kbit/s
    int fps = 0;
    QString description;  // line under the preset buttons
};

// In button order.
inline const QList<CbrPreset> PRESETS = {
    {QStringLiteral("720"), QStringLiteral("720 \u00b7 2500 \u00b7 30fps"), 1280, 720, 2500, 30,
     QStringLiteral("YouTube Live 720p \u2014 CBR 2500 kbps")},
    {QStringLiteral("1080"), QStringLiteral("1080 \u00b7 6500 \u00b7 30fps"), 1920, 1080, 6500, 30,
     QStringLiteral("YouTube Live 1080p \u2014 CBR 6500 kbps")},
};

inline const QMap<QString, CbrPreset> PRESET_MAP = [] {
    QMap<QString, CbrPreset> m;
    for (const CbrPreset &p : PRESETS)
        m.insert(p.key, p);
    return m;
}();

inline const QString DEFAULT_PRESET_KEY = QStringLiteral("720");
inline constexpr int DEFAULT_KEYFRAME_SEC = 2;
inline const QList<int> KEYFRAME_OPTIONS = {1, 2, 3, 4};

// "1080" when the source reaches 1080p (either orientation), else "720". 0 means unknown.
QString suggested_preset(int width, int height);

// Every key but "1080" is always available; "1080" only for a source that reaches 1080p.
bool preset_available(const QString &key, int width, int height);

// The one FFmpeg command of a CBR conversion and its log label. Unknown keys use the default
// preset; key-frame seconds are clamped to 1..4. Never fails.
std::pair<FFmpegCommand, QString> build_cbr_command(const QString &ffmpeg_path, const QString &input_path,
                                                    const QString &output_path, const QString &preset_key,
                                                    int keyframe_sec = DEFAULT_KEYFRAME_SEC,
                                                    bool keep_audio = true, int sound_track = 0);
