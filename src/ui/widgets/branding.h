#pragma once

#include <QString>

inline const QString APP_SHORT_NAME = QStringLiteral("Vandrel Pro V4");
inline const QString APP_LONG_TITLE = QStringLiteral("Video Audio Vandrel Pro V4");

// Dialog titles: "Preview Audio" gives "Preview Audio — Vandrel Pro V4".
inline QString app_suffix(const QString &title)
{
    return title + QStringLiteral(" \u2014 ") + APP_SHORT_NAME;
}
