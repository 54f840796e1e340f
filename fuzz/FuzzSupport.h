#pragma once

// Shared by the fuzz targets: the input as bytes, and a check that stops the run on a broken
// invariant (libFuzzer then saves the input as a crash file).

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// `details` (the offending value, say) is printed under the name of the invariant.
inline void require(bool condition, const char *what, const QString &details = {})
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n%s\n", what, qUtf8Printable(details));
        std::abort();
    }
}

} // namespace fuzz
