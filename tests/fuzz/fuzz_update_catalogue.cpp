// The release catalogue from the network, and the download address it names.
// Input: one control byte (the running version code), then the body.

#include "core/app/update_check.h"
#include "fuzz_check.h"

#include <QUrl>

#include <limits>

namespace {

void check_openable(const QString &address)
{
    if (address == DASHBOARD_DOWNLOAD_URL)
        return;
    const QUrl url(address);
    FUZZ_REQUIRE(url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
                     && !url.host().isEmpty(),
                 "would open " + address);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const qint64 codes[] = {0, 1, 5, 100, -1, std::numeric_limits<qint64>::max(),
                                   std::numeric_limits<qint64>::min(), 40000};
    const qint64 current = codes[data[0] & 7];
    const QByteArray body(reinterpret_cast<const char *>(data + 1), int(size - 1));

    const std::optional<UpdateInfo> info = read_update_catalogue(body, current);
    if (info) {
        FUZZ_REQUIRE(info->version_code > current, "an update that is not newer");
        FUZZ_REQUIRE(!info->download_url.isEmpty(), "an update without an address");
        check_openable(info->download_url);
    }
    // Any text as a download value, as the dialog's button would receive it.
    check_openable(safe_download_address(QString::fromUtf8(body)));
    return 0;
}
