#pragma once

#include <QString>
#include <QUrl>

// The release feed a build reads and what its download links must name. macOS builds read the feed
// of disk images and compare a release's minimum system version with the running system. Linux
// builds read the feed of Debian packages, where the package manager judges compatibility from
// the package's dependencies: the minimum system version (a macOS version) is still validated as a
// version there, but never compared, so no release is ever incompatible.
struct ReleaseFeed {
    // The feed's path on the website origin.
    QString path;
    // How the download address's path must end (case-sensitive).
    QString downloadSuffix;
    bool comparesSystemVersion = true;

    bool operator==(const ReleaseFeed &) const = default;

    // "/downloads/latest.json", ".dmg", compared.
    static ReleaseFeed forMacOS();
    // "/downloads/latest-linux.json", ".deb", not compared.
    static ReleaseFeed forLinux();
    // The feed of this build, chosen when it is compiled: the macOS feed on macOS, the Linux feed
    // everywhere else.
    static ReleaseFeed native();

    // The feed's address on `websiteOrigin`.
    QUrl url(const QUrl &websiteOrigin) const;
};
