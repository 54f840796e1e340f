#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The two origins of the owner's web server. The API origin serves only the project list; the
// website origin serves the demo videos, the release feed, the release downloads and the pages
// opened in the browser. Both are compiled in (DUVAZUDA_API_ORIGIN, DUVAZUDA_WEBSITE_ORIGIN) and
// can be overridden by environment variables of the same names, read once at start-up.
struct Origins {
    QUrl api;
    QUrl website;

    // Reads the compiled-in values and the environment overrides.
    static Origins fromEnvironment();
    // None when both are http(s) origins (scheme and host, optional port, no path, query,
    // fragment or user info) with different hosts; otherwise a message naming the problem.
    std::optional<QString> validationError() const;
};

namespace Endpoints {

// The origins in effect for this process (fromEnvironment() on first use).
const Origins &current();
// Replaces the origins in effect; for start-up after validation and for tests.
void setCurrent(const Origins &origins);

QUrl apiOrigin();
QUrl websiteOrigin();

// origin + "/projects"
QUrl projectsURL(const QUrl &apiOrigin);
// website origin + "/videos/" + file name (unchanged)
QUrl videoURL(const QUrl &websiteOrigin, const QString &fileName);
// website origin + the release feed of this build (ReleaseFeed::native(): "/downloads/latest.json"
// on macOS, "/downloads/latest-linux.json" elsewhere)
QUrl releaseFeedURL(const QUrl &websiteOrigin);
// website origin + `feedPath`
QUrl releaseFeedURL(const QUrl &websiteOrigin, const QString &feedPath);
// website origin + "/contact"
QUrl contactURL(const QUrl &websiteOrigin);

} // namespace Endpoints
