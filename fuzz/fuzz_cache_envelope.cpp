// The project cache file: decoding never crashes nor throws anything but DecodingError, the fetch
// date of a decoded envelope is valid, and a decoded envelope encodes to JSON that decodes to the
// same envelope (the fetch date included).

#include "FuzzSupport.h"

#include "async/Failure.h"
#include "projects/CachedProjects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CachedProjects cached;
    try {
        cached = CachedProjects::fromJson(fuzz::bytes(data, size));
    } catch (const DecodingError &) {
        return 0;
    }
    fuzz::require(cached.fetchedAt.isValid(), "a decoded fetch date is valid");

    const QByteArray encoded = cached.toJson();
    try {
        const CachedProjects again = CachedProjects::fromJson(encoded);
        fuzz::require(again == cached, "an encoded envelope decodes to itself",
                      QString::fromUtf8(encoded) + u'\n' + cached.fetchedAt.toString(Qt::ISODateWithMs) +
                          QLatin1String(" became ") + again.fetchedAt.toString(Qt::ISODateWithMs));
    } catch (const DecodingError &error) {
        fuzz::require(false, "an encoded envelope decodes",
                      error.detail() + u'\n' + QString::fromUtf8(encoded));
    }
    return 0;
}
