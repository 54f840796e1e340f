#pragma once

#include "platform/ColorSchemeSetting.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class MotionSetting;
class QVariant;

#ifdef DUVAZUDA_DESKTOP_PORTAL
#include <QDBusConnection>
class QDBusMessage;
class QDBusPendingCallWatcher;
#endif

// Follows the desktop's appearance settings (reduce motion and the colour scheme) and keeps the two
// observable settings of the application up to date, live.
//
// Linux and other free desktops: the XDG desktop portal's Settings interface on the session bus
// (org.freedesktop.portal.Desktop): "org.freedesktop.appearance" "color-scheme" (0 no preference, 1 dark,
// 2 light) and "reduced-motion" (0 or 1), with "org.gnome.desktop.interface" "enable-animations" as the
// fallback for reduce motion; its SettingChanged signal is followed. Every call is asynchronous, so start-up
// never waits for the bus; without a bus or a portal nothing changes. macOS: the system's settings, read
// by the settings themselves (MotionPreference, the platform palette).
//
// The environment variables DUVAZUDA_REDUCE_MOTION and DUVAZUDA_APPEARANCE override the desktop: a setting
// they fix is never changed.
class DesktopSettings : public QObject {
    Q_OBJECT

public:
    struct Overrides {
        std::optional<bool> reduceMotion;
        std::optional<ColorScheme> colorScheme;

        // DUVAZUDA_REDUCE_MOTION (1/true/yes/on or 0/false/no/off) and DUVAZUDA_APPEARANCE (light or dark).
        static Overrides fromEnvironment();
    };

    // `motion` and `colorScheme` are the settings to keep up to date (the ones the application made).
    DesktopSettings(MotionSetting *motion, ColorSchemeSetting *colorScheme, Overrides overrides,
                    QObject *parent = nullptr);
    ~DesktopSettings() override;

    // Starts following the desktop: on free desktops the portal on the session bus.
    void start();
#ifdef DUVAZUDA_DESKTOP_PORTAL
    // Starts following the portal on `bus` (tests give a private bus).
    void start(const QDBusConnection &bus);
#endif

    // True once every first read has been answered (or failed); at once where nothing is read.
    bool isSettled() const
    {
        return m_pendingReads == 0;
    }

    // A portal value: a D-Bus variant (possibly wrapped more than once) holding an unsigned or signed
    // integer for "color-scheme" and "reduced-motion", a boolean for "enable-animations". Anything else,
    // out-of-range numbers included, is no value.
    static std::optional<ColorScheme> colorSchemeFromPortal(const QVariant &value);
    static std::optional<bool> reducedMotionFromPortal(const QVariant &value);
    static std::optional<bool> animationsEnabledFromPortal(const QVariant &value);

signals:
    // Emitted once, when the first reads have all been answered.
    void settled();

private:
    enum class Key { colorScheme, reducedMotion, enableAnimations };

    // Applies a portal value; false when it is not usable (nothing changes then).
    bool applyValue(Key key, const QVariant &value);
    void applyMotion();
    void finishRead();

#ifdef DUVAZUDA_DESKTOP_PORTAL
    void read(Key key, bool oldInterface);
    void readFinished(Key key, bool oldInterface, QDBusPendingCallWatcher *watcher);

private slots:
    // SettingChanged(namespace, key, value), taken as the whole message.
    void settingChanged(const QDBusMessage &message);

private:
    std::optional<QDBusConnection> m_bus;
#endif

    QPointer<MotionSetting> m_motion;
    QPointer<ColorSchemeSetting> m_colorScheme;
    const Overrides m_overrides;

    std::optional<bool> m_reducedMotion;    // "org.freedesktop.appearance" "reduced-motion"
    std::optional<bool> m_enableAnimations; // "org.gnome.desktop.interface" "enable-animations"
    // Keys the portal has announced a usable change for: a first read answered later is older and is
    // dropped.
    bool m_changed[3] = {false, false, false};
    int m_pendingReads = 0;
};
