#include "core/app/update_check.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace {

bool is_web_scheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// A text field of an entry: missing or null reads as empty text; a number reads as its text
// (a catalogue written by hand says "version": 4.1 as readily as "4.1", and a release must not
// go unannounced for that); any other value (a list, an object, true) is a catalogue we do not
// trust.
bool read_text_field(const QJsonObject &entry, const QString &key, QString *out)
{
    const QJsonValue value = entry.value(key);
    if (value.isUndefined() || value.isNull()) {
        out->clear();
        return true;
    }
    if (value.isDouble()) {
        // 15 significant digits: 4.1 reads "4.1", not the binary fraction's 17 digits.
        *out = QString::number(value.toDouble(), 'g', 15);
        return true;
    }
    if (!value.isString())
        return false;
    *out = value.toString();
    return true;
}

// Whole numbers only, as a JSON number or as text; missing, null or empty text count as 0.
bool read_version_code(const QJsonValue &value, qint64 *out)
{
    if (value.isUndefined() || value.isNull()) {
        *out = 0;
        return true;
    }
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) {
            *out = 0;
            return true;
        }
        bool ok = false;
        const qint64 code = text.toLongLong(&ok, 10);
        if (!ok)
            return false;
        *out = code;
        return true;
    }
    if (value.isDouble()) {
        // JSON numbers arrive as doubles; beyond 2^53 they are no longer exact whole numbers.
        const double number = value.toDouble();
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9007199254740992.0)
            return false;
        *out = static_cast<qint64>(number);
        return true;
    }
    return false;
}

} // namespace

QString absolute_url(const QString &raw)
{
    if (raw.startsWith(QLatin1String("http://")) || raw.startsWith(QLatin1String("https://")))
        return raw;
    if (raw.startsWith(QLatin1Char('/')))
        return STORE_BASE + raw;
    if (raw.isEmpty())
        return QString();
    return STORE_BASE + QLatin1Char('/') + raw;
}

QString safe_download_address(const QString &raw)
{
    const QString trimmed = raw.trimmed();
    if (trimmed.isEmpty())
        return DASHBOARD_DOWNLOAD_URL;
    // absolute_url would turn "javascript:..." into a harmless-looking path under the store;
    // a value that names a scheme of its own is refused before that can hide it.
    const QUrl as_given(trimmed);
    if (!as_given.scheme().isEmpty() && !is_web_scheme(as_given.scheme()))
        return DASHBOARD_DOWNLOAD_URL;
    const QString address = absolute_url(trimmed);
    const QUrl url(address);
    if (!url.isValid() || !is_web_scheme(url.scheme()) || url.host().isEmpty())
        return DASHBOARD_DOWNLOAD_URL;
    return address;
}

std::optional<UpdateInfo> read_update_catalogue(const QByteArray &body, qint64 current_version_code,
                                                const QString &app_id)
{
    // Undecodable bytes become replacement characters instead of failing the whole catalogue.
    const QByteArray text = QString::fromUtf8(body).toUtf8();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;

    const QJsonValue apps = document.object().value(QStringLiteral("apps"));
    if (!apps.isArray())
        return std::nullopt; // missing, empty or not a list: no entries

    QJsonObject entry;
    bool found = false;
    for (const QJsonValue &candidate : apps.toArray()) {
        if (!candidate.isObject())
            return std::nullopt;
        const QJsonObject object = candidate.toObject();
        const QJsonValue id = object.value(QStringLiteral("id"));
        if (id.isString() && id.toString() == app_id) {
            entry = object;
            found = true;
            break;
        }
    }
    if (!found)
        return std::nullopt;

    QString platform;
    if (!read_text_field(entry, QStringLiteral("platform"), &platform))
        return std::nullopt;
    if (platform.toLower() == QLatin1String("android"))
        return std::nullopt;

    qint64 code = 0;
    if (!read_version_code(entry.value(QStringLiteral("version_code")), &code))
        return std::nullopt;
    if (code <= current_version_code)
        return std::nullopt;

    QString download;
    for (const char *key : {"exe_url", "zip_url", "download_url"}) {
        QString value;
        if (!read_text_field(entry, QString::fromLatin1(key), &value))
            return std::nullopt;
        if (!value.isEmpty()) {
            download = value;
            break;
        }
    }

    UpdateInfo info;
    if (!read_text_field(entry, QStringLiteral("version"), &info.version) ||
        !read_text_field(entry, QStringLiteral("changelog"), &info.changelog))
        return std::nullopt;
    info.version_code = code;
    info.download_url = safe_download_address(download);
    info.changelog.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return info;
}

std::optional<UpdateInfo> check_update(qint64 current_version_code, const QString &app_id,
                                       const QString &catalogue_url, int timeout_ms)
{
    QUrl url(catalogue_url);
    QUrlQuery query(url);
    // Proxies and the server's own cache must not hand out a catalogue from before a release.
    query.addQueryItem(QStringLiteral("t"), QString::number(QDateTime::currentMSecsSinceEpoch()));
    url.setQuery(query);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, UPDATE_USER_AGENT);
    // Asking for no compression keeps the size limit a limit on what is really held in memory.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);

    // Everything lives on the calling (background) thread and is gone when this returns.
    QNetworkAccessManager manager;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QByteArray body;
    bool given_up = false;

    QNetworkReply *reply = manager.get(request);
    const auto give_up = [&] {
        given_up = true;
        reply->abort();
    };
    const auto take_body = [&] {
        body += reply->read(UPDATE_CATALOGUE_MAX_BYTES + 1 - body.size());
        if (body.size() > UPDATE_CATALOGUE_MAX_BYTES)
            give_up();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > UPDATE_CATALOGUE_MAX_BYTES)
            give_up();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take_body);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, give_up);

    deadline.start(qMax(0, timeout_ms));
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();

    if (!given_up && reply->error() == QNetworkReply::NoError)
        take_body();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool http_ok = !status.isValid() || (status.toInt() >= 200 && status.toInt() < 300);
    const bool ok = !given_up && reply->error() == QNetworkReply::NoError && http_ok;
    reply->disconnect();
    delete reply;
    if (!ok)
        return std::nullopt;
    return read_update_catalogue(body, current_version_code, app_id);
}
