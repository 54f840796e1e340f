#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The two origins of the owner's web server. The API origin serves only the project list; the
// website origin serves the demo videos, the release feed, the release downloads and the pages
// opened in the browser. Both are compiled in (DUVAZUDA_API_ORIGIN, DUVAZUDA_WEBSITE_ORIGIN) and
// can be overridden by environment variables of the same names, read once at start-up; the
// application hands them to the services and views that need them.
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

// origin + "/projects"
QUrl projectsURL(const QUrl &apiOrigin);
// website origin + "/videos/" + file name (unchanged)
QUrl videoURL(const QUrl &websiteOrigin, const QString &fileName);
// website origin + "/contact"
QUrl contactURL(const QUrl &websiteOrigin);

} // namespace Endpoints
