// The MP4 signature test of a downloaded or cached demo: true exactly for at least 12 bytes with
// "ftyp" at bytes 4 to 7.

#include "FuzzSupport.h"

#include "video/ProjectVideoCache.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const bool expected = size >= 12 && std::memcmp(data + 4, "ftyp", 4) == 0;
    // A view over exactly the input, so that AddressSanitizer sees any read past its end.
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzz::require(ProjectVideoCache::hasMP4Header(bytes) == expected, "the signature rule");
    return 0;
}
