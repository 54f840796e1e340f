/*
 * Reports the compiled-in version and build number and the running system's version. buildNumber()
 * and threePartVersion() turn loose text into a number or an x.y.z string, and fall back to fixed
 * values instead of failing.
 */
#include "platform/ApplicationVersion.h"

#include <QOperatingSystemVersion>
#include <QStringList>
#include <QSysInfo>

#include <limits>

namespace ApplicationVersion {

QString currentVersion()
{
    const QString version = QStringLiteral(DUVAZUDA_VERSION);
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

qint64 currentBuild()
{
    return buildNumber(QStringLiteral(DUVAZUDA_BUILD_NUMBER));
}

qint64 buildNumber(QStringView text)
{
    constexpr qint64 fallback = 1;
    bool negative = false;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return fallback;
    // Accumulated on the negative side, whose range is one larger.
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return fallback;
        const int digit = c.unicode() - u'0';
        // Checks that value*10 - digit stays within range before computing it. Division truncates
        // toward zero, so with value -922337203685477580 a digit of 8 just reaches the minimum,
        // and a digit of 9 falls back to 1.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return fallback;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so "9223372036854775808" gives 1 while
    // "-9223372036854775808" is kept.
    return value == std::numeric_limits<qint64>::min() ? fallback : -value;
}

QString installedSystemVersion()
{
    const QOperatingSystemVersion system = QOperatingSystemVersion::current();
    if (system.majorVersion() >= 0) {
        return QStringLiteral("%1.%2.%3")
            .arg(system.majorVersion())
            .arg(qMax(system.minorVersion(), 0))
            .arg(qMax(system.microVersion(), 0));
    }
    return threePartVersion(QSysInfo::productVersion());
}

QString threePartVersion(QStringView text)
{
    QStringList numbers;
    for (const QStringView piece : text.split(u'.')) {
        if (numbers.size() == 3)
            break;
        bool ok = false;
        const uint value = piece.toUInt(&ok);
        // Checking the first character refuses signs and blanks that toUInt would accept. "22.x.1"
        // stops at "x" and gives "22.0.0".
        if (!ok || piece.isEmpty() || !piece.front().isDigit())
            break;
        numbers.append(QString::number(value));
    }
    while (numbers.size() < 3)
        numbers.append(QStringLiteral("0"));
    return numbers.join(QLatin1Char('.'));
}

} // namespace ApplicationVersion
