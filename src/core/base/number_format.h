#pragma once

#include <QString>

// Number texts written into FFmpeg arguments. FFmpeg reads them back as doubles,
// so the texts must be exact and independent of the user's locale.

// Shortest decimal text that reads back as the same double, in plain (never
// exponent) notation, with at least one digit after the point:
// 150 -> "150.0", 0.3 -> "0.3", 185.432 -> "185.43200000000002".
QString format_shortest_decimal(double value);

// Fixed notation with exactly `decimals` decimals, rounded from the exact binary value with
// ties to even (printf's rounding), so every module writes the same text for the same length:
// (10.0625, 3) -> "10.062", (1.25, 1) -> "1.2".
QString format_fixed(double value, int decimals);

// Fixed notation with exactly three decimals: 10.5 -> "10.500", 0.05 -> "0.050".
QString format_three_decimals(double value);
