/*
 * Builds the two server origins from the environment or the compiled-in defaults, checks them, and
 * derives request URLs from them. fromEnvironment only parses, so validationError must be called
 * to refuse a bad origin; it checks the API origin, then the website's, then that their hosts
 * differ. The Endpoints functions replace the origin's path and keep its scheme, host and port.
 */
#include "network/Endpoints.h"

#include <QCoreApplication>

namespace {

// An unset variable and one set to an empty value both fall back to the compiled-in origin;
// StrictMode makes a malformed value an invalid URL instead of a corrected one.
QUrl originFrom(const char *variable, const char *compiledIn)
{
    const QByteArray value = qgetenv(variable);
    return QUrl(QString::fromUtf8(value.isEmpty() ? QByteArray(compiledIn) : value), QUrl::StrictMode);
}

std::optional<QString> originError(const char *name, const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const bool ok = url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                    !url.host().isEmpty() && url.userInfo().isEmpty() &&
                    (url.path().isEmpty() || url.path() == QLatin1String("/")) && !url.hasQuery() &&
                    !url.hasFragment();
    if (ok)
        return std::nullopt;
    return QCoreApplication::translate(
               "Origins", "%1 must be an http or https origin such as https://example.com, not “%2”.")
        .arg(QLatin1String(name), url.toString());
}

QUrl withPath(const QUrl &origin, const QString &path)
{
    QUrl url = origin;
    url.setPath(path);
    return url;
}

} // namespace

Origins Origins::fromEnvironment()
{
    return {originFrom("DUVAZUDA_API_ORIGIN", DUVAZUDA_DEFAULT_API_ORIGIN),
            originFrom("DUVAZUDA_WEBSITE_ORIGIN", DUVAZUDA_DEFAULT_WEBSITE_ORIGIN)};
}

std::optional<QString> Origins::validationError() const
{
    if (auto error = originError("DUVAZUDA_API_ORIGIN", api))
        return error;
    if (auto error = originError("DUVAZUDA_WEBSITE_ORIGIN", website))
        return error;
    if (api.host().compare(website.host(), Qt::CaseInsensitive) == 0)
        return QCoreApplication::translate(
            "Origins", "DUVAZUDA_API_ORIGIN and DUVAZUDA_WEBSITE_ORIGIN must name different hosts.");
    return std::nullopt;
}

namespace Endpoints {

QUrl projectsURL(const QUrl &apiOrigin)
{
    // One more path component: an origin without a path gives "/projects", never a double slash.
    QString path = apiOrigin.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return withPath(apiOrigin, path + QLatin1String("projects"));
}

QUrl videoURL(const QUrl &websiteOrigin, const QString &fileName)
{
    return withPath(websiteOrigin, QLatin1String("/videos/") + fileName);
}

QUrl contactURL(const QUrl &websiteOrigin)
{
    return withPath(websiteOrigin, QStringLiteral("/contact"));
}

} // namespace Endpoints
