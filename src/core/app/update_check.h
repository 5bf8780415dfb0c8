#pragma once

#include "core/app/app_version.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A newer release named by the maker's catalogue.
struct UpdateInfo {
    QString version;       // display version; empty when the entry has none
    qint64 version_code = 0;
    QString download_url;  // an http or https address, never empty
    QString changelog;     // backslash-n pairs already turned into line breaks
};

inline constexpr int UPDATE_CHECK_TIMEOUT_MS = 12000;
// The real catalogue is a few kilobytes; anything past this is not a catalogue and is not read.
inline constexpr qint64 UPDATE_CATALOGUE_MAX_BYTES = 1024 * 1024;
inline const QByteArray UPDATE_USER_AGENT = QByteArrayLiteral("Vandrel-Pro-Windows");

// `raw` made absolute against STORE_BASE: "http://" and "https://" addresses unchanged, a
// site-relative path ("/x" or "x") under STORE_BASE, empty text stays empty.
QString absolute_url(const QString &raw);

// The address that may be handed to the browser for a download value from the catalogue. Only
// an http or https address with a host is opened; a value naming any other scheme
// ("javascript:", "file:", "ms-settings:" ...), an empty one, or one that does not make a valid
// address opens DASHBOARD_DOWNLOAD_URL instead. Relative values are made absolute first.
QString safe_download_address(const QString &raw);

// Reads the catalogue and returns the entry of `app_id` when its version code is higher than
// `current_version_code`. The catalogue comes from the network and is treated as hostile: broken
// JSON, a field of the wrong type, a non-object entry before ours or a version code that is not a
// whole number all give nothing, as do an "android" entry and an equal or lower code.
std::optional<UpdateInfo> read_update_catalogue(const QByteArray &body, qint64 current_version_code,
                                                const QString &app_id = APP_ID);

// Fetches the catalogue (one GET with a cache-breaking "t" query and UPDATE_USER_AGENT) and
// reads it with read_update_catalogue. Blocking, meant for a background thread; it runs its own
// event loop on the calling thread. Every failure gives nothing: no answer within `timeout_ms`
// in all, a network or HTTP error, a body above UPDATE_CATALOGUE_MAX_BYTES.
std::optional<UpdateInfo> check_update(qint64 current_version_code, const QString &app_id = APP_ID,
                                       const QString &catalogue_url = APPS_JSON_URL,
                                       int timeout_ms = UPDATE_CHECK_TIMEOUT_MS);
