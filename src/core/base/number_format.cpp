#include "core/base/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Enough for the longest fixed-notation double (about 310 integer digits).
constexpr int BUFFER_SIZE = 400;

QString _non_finite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

} // namespace

QString format_shortest_decimal(double value)
{
    if (!std::isfinite(value))
        return _non_finite(value);
    char buffer[BUFFER_SIZE];
    // Fixed format without a precision gives the shortest round-trip digits in plain notation.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString format_fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return _non_finite(value);
    // QString::number rounds ties away from zero; to_chars rounds like printf (ties to even).
    char buffer[BUFFER_SIZE];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                      std::clamp(decimals, 0, 17));
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QString format_three_decimals(double value)
{
    return format_fixed(value, 3);
}
