// The release feed's record: strict decoding and validation never crash nor throw anything but
// DecodingError and AppUpdateServiceError::invalidRelease(); validate() and isValid() agree, by the
// rules of either platform's feed; and a decoded record encodes to JSON that decodes to the same
// record with the same verdicts.

#include "FuzzSupport.h"

#include "async/Failure.h"
#include "updates/AppRelease.h"

namespace {

// The website host releases are checked against: the compiled-in website origin's.
const QString websiteHost = AppRelease::websiteHost(QUrl(QStringLiteral(DUVAZUDA_DEFAULT_WEBSITE_ORIGIN)));

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    AppRelease release;
    try {
        release = AppRelease::decode(fuzz::bytes(data, size));
    } catch (const DecodingError &) {
        return 0;
    }

    const ReleaseFeed feeds[] = {ReleaseFeed::forMacOS(), ReleaseFeed::forLinux()};
    bool valid[2] = {};
    for (int i = 0; i < 2; ++i) {
        bool validated = true;
        try {
            release.validate(feeds[i], websiteHost);
        } catch (const AppUpdateServiceError &error) {
            fuzz::require(error.kind() == AppUpdateServiceError::Kind::invalidRelease,
                          "a refusal is invalidRelease");
            validated = false;
        }
        valid[i] = release.isValid(feeds[i], websiteHost);
        fuzz::require(validated == valid[i], "validate() and isValid() agree");
    }
    // A download link names a disk image or a Debian package, never both.
    fuzz::require(!(valid[0] && valid[1]), "no release is valid on both feeds");

    const QByteArray encoded = release.encode();
    AppRelease again;
    try {
        again = AppRelease::decode(encoded);
    } catch (const DecodingError &error) {
        fuzz::require(false, "an encoded release decodes",
                      error.detail() + u'\n' + QString::fromUtf8(encoded));
    }
    fuzz::require(again == release, "an encoded release decodes to itself", QString::fromUtf8(encoded));
    for (int i = 0; i < 2; ++i)
        fuzz::require(again.isValid(feeds[i], websiteHost) == valid[i], "the verdict survives encoding");
    return 0;
}
