/*
 * Holds the program's identity, version and store addresses; both URLs are built from STORE_BASE
 * during static initialisation, so it has to stay defined above them in this header.
 */
#pragma once

#include <QString>

#include "build_config.h"

inline const QString APP_ID = QStringLiteral("vandrel-win");
inline const QString APP_VERSION = QStringLiteral(VANDREL_VERSION);
inline constexpr int APP_VERSION_CODE = 4;
inline const QString STORE_BASE = QStringLiteral(VANDREL_STORE_BASE);
inline const QString APPS_JSON_URL = STORE_BASE + QStringLiteral("/apps/apps.json");
inline const QString DASHBOARD_DOWNLOAD_URL = STORE_BASE + QStringLiteral("/");

// The line `PROGRAM --version` prints.
inline QString version_line(const QString &program)
{
    return program + QLatin1Char(' ') + APP_VERSION;
}
