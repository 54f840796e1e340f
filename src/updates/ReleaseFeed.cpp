/*
 * Provides the two fixed feeds, picks one by platform at compile time, and places a feed on a
 * website origin.
 */
#include "updates/ReleaseFeed.h"

#include <QtGlobal>

ReleaseFeed ReleaseFeed::forMacOS()
{
    return {QStringLiteral("/downloads/latest.json"), QStringLiteral(".dmg"), true};
}

ReleaseFeed ReleaseFeed::forLinux()
{
    return {QStringLiteral("/downloads/latest-linux.json"), QStringLiteral(".deb"), false};
}

ReleaseFeed ReleaseFeed::native()
{
#ifdef Q_OS_MACOS
    return forMacOS();
#else
    return forLinux();
#endif
}

QUrl ReleaseFeed::url(const QUrl &websiteOrigin) const
{
    QUrl url = websiteOrigin;
    // Only the path is replaced; the origin's scheme, host and port stay, as do any query or
    // fragment it already carries.
    url.setPath(path);
    return url;
}
