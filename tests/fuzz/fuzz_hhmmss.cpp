// A typed "HH:MM:SS" duration.

#include "core/plans/command_builder.h"
#include "core/base/user_error.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    int seconds = -1;
    try {
        // A refusal is a valid outcome for typed text, so it ends the run quietly; only accepted
        // text goes on to the checks.
        seconds = parse_hhmmss(text);
    } catch (const UserError &) {
        return 0;
    }
    FUZZ_REQUIRE(seconds >= 0, QStringLiteral("negative length %1").arg(seconds));
    // What was accepted reads back from its plain form.
    const QString plain = QStringLiteral("%1:%2:%3")
                              .arg(seconds / 3600)
                              .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                              .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // For example, 3725 seconds becomes "1:02:05", with the hours unpadded. This call is outside
    // the try block, so refusing the plain form is a finding too.
    FUZZ_REQUIRE(parse_hhmmss(plain) == seconds, "round trip broken for " + plain);
    return 0;
}
