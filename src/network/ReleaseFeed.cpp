/*
 * Defines the release feed for each platform as a feed path and an installer suffix. native()
 * picks one at compile time, and url() joins the path to a website origin through Endpoints.
 */
#include "network/ReleaseFeed.h"

#include "network/Endpoints.h"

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
    return Endpoints::releaseFeedURL(websiteOrigin, path);
}
