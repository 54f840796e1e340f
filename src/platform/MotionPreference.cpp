/*
 * Decides reduce motion: a recognised DUVAZUDA_REDUCE_MOTION value wins, then the macOS
 * accessibility default, and otherwise it is off.
 */
#include "platform/MotionPreference.h"

#include <QByteArray>
#include <QSettings>
#include <QtGlobal>

#include <optional>

namespace {

std::optional<bool> parseSwitch(const QByteArray &text)
{
    // Case and surrounding spaces are ignored: " On " is true, while "2" or an empty value is no
    // value.
    const QByteArray value = text.trimmed().toLower();
    if (value == "1" || value == "true" || value == "yes" || value == "on")
        return true;
    if (value == "0" || value == "false" || value == "no" || value == "off")
        return false;
    return std::nullopt;
}

} // namespace

std::optional<bool> MotionPreference::environmentOverride()
{
    if (!qEnvironmentVariableIsSet("DUVAZUDA_REDUCE_MOTION"))
        return std::nullopt;
    // A set variable with an unrecognised value gives none, so reduceMotion goes on to the
    // platform.
    return parseSwitch(qgetenv("DUVAZUDA_REDUCE_MOTION"));
}

bool MotionPreference::reduceMotion()
{
    if (const auto value = environmentOverride())
        return *value;
#ifdef Q_OS_MACOS
    // The accessibility preference lives in the "com.apple.universalaccess" defaults domain.
    const QSettings universalAccess(QStringLiteral("apple.com"), QStringLiteral("universalaccess"));
    // A missing key reads as off.
    return universalAccess.value(QStringLiteral("reduceMotion"), false).toBool();
#else
    // Qt 6.4 offers no reduce-motion setting on this platform.
    return false;
#endif
}
