/*
 * Passes the desktop's colour-scheme and motion preferences, read from the settings portal over
 * D-Bus, to the shared ColorSchemeSetting and MotionSetting. Environment overrides are applied
 * once, in the constructor, and from then on they keep portal values from touching that setting.
 * start() subscribes to SettingChanged before issuing one read per key. Read replies and change
 * signals both go through applyValue(), and settled() is emitted once every first read has ended.
 * Without DUVAZUDA_DESKTOP_PORTAL only the overrides take effect.
 */
#include "platform/DesktopSettings.h"

#include "platform/MotionPreference.h"
#include "platform/MotionSetting.h"

#include <QVariant>

#ifdef DUVAZUDA_DESKTOP_PORTAL
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#endif

#include <limits>

namespace {

#ifdef DUVAZUDA_DESKTOP_PORTAL
constexpr char portalService[] = "org.freedesktop.portal.Desktop";
constexpr char portalPath[] = "/org/freedesktop/portal/desktop";
constexpr char settingsInterface[] = "org.freedesktop.portal.Settings";

// The portal's name of each setting, in the order of DesktopSettings::Key.
struct KeyName {
    const char *nameSpace;
    const char *key;
};
constexpr KeyName keyNames[] = {{"org.freedesktop.appearance", "color-scheme"},
                                {"org.freedesktop.appearance", "reduced-motion"},
                                {"org.gnome.desktop.interface", "enable-animations"}};
#endif

// The value inside any number of D-Bus variant wrappings (the portal's old Read method wraps twice).
QVariant unwrapped(QVariant value)
{
#ifdef DUVAZUDA_DESKTOP_PORTAL
    // The limit of 8 stops a deeply nested value from keeping the loop going. A value still
    // wrapped after that keeps the QDBusVariant type, so the callers below reject it.
    for (int depth = 0; depth < 8 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = qvariant_cast<QDBusVariant>(value).variant();
#endif
    return value;
}

// An integer of any D-Bus integer type; strings, doubles and booleans are not numbers here.
std::optional<qint64> integerValue(const QVariant &wrapped)
{
    const QVariant value = unwrapped(wrapped);
    // Booleans, doubles and strings take the default branch, so "1" sent as a string is not read
    // as 1.
    switch (value.metaType().id()) {
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    // Values above the largest qint64 are refused rather than wrapped into negative numbers.
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        if (number > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

DesktopSettings::Overrides DesktopSettings::Overrides::fromEnvironment()
{
    Overrides overrides;
    overrides.reduceMotion = MotionPreference::environmentOverride();
    overrides.colorScheme = ColorSchemeSetting::environmentOverride();
    return overrides;
}

DesktopSettings::DesktopSettings(MotionSetting *motion, ColorSchemeSetting *colorScheme, Overrides overrides,
                                 QObject *parent)
    : QObject(parent), m_motion(motion), m_colorScheme(colorScheme), m_overrides(overrides)
{
    // Overrides are applied at once. applyValue() and applyMotion() then check m_overrides, so
    // later portal values never replace them.
    if (m_motion && m_overrides.reduceMotion)
        m_motion->setReduceMotion(*m_overrides.reduceMotion);
    if (m_colorScheme && m_overrides.colorScheme)
        m_colorScheme->setColorScheme(*m_overrides.colorScheme);
}

DesktopSettings::~DesktopSettings() = default;

std::optional<ColorScheme> DesktopSettings::colorSchemeFromPortal(const QVariant &value)
{
    const std::optional<qint64> number = integerValue(value);
    if (!number)
        return std::nullopt;
    // Any other integer, such as 3, gives unspecified rather than none. applyValue() therefore
    // still counts it as a usable value.
    switch (*number) {
    case 0:
        return ColorScheme::unspecified;
    case 1:
        return ColorScheme::dark;
    case 2:
        return ColorScheme::light;
    default:
        // A value this version does not know: no preference.
        return ColorScheme::unspecified;
    }
}

std::optional<bool> DesktopSettings::reducedMotionFromPortal(const QVariant &value)
{
    const std::optional<qint64> number = integerValue(value);
    // Only 0 and 1 are accepted. A value of 2 gives none, so it is neither applied nor marks the
    // key as changed.
    if (!number || *number < 0 || *number > 1)
        return std::nullopt;
    return *number == 1;
}

std::optional<bool> DesktopSettings::animationsEnabledFromPortal(const QVariant &wrapped)
{
    const QVariant value = unwrapped(wrapped);
    // Only a D-Bus boolean is accepted; an integer 0 or 1 is refused.
    if (value.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return value.toBool();
}

void DesktopSettings::start()
{
#ifdef DUVAZUDA_DESKTOP_PORTAL
    start(QDBusConnection::sessionBus());
#endif
}

bool DesktopSettings::applyValue(Key key, const QVariant &value)
{
    switch (key) {
    case Key::colorScheme: {
        const auto scheme = colorSchemeFromPortal(value);
        // The result reports whether the value was usable, even when an override keeps it from
        // being applied. A change signal therefore still marks the key as changed.
        if (scheme && m_colorScheme && !m_overrides.colorScheme)
            m_colorScheme->setColorScheme(*scheme);
        return scheme.has_value();
    }
    case Key::reducedMotion:
        if (const auto reduced = reducedMotionFromPortal(value)) {
            m_reducedMotion = reduced;
            applyMotion();
            return true;
        }
        return false;
    case Key::enableAnimations:
        if (const auto enabled = animationsEnabledFromPortal(value)) {
            m_enableAnimations = enabled;
            applyMotion();
            return true;
        }
        return false;
    }
    return false;
}

void DesktopSettings::applyMotion()
{
    // Once reduced-motion has been read, enable-animations has no further effect. For example,
    // reduced-motion 0 together with enable-animations false leaves motion unreduced.
    if (!m_motion || m_overrides.reduceMotion)
        return;
    // The desktop-wide reduce-motion key wins; GNOME's animation switch stands in where it is missing.
    if (m_reducedMotion)
        m_motion->setReduceMotion(*m_reducedMotion);
    else if (m_enableAnimations)
        m_motion->setReduceMotion(!*m_enableAnimations);
}

void DesktopSettings::finishRead()
{
    // The guard keeps the count from going below zero. settled() fires only on the step from one
    // to zero.
    if (m_pendingReads > 0 && --m_pendingReads == 0)
        emit settled();
}

#ifdef DUVAZUDA_DESKTOP_PORTAL

void DesktopSettings::start(const QDBusConnection &bus)
{
    // A second start() does nothing. If the bus is not connected, no reads are counted, so
    // settled() is never emitted.
    if (m_bus || !bus.isConnected())
        return;
    m_bus = bus;
    // Listening first: a change announced while the first reads are on their way is not missed.
    m_bus->connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                   QString::fromLatin1(settingsInterface), QStringLiteral("SettingChanged"), this,
                   SLOT(settingChanged(QDBusMessage)));
    // The count covers all three reads. A read that falls back to Read keeps its count until that
    // second attempt ends.
    for (const Key key : {Key::colorScheme, Key::reducedMotion, Key::enableAnimations}) {
        ++m_pendingReads;
        read(key, false);
    }
}

void DesktopSettings::read(Key key, bool oldInterface)
{
    // keyNames is indexed by the Key value, so its entries must stay in the enum's order.
    const KeyName &name = keyNames[int(key)];
    // ReadOne answers with the value; portals before version 2 only have Read, which wraps it once more.
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                       QString::fromLatin1(settingsInterface),
                                       oldInterface ? QStringLiteral("Read") : QStringLiteral("ReadOne"));
    call << QString::fromLatin1(name.nameSpace) << QString::fromLatin1(name.key);
    // The watcher is parented to this object, so a call still pending when this object is
    // destroyed is deleted along with it.
    auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, key, oldInterface](QDBusPendingCallWatcher *finished) {
                readFinished(key, oldInterface, finished);
            });
}

void DesktopSettings::readFinished(Key key, bool oldInterface, QDBusPendingCallWatcher *watcher)
{
    // deleteLater() is used because this code runs inside the watcher's own finished signal. The
    // reply is read before the event loop deletes the watcher.
    watcher->deleteLater();
    const QDBusMessage reply = watcher->reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Only an unknown ReadOne is retried, and only once, with Read. The retry passes
        // oldInterface as true, so it cannot loop.
        if (!oldInterface && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            read(key, true);
            return;
        }
        // No portal, no such key, or an error of the portal: the setting stays as it is.
        finishRead();
        return;
    }
    // If a SettingChanged signal with a usable value arrived before this reply, the signal's value
    // wins and the older read result is dropped.
    if (!m_changed[int(key)] && !reply.arguments().isEmpty())
        applyValue(key, reply.arguments().constFirst());
    finishRead();
}

void DesktopSettings::settingChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    // The signal must carry exactly a namespace string, a key string and a value; anything else is
    // ignored.
    if (arguments.size() != 3 || arguments.at(0).metaType() != QMetaType::fromType<QString>() ||
        arguments.at(1).metaType() != QMetaType::fromType<QString>())
        return;
    const QString nameSpace = arguments.at(0).toString();
    const QString key = arguments.at(1).toString();
    for (const Key candidate : {Key::colorScheme, Key::reducedMotion, Key::enableAnimations}) {
        const KeyName &name = keyNames[int(candidate)];
        // Names that match none of the three keys fall through the loop and change nothing.
        if (nameSpace == QLatin1String(name.nameSpace) && key == QLatin1String(name.key)) {
            // Only a usable value replaces the first read's answer; an unusable one changes nothing.
            if (applyValue(candidate, arguments.at(2)))
                m_changed[int(candidate)] = true;
            return;
        }
    }
}

#endif
