// The release feed's record: strict decoding and validation never crash nor throw anything but
// DecodingError and AppUpdateServiceError::invalidRelease(); validate() and isValid() agree; and a
// decoded record encodes to JSON that decodes to the same record with the same verdict.

#include "FuzzSupport.h"

#include "async/Failure.h"
#include "updates/AppRelease.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    AppRelease release;
    try {
        release = AppRelease::decode(fuzz::bytes(data, size));
    } catch (const DecodingError &) {
        return 0;
    }

    bool validated = true;
    try {
        release.validate();
    } catch (const AppUpdateServiceError &error) {
        fuzz::require(error.kind() == AppUpdateServiceError::Kind::invalidRelease,
                      "a refusal is invalidRelease");
        validated = false;
    }
    const bool valid = release.isValid();
    fuzz::require(validated == valid, "validate() and isValid() agree");

    const QByteArray encoded = release.encode();
    AppRelease again;
    try {
        again = AppRelease::decode(encoded);
    } catch (const DecodingError &error) {
        fuzz::require(false, "an encoded release decodes",
                      error.detail() + u'\n' + QString::fromUtf8(encoded));
    }
    fuzz::require(again == release, "an encoded release decodes to itself", QString::fromUtf8(encoded));
    fuzz::require(again.isValid() == valid, "the verdict survives encoding");
    return 0;
}
