#pragma once

#include <QMap>
#include <QString>

// Which H.264 encoders are usable, keyed "h264_nvenc", "h264_qsv", "h264_amf", "libx264".
using EncoderStatus = QMap<QString, bool>;

// CPU only: the status to use until a detection has finished.
inline EncoderStatus default_encoder_status()
{
    return EncoderStatus{{QStringLiteral("h264_nvenc"), false},
                         {QStringLiteral("h264_qsv"), false},
                         {QStringLiteral("h264_amf"), false},
                         {QStringLiteral("libx264"), true}};
}
