// Release download addresses, through isValid() on a release whose other fields are valid, by the
// rules of either platform's feed: the splitter and the rules never crash, and an address the rules
// accept, parsed again by Qt's own strict URL parser exactly as it is opened in the browser,
// satisfies every rule: https, the website host (in brackets only when it is an IPv6 address), no
// user, port 443 or none, no query or fragment, a path under "/downloads/" ending in the feed's
// suffix (".dmg" or ".deb") with no dot segments and no backslash.

#include "FuzzSupport.h"

#include "network/URLComponents.h"
#include "updates/AppRelease.h"

#include <QUrl>

namespace {

// The website host releases are checked against: the compiled-in website origin's.
const QString websiteHost = AppRelease::websiteHost(QUrl(QStringLiteral(DUVAZUDA_DEFAULT_WEBSITE_ORIGIN)));

AppRelease releaseWithDownloadURL(const QString &url)
{
    AppRelease release;
    release.schemaVersion = 1;
    release.bundleIdentifier = AppRelease::applicationBundleIdentifier();
    release.version = QStringLiteral("2.0");
    release.build = 2;
    release.minimumSystemVersion = QStringLiteral("14.0");
    release.downloadURL = url;
    return release;
}

void checkAccepted(const QString &text, const ReleaseFeed &feed)
{
    const QUrl url = releaseWithDownloadURL(text).downloadAddress();
    fuzz::require(url.isValid(), "an accepted address parses", text);
    fuzz::require(url.scheme() == QLatin1String("https"), "https", text);
    fuzz::require(url.host(QUrl::FullyEncoded).toLower() == websiteHost, "the website host",
                  text + QLatin1String(" host ") + url.host(QUrl::FullyEncoded));
    fuzz::require(url.userInfo().isEmpty() && url.userName().isNull(), "no user information", text);
    fuzz::require(url.port() == -1 || url.port() == 443, "port 443 or none", text);
    fuzz::require(!url.hasQuery() && !url.hasFragment(), "no query and no fragment", text);

    const QString path = url.path(QUrl::FullyDecoded);
    fuzz::require(path.startsWith(QLatin1String("/downloads/")), "under /downloads/", text + u' ' + path);
    fuzz::require(path.endsWith(feed.downloadSuffix), "the feed's kind of file", text + u' ' + path);
    fuzz::require(!path.contains(u'\\'), "no backslash", text + u' ' + path);
    for (const QString &segment : path.split(u'/', Qt::SkipEmptyParts))
        fuzz::require(segment != QLatin1String(".") && segment != QLatin1String(".."), "no dot segments",
                      text + u' ' + path);
    // Resolving dot segments (RFC 3986) changes nothing: the folder the server serves is the one
    // the rules checked. (QUrl::NormalizePathSegments cannot serve here: Qt 6.4 also rewrites
    // "/.d/" as "//" and merges slashes.)
    const QUrl origin(QStringLiteral("https://www.duvazuda.example/"));
    fuzz::require(origin.resolved(url).path(QUrl::FullyDecoded) == path, "the path has no dot segments",
                  text + u' ' + path);

    const auto parts = URLComponents::parse(text);
    fuzz::require(parts && parts->scheme && parts->host && !parts->userInfo && !parts->query &&
                      !parts->fragment,
                  "the raw components agree", text);
    fuzz::require(!parts->host->startsWith(u'[') || websiteHost.contains(u':'),
                  "brackets only around an IPv6 website host", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    // The text as the feed's JSON string decodes it, and the same text after a valid start, so that
    // the path rules are reached quickly.
    const QString texts[] = {
        QString::fromUtf8(input),
        QLatin1String("https://www.duvazuda.example/downloads/") + QString::fromUtf8(input),
    };
    for (const QString &text : texts) {
        if (const auto parts = URLComponents::parse(text))
            (void)parts->decodedPath();
        for (const ReleaseFeed &feed : {ReleaseFeed::forMacOS(), ReleaseFeed::forLinux()}) {
            if (releaseWithDownloadURL(text).isValid(feed, websiteHost))
                checkAccepted(text, feed);
        }
    }
    return 0;
}
