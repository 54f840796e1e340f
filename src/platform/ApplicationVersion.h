#pragma once

#include <QString>
#include <QStringView>

// The running application's version and build, and the running system's version, as the update
// store is given them.
namespace ApplicationVersion {

// The compiled-in version text (DUVAZUDA_VERSION); "1.0" when it is empty.
QString currentVersion();
// The compiled-in build number (DUVAZUDA_BUILD_NUMBER) read with buildNumber().
qint64 currentBuild();
// A decimal integer with an optional leading sign ("42", "+42", "-3"); 1 when the text is empty, has
// anything else in it (spaces, letters, a fraction) or is beyond the signed 64-bit range.
qint64 buildNumber(QStringView text);

// The running system's version as major.minor.patch ("14.4.1"; the patch is always present). From
// the operating system's version where Qt knows it (macOS, Windows), else from the product version
// of the distribution (Debian 12 gives "12.0.0"); "0.0.0" when neither has numbers.
QString installedSystemVersion();
// The leading numbers of a version text, three of them joined with "." ("12" gives "12.0.0",
// "22.04" gives "22.4.0", "rolling" gives "0.0.0").
QString threePartVersion(QStringView text);

} // namespace ApplicationVersion
