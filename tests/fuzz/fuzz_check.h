#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken property is a finding like a crash: say which one and stop, so libFuzzer keeps the input.
#define FUZZ_REQUIRE(condition, what)                                                               \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            std::fprintf(stderr, "property broken: %s (%s:%d)\n", qPrintable(QString(what)),        \
                         __FILE__, __LINE__);                                                       \
            std::abort();                                                                           \
        }                                                                                           \
    } while (0)

// Inputs of several parts (arguments, a name and a flag, ...) are cut at zero bytes.
inline QList<QByteArray> fuzz_split_parts(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size)).split('\0');
}
