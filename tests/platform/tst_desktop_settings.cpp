// The desktop's appearance settings, read from a stand-in of the XDG desktop portal on a private message
// bus that the test starts and stops itself.

#include "platform/ColorSchemeSetting.h"
#include "platform/DesktopSettings.h"
#include "platform/MotionSetting.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <signal.h>
#include <sys/prctl.h>

// QTest columns and QVariant need ColorScheme declared as a metatype.
Q_DECLARE_METATYPE(ColorScheme)

namespace {

// Each setting is addressed by a namespace and a key, matching the Key pairs in
// PortalSettings::values.
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString reducedMotionKey = QStringLiteral("reduced-motion");
const QString animationsKey = QStringLiteral("enable-animations");

// A message bus of the test's own: a dbus-daemon with a configuration that activates no services (so no
// real portal can start on it), ended with the test (also when the test process dies).
class PrivateBus {
public:
    // Writes a configuration into the temporary directory, starts dbus-daemon with it, and reads
    // the bus address from its first line of output. It returns false if the program is missing,
    // the directory or file cannot be made, startup or output takes over 10 s, or the address is
    // empty.
    bool start()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !m_dir.isValid())
            return false;
        const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile config(configPath);
        if (!config.open(QIODevice::WriteOnly))
            return false;
        // The policy lets any connection own any name, which the fixture needs to register the
        // portal's service name on this bus.
        config.write(
            QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                           "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                           "<auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                           "<allow own=\"*\"/></policy></busconfig>\n")
                .arg(m_dir.path())
                .toUtf8());
        config.close();

        // Runs in the child before exec. On Linux it asks the kernel to send the daemon SIGTERM
        // when its parent dies.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start(daemon, {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                                 QStringLiteral("--print-address=1")});
        if (!m_process.waitForStarted(10000))
            return false;
        // The address may arrive in several reads, so this waits until a whole line is there.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                return false;
        }
        m_address = QString::fromUtf8(m_process.readLine()).trimmed();
        return !m_address.isEmpty();
    }

    // Asks politely first, then kills the daemon if it has not ended within 5 s.
    ~PrivateBus()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_address;
};

// A stand-in for the portal's Settings interface: Read and ReadOne answer from a table (a missing key is
// the portal's NotFound error), change() updates the table and announces it like the portal.
class PortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    using Key = std::pair<QString, QString>;

    // Keyed by namespace and key; answer() looks up exactly this pair.
    QMap<Key, QVariant> values;
    // false: an older portal, whose Settings interface has Read only.
    bool hasReadOne = true;
    // true: calls are answered only by releaseReplies(), with the values they were asked for at the time.
    bool holdsReplies = false;
    // Both counters count calls, the refused ReadOne calls of an older portal included.
    int readOneCalls = 0;
    int readCalls = 0;

    void change(const QString &nameSpace, const QString &key, const QVariant &value)
    {
        // The table is updated before the signal, so any read made after the signal sees the new
        // value.
        values[{nameSpace, key}] = value;
        emit SettingChanged(nameSpace, key, QDBusVariant(value));
    }

    void releaseReplies()
    {
        QDBusConnection bus(m_connection);
        // Replies were built when the calls came in, so they carry the values from that moment
        // even after change(). std::exchange empties the list before sending.
        for (const QDBusMessage &reply : std::exchange(m_held, {}))
            bus.send(reply);
    }

    void setConnectionName(const QString &name) { m_connection = name; }

public slots:
    QDBusVariant ReadOne(const QString &nameSpace, const QString &key)
    {
        ++readOneCalls;
        // Once an error reply has been sent from a slot, Qt ignores the slot's return value.
        if (!hasReadOne) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method ReadOne"));
            return {};
        }
        return answer(nameSpace, key, false);
    }

    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        ++readCalls;
        return answer(nameSpace, key, true);
    }

signals:
    void SettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    // Read answers with the value wrapped in a variant twice, and ReadOne with one wrapping. A
    // missing key becomes the NotFound error at once, even while replies are held.
    QDBusVariant answer(const QString &nameSpace, const QString &key, bool wrappedTwice)
    {
        const auto found = values.constFind({nameSpace, key});
        if (found == values.constEnd()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        const QDBusVariant value =
            wrappedTwice ? QDBusVariant(QVariant::fromValue(QDBusVariant(*found))) : QDBusVariant(*found);
        if (holdsReplies) {
            // A delayed reply makes Qt discard the return value. The real reply is built now and
            // sent only by releaseReplies().
            setDelayedReply(true);
            m_held.push_back(message().createReply(QVariant::fromValue(value)));
            return {};
        }
        return value;
    }

    QString m_connection;
    QList<QDBusMessage> m_held;
};

// One test's view of the bus: the portal stand-in on a connection of its own (registered only when asked)
// and a second connection for the reader, both closed at the end.
struct PortalFixture {
    // Connection names are process-wide in Qt, so the counter keeps fixtures apart.
    // portalConnection is declared first, so it increments the counter before readerConnection
    // reads it.
    explicit PortalFixture(const QString &address, bool withPortal = true)
        : portalConnection(QStringLiteral("portal-%1").arg(++counter)),
          readerConnection(QStringLiteral("reader-%1").arg(counter))
    {
        QDBusConnection portalBus = QDBusConnection::connectToBus(address, portalConnection);
        portal.setConnectionName(portalConnection);
        // Without the portal, nothing answers on the portal's name, and the reader's calls fail.
        if (withPortal) {
            portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
            portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
        }
        QDBusConnection::connectToBus(address, readerConnection);
    }

    ~PortalFixture()
    {
        // The settings object is destroyed first, while the reader connection it uses still
        // exists.
        settings.reset();
        QDBusConnection portalBus(portalConnection);
        portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        QDBusConnection::disconnectFromBus(readerConnection);
        QDBusConnection::disconnectFromBus(portalConnection);
    }

    DesktopSettings &start(DesktopSettings::Overrides overrides = {})
    {
        // DesktopSettings writes into motion and colorScheme through these pointers. Calling
        // start() again replaces the previous settings.
        settings = std::make_unique<DesktopSettings>(&motion, &colorScheme, overrides);
        settings->start(QDBusConnection(readerConnection));
        return *settings;
    }

    static inline int counter = 0;
    const QString portalConnection;
    const QString readerConnection;
    PortalSettings portal;
    // These initial values are what the no-portal and override tests expect to remain untouched or
    // be replaced.
    MotionSetting motion{false};
    ColorSchemeSetting colorScheme{ColorScheme::unspecified};
    std::unique_ptr<DesktopSettings> settings;
};

} // namespace

class TestDesktopSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void portalValues_data();
    void portalValues();
    void firstValuesAreRead_data();
    void firstValuesAreRead();
    void changesApplyLive();
    void changeDuringTheFirstReadWins_data();
    void changeDuringTheFirstReadWins();
    void olderPortalWithReadOnly();
    void environmentOverridesWin();
    void overridesFromTheEnvironment_data();
    void overridesFromTheEnvironment();
    void withoutAPortalNothingChanges();
    void withoutABusNothingChanges();

private:
    // One daemon serves every test; each test uses its own pair of connections.
    PrivateBus m_bus;
};

void TestDesktopSettings::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        QSKIP("dbus-daemon is not installed (Debian: the dbus package)");
    QVERIFY2(m_bus.start(), "the private message bus did not start");
}

void TestDesktopSettings::portalValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<std::optional<ColorScheme>>("colorScheme");
    QTest::addColumn<std::optional<bool>>("reducedMotion");
    QTest::addColumn<std::optional<bool>>("animationsEnabled");

    // The same value goes through all three parsers. 0 and 1 are read as a reduced-motion switch
    // but 2 is not, an unknown scheme such as 7 gives unspecified, and only a bool counts for
    // animations.
    QTest::newRow("uint 0") << QVariant(0u) << std::optional(ColorScheme::unspecified) << std::optional(false)
                            << std::optional<bool>();
    QTest::newRow("uint 1") << QVariant(1u) << std::optional(ColorScheme::dark) << std::optional(true)
                            << std::optional<bool>();
    QTest::newRow("uint 2") << QVariant(2u) << std::optional(ColorScheme::light) << std::optional<bool>()
                            << std::optional<bool>();
    QTest::newRow("unknown scheme 7") << QVariant(7u) << std::optional(ColorScheme::unspecified)
                                      << std::optional<bool>() << std::optional<bool>();
    QTest::newRow("int 1") << QVariant(1) << std::optional(ColorScheme::dark) << std::optional(true)
                           << std::optional<bool>();
    // A negative int still yields a scheme, unspecified, while strings and doubles below yield
    // none.
    QTest::newRow("negative") << QVariant(-1) << std::optional(ColorScheme::unspecified)
                              << std::optional<bool>() << std::optional<bool>();
    // A value wrapped twice, the form Read answers with, must be unwrapped to its inner 1.
    QTest::newRow("wrapped twice") << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u))))
                                   << std::optional(ColorScheme::dark) << std::optional(true)
                                   << std::optional<bool>();
    QTest::newRow("string") << QVariant(QStringLiteral("1")) << std::optional<ColorScheme>()
                            << std::optional<bool>() << std::optional<bool>();
    QTest::newRow("double") << QVariant(1.0) << std::optional<ColorScheme>() << std::optional<bool>()
                            << std::optional<bool>();
    QTest::newRow("bool false") << QVariant(false) << std::optional<ColorScheme>() << std::optional<bool>()
                                << std::optional(false);
    QTest::newRow("bool true, wrapped")
        << QVariant::fromValue(QDBusVariant(true)) << std::optional<ColorScheme>() << std::optional<bool>()
        << std::optional(true);
    QTest::newRow("nothing") << QVariant() << std::optional<ColorScheme>() << std::optional<bool>()
                             << std::optional<bool>();
}

void TestDesktopSettings::portalValues()
{
    QFETCH(QVariant, value);
    QFETCH(std::optional<ColorScheme>, colorScheme);
    QFETCH(std::optional<bool>, reducedMotion);
    QFETCH(std::optional<bool>, animationsEnabled);

    QCOMPARE(DesktopSettings::colorSchemeFromPortal(value), colorScheme);
    QCOMPARE(DesktopSettings::reducedMotionFromPortal(value), reducedMotion);
    QCOMPARE(DesktopSettings::animationsEnabledFromPortal(value), animationsEnabled);
}

void TestDesktopSettings::firstValuesAreRead_data()
{
    QTest::addColumn<QVariant>("colorScheme");
    QTest::addColumn<QVariant>("reducedMotion");
    QTest::addColumn<QVariant>("animations");
    QTest::addColumn<ColorScheme>("expectedScheme");
    QTest::addColumn<bool>("expectedReduceMotion");

    QTest::newRow("dark, reduced") << QVariant(1u) << QVariant(1u) << QVariant(true) << ColorScheme::dark
                                   << true;
    QTest::newRow("light, full motion")
        << QVariant(2u) << QVariant(0u) << QVariant(false) << ColorScheme::light << false;
    // With no reduced-motion key, animations turned off mean reduced motion.
    QTest::newRow("no preference; GNOME animations off")
        << QVariant(0u) << QVariant() << QVariant(false) << ColorScheme::unspecified << true;
    QTest::newRow("only GNOME animations on")
        << QVariant() << QVariant() << QVariant(true) << ColorScheme::unspecified << false;
    // The string 5 for animations is not a bool, so it is ignored and the initial false remains.
    QTest::newRow("malformed values are ignored")
        << QVariant(QStringLiteral("dark")) << QVariant(QStringLiteral("yes")) << QVariant(5u)
        << ColorScheme::unspecified << false;
}

void TestDesktopSettings::firstValuesAreRead()
{
    QFETCH(QVariant, colorScheme);
    QFETCH(QVariant, reducedMotion);
    QFETCH(QVariant, animations);
    QFETCH(ColorScheme, expectedScheme);
    QFETCH(bool, expectedReduceMotion);

    PortalFixture fixture(m_bus.address());
    if (colorScheme.isValid())
        fixture.portal.values[{appearance, colorSchemeKey}] = colorScheme;
    if (reducedMotion.isValid())
        fixture.portal.values[{appearance, reducedMotionKey}] = reducedMotion;
    if (animations.isValid())
        fixture.portal.values[{gnomeInterface, animationsKey}] = animations;

    DesktopSettings &settings = fixture.start();
    QSignalSpy settled(&settings, &DesktopSettings::settled);
    // start() returns before any answer arrives. Settled comes only after all three reads, and its
    // signal fires once.
    QVERIFY(!settings.isSettled()); // nothing waits for the bus
    QTRY_VERIFY(settings.isSettled());
    QCOMPARE(settled.count(), 1);
    QCOMPARE(fixture.colorScheme.colorScheme(), expectedScheme);
    QCOMPARE(fixture.motion.reduceMotion(), expectedReduceMotion);
    // One ReadOne per key; Read is never used while ReadOne works.
    QCOMPARE(fixture.portal.readOneCalls, 3);
    QCOMPARE(fixture.portal.readCalls, 0);
}

void TestDesktopSettings::changesApplyLive()
{
    PortalFixture fixture(m_bus.address());
    fixture.portal.values[{appearance, colorSchemeKey}] = 2u;
    fixture.portal.values[{gnomeInterface, animationsKey}] = true;
    DesktopSettings &settings = fixture.start();
    QTRY_VERIFY(settings.isSettled());
    QCOMPARE(fixture.colorScheme.colorScheme(), ColorScheme::light);
    QCOMPARE(fixture.motion.reduceMotion(), false);

    // The spies start after settling, so they count live changes only.
    QSignalSpy schemes(&fixture.colorScheme, &ColorSchemeSetting::colorSchemeChanged);
    QSignalSpy motions(&fixture.motion, &MotionSetting::reduceMotionChanged);

    fixture.portal.change(appearance, colorSchemeKey, 1u);
    QTRY_COMPARE(fixture.colorScheme.colorScheme(), ColorScheme::dark);

    // GNOME's switch counts while the desktop-wide key is missing ...
    fixture.portal.change(gnomeInterface, animationsKey, false);
    QTRY_COMPARE(fixture.motion.reduceMotion(), true);
    // ... and the desktop-wide key wins once it is there.
    fixture.portal.change(appearance, reducedMotionKey, 0u);
    QTRY_COMPARE(fixture.motion.reduceMotion(), false);
    // The desktop-wide key is now 0, so turning animations off again changes nothing.
    fixture.portal.change(gnomeInterface, animationsKey, false);
    fixture.portal.change(appearance, colorSchemeKey, 0u);
    QTRY_COMPARE(fixture.colorScheme.colorScheme(), ColorScheme::unspecified);
    QCOMPARE(fixture.motion.reduceMotion(), false);

    // Other settings and malformed values change nothing.
    fixture.portal.change(appearance, QStringLiteral("accent-color"), 1u);
    // A string scheme is ignored, and the scheme stays unspecified.
    fixture.portal.change(appearance, colorSchemeKey, QStringLiteral("dark"));
    fixture.portal.change(QStringLiteral("org.example.other"), reducedMotionKey, 1u);
    fixture.portal.change(appearance, reducedMotionKey, 1u); // a marker that everything before arrived
    QTRY_COMPARE(fixture.motion.reduceMotion(), true);
    QCOMPARE(fixture.colorScheme.colorScheme(), ColorScheme::unspecified);

    // Schemes went light→dark→unspecified, making 2 changes. Motion went false→true→false→true,
    // making 3; the later change to animations counted for nothing.
    QCOMPARE(schemes.count(), 2);
    QCOMPARE(motions.count(), 3);
}

void TestDesktopSettings::changeDuringTheFirstReadWins_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("changed");
    QTest::addColumn<ColorScheme>("colorScheme");
    QTest::addColumn<bool>("reduceMotion");
    // The first reads answer light and reduced motion (neither is the settings' initial value).
    QTest::newRow("colour scheme changed to dark")
        << colorSchemeKey << QVariant(1u) << ColorScheme::dark << true;
    QTest::newRow("reduced motion turned off")
        << reducedMotionKey << QVariant(0u) << ColorScheme::light << false;
    // A change the application cannot use changes nothing, and the first answer still counts.
    QTest::newRow("colour scheme as a string")
        << colorSchemeKey << QVariant(QStringLiteral("dark")) << ColorScheme::light << true;
    QTest::newRow("reduced motion out of range")
        << reducedMotionKey << QVariant(5u) << ColorScheme::light << true;
}

void TestDesktopSettings::changeDuringTheFirstReadWins()
{
    QFETCH(QString, key);
    QFETCH(QVariant, changed);
    QFETCH(ColorScheme, colorScheme);
    QFETCH(bool, reduceMotion);

    PortalFixture fixture(m_bus.address());
    fixture.portal.values[{appearance, colorSchemeKey}] = 2u;
    fixture.portal.values[{appearance, reducedMotionKey}] = 1u;
    // Replies wait for releaseReplies(), so the change below arrives while the first reads are
    // still unanswered.
    fixture.portal.holdsReplies = true;
    QCOMPARE(fixture.colorScheme.colorScheme(), ColorScheme::unspecified);
    QVERIFY(!fixture.motion.reduceMotion());
    DesktopSettings &settings = fixture.start();
    // All three calls must have reached the portal before the change is emitted. The missing
    // animations key is answered with NotFound at once.
    QTRY_COMPARE(fixture.portal.readOneCalls, 3);

    fixture.portal.change(appearance, key, changed);
    // The first reads were asked before the change: their answers are older and must not undo a
    // usable change, and are kept after an unusable one. The bus delivers the portal's messages in
    // the order it sent them, so the change arrives before the answers.
    fixture.portal.releaseReplies();
    // The three first reads answer only after the change.
    QTRY_VERIFY(settings.isSettled());
    QCOMPARE(fixture.colorScheme.colorScheme(), colorScheme);
    QCOMPARE(fixture.motion.reduceMotion(), reduceMotion);
}

void TestDesktopSettings::olderPortalWithReadOnly()
{
    PortalFixture fixture(m_bus.address());
    // Each ReadOne is refused, so every key falls back to Read, making 3 calls of each.
    fixture.portal.hasReadOne = false;
    fixture.portal.values[{appearance, colorSchemeKey}] = 1u;
    fixture.portal.values[{gnomeInterface, animationsKey}] = false;
    DesktopSettings &settings = fixture.start();
    QTRY_VERIFY(settings.isSettled());
    QCOMPARE(fixture.colorScheme.colorScheme(), ColorScheme::dark);
    QCOMPARE(fixture.motion.reduceMotion(), true);
    QCOMPARE(fixture.portal.readOneCalls, 3);
    QCOMPARE(fixture.portal.readCalls, 3);
}

void TestDesktopSettings::environmentOverridesWin()
{
    PortalFixture fixture(m_bus.address());
    fixture.portal.values[{appearance, colorSchemeKey}] = 1u;
    fixture.portal.values[{appearance, reducedMotionKey}] = 1u;

    DesktopSettings::Overrides overrides;
    overrides.reduceMotion = false;
    overrides.colorScheme = ColorScheme::light;
    // Set opposite to the override, so the next check shows that start() applied the override.
    fixture.motion.setReduceMotion(true);
    DesktopSettings &settings = fixture.start(overrides);
    // The overrides apply at once ...
    QCOMPARE(fixture.motion.reduceMotion(), false);
    QCOMPARE(fixture.colorScheme.colorScheme(), ColorScheme::light);
    // ... and neither the first values nor changes undo them. A second reader on the same connection hears
    // the same signals in the same order: once it has heard the last one, so has the first.
    QTRY_VERIFY(settings.isSettled());
    MotionSetting witnessMotion(false);
    ColorSchemeSetting witnessScheme;
    // The witness has no overrides, so its values follow every change the portal announces.
    DesktopSettings witness(&witnessMotion, &witnessScheme, {});
    witness.start(QDBusConnection(fixture.readerConnection));
    QTRY_VERIFY(witness.isSettled());
    fixture.portal.change(gnomeInterface, animationsKey, true);
    fixture.portal.change(appearance, reducedMotionKey, 0u);
    fixture.portal.change(appearance, reducedMotionKey, 1u);
    fixture.portal.change(appearance, colorSchemeKey, 2u);
    fixture.portal.change(appearance, colorSchemeKey, 1u);
    // The witness reaching dark means the last change arrived. The overridden values below must
    // still be the overrides.
    QTRY_COMPARE(witnessScheme.colorScheme(), ColorScheme::dark);
    QCOMPARE(witnessMotion.reduceMotion(), true);
    QCOMPARE(fixture.motion.reduceMotion(), false);
    QCOMPARE(fixture.colorScheme.colorScheme(), ColorScheme::light);
}

void TestDesktopSettings::overridesFromTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("reduceMotion");
    QTest::addColumn<QByteArray>("appearance");
    QTest::addColumn<std::optional<bool>>("expectedReduceMotion");
    QTest::addColumn<std::optional<ColorScheme>>("expectedScheme");

    QTest::newRow("unset") << QByteArray() << QByteArray() << std::optional<bool>()
                           << std::optional<ColorScheme>();
    QTest::newRow("1, dark") << QByteArray("1") << QByteArray("dark") << std::optional(true)
                             << std::optional(ColorScheme::dark);
    // Blanks and letter case are ignored, and off reads as false.
    QTest::newRow("off, Light with blanks") << QByteArray("off") << QByteArray(" Light ")
                                            << std::optional(false) << std::optional(ColorScheme::light);
    // Unknown words yield no override at all.
    QTest::newRow("unknown words") << QByteArray("maybe") << QByteArray("sepia") << std::optional<bool>()
                                   << std::optional<ColorScheme>();
}

void TestDesktopSettings::overridesFromTheEnvironment()
{
    QFETCH(QByteArray, reduceMotion);
    QFETCH(QByteArray, appearance);
    QFETCH(std::optional<bool>, expectedReduceMotion);
    QFETCH(std::optional<ColorScheme>, expectedScheme);

    const QByteArray savedMotion = qgetenv("DUVAZUDA_REDUCE_MOTION");
    const bool hadMotion = qEnvironmentVariableIsSet("DUVAZUDA_REDUCE_MOTION");
    // A null QByteArray, as in the unset row, removes the variable instead of setting it to empty.
    const auto set = [](const char *name, const QByteArray &value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("DUVAZUDA_REDUCE_MOTION", reduceMotion);
    set("DUVAZUDA_APPEARANCE", appearance);
    // Overrides are read from the environment when fromEnvironment() is called, so the variables
    // can be restored right after.
    const DesktopSettings::Overrides overrides = DesktopSettings::Overrides::fromEnvironment();
    set("DUVAZUDA_REDUCE_MOTION", hadMotion ? savedMotion : QByteArray());
    qunsetenv("DUVAZUDA_APPEARANCE");

    QCOMPARE(overrides.reduceMotion, expectedReduceMotion);
    QCOMPARE(overrides.colorScheme, expectedScheme);
}

void TestDesktopSettings::withoutAPortalNothingChanges()
{
    PortalFixture fixture(m_bus.address(), false);
    fixture.motion.setReduceMotion(true);
    DesktopSettings &settings = fixture.start();
    // The reads fail because no portal answers, yet the settings still settle and leave the values
    // as they were.
    QTRY_VERIFY(settings.isSettled());
    QCOMPARE(fixture.motion.reduceMotion(), true);
    QCOMPARE(fixture.colorScheme.colorScheme(), ColorScheme::unspecified);
}

void TestDesktopSettings::withoutABusNothingChanges()
{
    const QString name = QStringLiteral("no-bus");
    // A socket path that does not exist, so the connection fails at once.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/duvazuda-bus"), name);
    QVERIFY(!bus.isConnected());
    MotionSetting motion(true);
    ColorSchemeSetting colorScheme(ColorScheme::light);
    DesktopSettings settings(&motion, &colorScheme, {});
    settings.start(bus);
    // Without a connection, start() settles right away, before the event loop runs.
    QVERIFY(settings.isSettled());
    QCOMPARE(motion.reduceMotion(), true);
    QCOMPARE(colorScheme.colorScheme(), ColorScheme::light);
    // The failed connection still holds its name until it is removed.
    QDBusConnection::disconnectFromBus(name);
}

QTEST_GUILESS_MAIN(TestDesktopSettings)
#include "tst_desktop_settings.moc"
