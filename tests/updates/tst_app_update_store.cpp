/*
 * Tests the update store, which combines the update service, a key-value defaults store, a clock
 * and a sleep function into the app's update state. A Fixture wires fakes for all four: tests seed
 * a JSON snapshot under snapshotKey, build the store with make(), drive checkForUpdates or
 * runAutomaticChecks, then read the derived values, change signals and the snapshot written back.
 * They cover status per build and system version, the 24-hour schedule, callers sharing one check,
 * cancellation leaving no trace, snapshot persistence and parsing, and the version helpers.
 * Holding the fake service lets a test inspect the store mid-check.
 */
#include "UpdateTestSupport.h"
#include "network/TransportError.h"

#include "platform/ApplicationVersion.h"
#include "projects/ReferenceDate.h"
#include "support/FakeAppUpdateService.h"
#include "support/MemoryKeyValueStore.h"
#include "support/ScriptedSleep.h"
#include "support/TestClock.h"
#include "updates/AppUpdateStore.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using UpdateTest::validRelease;

namespace {

// Expected texts, compared with statusText and errorMessage in several tests.
const QString failedText = QStringLiteral("Couldn’t check for updates. Check your connection and try again.");
const QString neverCheckedText =
    QStringLiteral("Checks for updates automatically every 24 hours while the app is open.");
// The running app's build: releases above 10 are newer, while 10 and below count as up to date.
constexpr qint64 currentBuild = 10;

TransportError connectionLost()
{
    // A transport failure the store treats as a failed check, unlike OperationCanceledError, which
    // checkOutcomes shows counts as cancelled.
    return TransportError(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed"));
}

// A store over fakes: a settable clock, scripted feed, in-memory defaults and a sleep that only
// records. Members outlive the store's tasks because the store is destroyed first.
struct Fixture {
    // Time the store reads through clock.function(); advance moves it forward by seconds.
    TestClock clock;
    // Shared pointers because the store holds them too; snapshotRoundTrip hands one fixture's
    // defaults to another.
    std::shared_ptr<FakeAppUpdateService> service = std::make_shared<FakeAppUpdateService>();
    std::shared_ptr<MemoryKeyValueStore> defaults = std::make_shared<MemoryKeyValueStore>();
    // Records each pause the store asks for and keeps the caller waiting until woken or stopped.
    ScriptedSleep sleep;
    std::unique_ptr<AppUpdateStore> store;

    // The destructor body runs before any member is destroyed, so the store ends while the clock,
    // service, defaults and sleep it uses are still alive.
    ~Fixture() { store.reset(); }

    // The macOS feed's rules unless told otherwise.
    AppUpdateStore &make(const QString &systemVersion = QStringLiteral("14.4.1"),
                         const ReleaseFeed &feed = ReleaseFeed::forMacOS())
    {
        // The store reads the snapshot from defaults here; version "1.0", build 10 and
        // systemVersion feed the derived values.
        store = std::make_unique<AppUpdateStore>(service, defaults, clock.function(), QStringLiteral("1.0"),
                                                 currentBuild, systemVersion, sleep.function(),
                                                 UpdateTest::websiteHost, feed);
        return *store;
    }

    double secondsAgo(double seconds) const
    {
        // A timestamp `seconds` before now, in the seconds-since-reference unit the snapshot
        // stores; a negative argument gives a time in the future.
        return ReferenceDate::secondsSinceReference(clock.now()) - seconds;
    }

    // Writes a snapshot as the store would find it at start-up.
    void storeSnapshot(const QJsonObject &snapshot)
    {
        // Tests call this before make(), so the new store restores what it writes.
        defaults->setBytes(AppUpdateStore::snapshotKey,
                           QJsonDocument(snapshot).toJson(QJsonDocument::Compact));
    }

    QJsonObject storedSnapshot() const
    {
        // A missing key reads as empty bytes, which parse to an empty object.
        return QJsonDocument::fromJson(defaults->bytes(AppUpdateStore::snapshotKey).value_or(QByteArray()))
            .object();
    }

    // Runs checkForUpdates to its end.
    bool check(bool manual)
    {
        bool done = false;
        UpdateTest::markDone(store->checkForUpdates(manual, {}), &done);
        // False if the check has not finished within five seconds.
        return QTest::qWaitFor([&] { return done; }, 5000);
    }
};

// validRelease() with a download link that ends in `suffix`.
AppRelease releaseWithSuffix(qint64 build, const QString &suffix)
{
    // Only the download link is replaced, so the suffix is the sole difference from a release the
    // macOS feed accepts.
    AppRelease release = validRelease(build);
    release.downloadURL = QStringLiteral("https://www.duvazuda.example/downloads/duvazuda-2.0") + suffix;
    return release;
}

} // namespace

// Registered so feeds can be stored in data-driven test columns.
Q_DECLARE_METATYPE(ReleaseFeed)

class TestAppUpdateStore : public QObject {
    Q_OBJECT

private slots:
    // Each row seeds a snapshot and a running system version, optionally leaves a check held or
    // failed, then expects the derived values. A newer build is available only when the system is
    // at least the minimum, and the notice shows only for an available build that was not
    // dismissed.
    void derivedValues_data()
    {
        QTest::addColumn<qint64>("build"); // 0: no release
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("system");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<qint64>("dismissed");  // 0: none
        QTest::addColumn<QString>("situation"); // idle, checking or failed
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("incompatible");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<QString>("status");

        const QString availableText = QStringLiteral("Version 2.0 is available.");
        const QString needs15 = QStringLiteral("Version 2.0 requires macOS 15.0 or later.");
        const QString upToDate = QStringLiteral("You’re up to date.");
        // Returning a reference_wrapper avoids copying the row, so the << chain fills the row that
        // newRow created.
        const auto row = [](const char *name) { return std::ref(QTest::newRow(name)); };
        // clang-format off
        row("never checked")            << qint64(0)  << "14.0" << "14.4.1" << false << qint64(0)  << "idle"     << false << false << false << neverCheckedText;
        row("same build")               << qint64(10) << "14.0" << "14.4.1" << true  << qint64(0)  << "idle"     << false << false << false << upToDate;
        row("older build")              << qint64(9)  << "14.0" << "14.4.1" << true  << qint64(0)  << "idle"     << false << false << false << upToDate;
        row("newer build")              << qint64(11) << "14.0" << "14.4.1" << true  << qint64(0)  << "idle"     << true  << false << true  << availableText;
        row("needs a newer system")     << qint64(11) << "15.0" << "14.4.1" << true  << qint64(0)  << "idle"     << false << true  << false << needs15;
        // 15.0.0 counts as equal to 15.0, since missing parts count as zero, so the update is
        // available.
        row("system equals minimum")    << qint64(11) << "15.0" << "15.0.0" << true  << qint64(0)  << "idle"     << true  << false << true  << availableText;
        row("minimum 14 on 14")         << qint64(11) << "14"   << "14"     << true  << qint64(0)  << "idle"     << true  << false << true  << availableText;
        row("patch below minimum")      << qint64(11) << "14.4.2" << "14.4.1" << true << qint64(0) << "idle"     << false << true  << false << "Version 2.0 requires macOS 14.4.2 or later.";
        // A system version that does not parse is below any minimum, so the newer build is
        // incompatible.
        row("system version unknown")   << qint64(11) << "14.0" << "Debian" << true  << qint64(0)  << "idle"     << false << true  << false << "Version 2.0 requires macOS 14.0 or later.";
        // A build that is not newer is up to date even if its minimum is above the system;
        // incompatibility needs a newer build.
        row("same build needs newer system") << qint64(10) << "15.0" << "14.4.1" << true << qint64(0) << "idle" << false << false << false << upToDate;
        // Dismissing hides only the notice; the update stays available and in the status text.
        row("dismissed this build")     << qint64(11) << "14.0" << "14.4.1" << true  << qint64(11) << "idle"     << true  << false << false << availableText;
        row("dismissed another build")  << qint64(11) << "14.0" << "14.4.1" << true  << qint64(10) << "idle"     << true  << false << true  << availableText;
        // Mid-check the status text changes while the known release stays available.
        row("checking")                 << qint64(11) << "14.0" << "14.4.1" << true  << qint64(0)  << "checking" << true  << false << true  << "Checking for updates…";
        // A failed check keeps the earlier release and only changes the status text.
        row("failed keeps the release") << qint64(11) << "14.0" << "14.4.1" << true  << qint64(0)  << "failed"   << true  << false << true  << failedText;
        row("failed, never checked")    << qint64(0)  << "14.0" << "14.4.1" << false << qint64(0)  << "failed"   << false << false << false << failedText;
        // clang-format on
    }

    // The Linux feed never compares the minimum system version with the running system: a newer
    // build is available whatever the two say, and the incompatible state never arises.
    void linuxFeedNeverIncompatible_data()
    {
        QTest::addColumn<qint64>("build");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("system");
        QTest::addColumn<bool>("available");

        QTest::newRow("needs a newer macOS") << qint64(11) << "15.0"
                                             << "14.4.1" << true;
        QTest::newRow("minimum far beyond the system") << qint64(11) << "99.0"
                                                       << "12.0.0" << true;
        QTest::newRow("system version unknown") << qint64(11) << "14.0"
                                                << "Debian" << true;
        QTest::newRow("system version empty") << qint64(11) << "14.0"
                                              << "" << true;
        QTest::newRow("same build") << qint64(10) << "15.0"
                                    << "14.4.1" << false;
    }

    void linuxFeedNeverIncompatible()
    {
        QFETCH(qint64, build);
        QFETCH(QString, minimum);
        QFETCH(QString, system);
        QFETCH(bool, available);

        Fixture f;
        // A Debian link, the only suffix the Linux feed adopts.
        AppRelease release = releaseWithSuffix(build, QStringLiteral(".deb"));
        release.minimumSystemVersion = minimum;
        f.service->succeed(release);
        AppUpdateStore &store = f.make(system, ReleaseFeed::forLinux());
        QVERIFY(f.check(true));
        // Adopted even when the minimum is far above the running system.
        QCOMPARE(store.latestRelease(), std::optional<AppRelease>(release));
        QCOMPARE(store.errorMessage(), std::nullopt);
        QCOMPARE(bool(store.availableUpdate()), available);
        QCOMPARE(store.incompatibleUpdate(), std::nullopt);
        QCOMPARE(store.shouldShowNotice(), available);
        QCOMPARE(store.statusText(), available ? QStringLiteral("Version 2.0 is available.")
                                               : QStringLiteral("You’re up to date."));
    }

    // A release is adopted, from a check or from the snapshot, only when its link names the kind of
    // file of the store's own feed: a disk image on macOS, a Debian package on Linux.
    void downloadSuffixFollowsTheFeed_data()
    {
        QTest::addColumn<ReleaseFeed>("feed");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("adopted");

        QTest::newRow("macOS feed, disk image") << ReleaseFeed::forMacOS() << ".dmg" << true;
        QTest::newRow("macOS feed, Debian package") << ReleaseFeed::forMacOS() << ".deb" << false;
        QTest::newRow("Linux feed, Debian package") << ReleaseFeed::forLinux() << ".deb" << true;
        QTest::newRow("Linux feed, disk image") << ReleaseFeed::forLinux() << ".dmg" << false;
    }

    void downloadSuffixFollowsTheFeed()
    {
        QFETCH(ReleaseFeed, feed);
        QFETCH(QString, suffix);
        QFETCH(bool, adopted);
        const AppRelease release = releaseWithSuffix(11, suffix);

        // A refused release from a check is not adopted and sets the failure message.
        Fixture checked;
        checked.service->succeed(release);
        AppUpdateStore &store = checked.make(QStringLiteral("14.4.1"), feed);
        QVERIFY(checked.check(true));
        QCOMPARE(store.latestRelease().has_value(), adopted);
        QCOMPARE(store.availableUpdate().has_value(), adopted);
        QCOMPARE(store.errorMessage(), adopted ? std::nullopt : std::optional<QString>(failedText));

        // The same release seeded as a snapshot: refusing it drops the lastCheckedAt stored with
        // it too.
        Fixture restored;
        restored.storeSnapshot({{"release", release.toJson()}, {"lastCheckedAt", restored.secondsAgo(60)}});
        AppUpdateStore &later = restored.make(QStringLiteral("14.4.1"), feed);
        QCOMPARE(later.latestRelease().has_value(), adopted);
        QCOMPARE(later.lastCheckedAt().has_value(), adopted);
    }

    void derivedValues()
    {
        QFETCH(qint64, build);
        QFETCH(QString, minimum);
        QFETCH(QString, system);
        QFETCH(bool, checked);
        QFETCH(qint64, dismissed);
        QFETCH(QString, situation);

        Fixture f;
        QJsonObject snapshot;
        // Build 0 seeds no release, and lastCheckedAt is only written together with a release.
        if (build > 0) {
            AppRelease release = validRelease(build);
            release.minimumSystemVersion = minimum;
            snapshot.insert("release", release.toJson());
            if (checked)
                snapshot.insert("lastCheckedAt", f.secondsAgo(3600));
        }
        // dismissedBuild is seeded even when there is no release.
        if (dismissed > 0)
            snapshot.insert("dismissedBuild", dismissed);
        f.storeSnapshot(snapshot);
        AppUpdateStore &store = f.make(system);

        bool done = false;
        if (situation == QLatin1String("checking")) {
            // The held service keeps the check open, so the values below are read while isChecking
            // is true.
            f.service->setHeld(true);
            UpdateTest::markDone(store.checkForUpdates(true, {}), &done);
            QTRY_VERIFY(store.isChecking());
        } else if (situation == QLatin1String("failed")) {
            f.service->failWith(connectionLost());
            QVERIFY(f.check(true));
            QCOMPARE(store.errorMessage(), failedText);
        }

        QTEST(bool(store.availableUpdate()), "available");
        QTEST(bool(store.incompatibleUpdate()), "incompatible");
        QTEST(store.shouldShowNotice(), "notice");
        QTEST(store.statusText(), "status");
        if (store.availableUpdate())
            QCOMPARE(store.availableUpdate(), store.latestRelease());
        if (store.incompatibleUpdate())
            QCOMPARE(store.incompatibleUpdate(), store.latestRelease());
        // The Qt property returns the same text as the getter.
        QCOMPARE(store.property("statusText").toString(), store.statusText());
        QCOMPARE(store.lastCheckedAt().has_value(), checked);
        // Lets the held check of the checking row finish before the test ends.
        f.service->releaseHeld();
        if (situation == QLatin1String("checking"))
            QTRY_VERIFY(done);
    }

    // An automatic check runs only when the last attempt is 24 hours old or more, or lies in the
    // future; a manual one always runs.
    void schedule_data()
    {
        QTest::addColumn<QVariant>("attemptSecondsAgo"); // invalid: never attempted
        QTest::addColumn<bool>("manual");
        QTest::addColumn<int>("requests");
        QTest::newRow("never attempted") << QVariant() << false << 1;
        QTest::newRow("just now") << QVariant(0.0) << false << 0;
        QTest::newRow("an hour ago") << QVariant(3600.0) << false << 0;
        // 86399 seconds holds the check back and 86400 lets it run, so exactly one day counts as
        // due.
        QTest::newRow("a second short of a day") << QVariant(86399.0) << false << 0;
        QTest::newRow("a day ago") << QVariant(86400.0) << false << 1;
        QTest::newRow("25 hours ago") << QVariant(90000.0) << false << 1;
        // An attempt dated one second in the future does not hold the check back.
        QTest::newRow("in the future") << QVariant(-1.0) << false << 1;
        QTest::newRow("manual an hour ago") << QVariant(3600.0) << true << 1;
        QTest::newRow("manual just now") << QVariant(0.0) << true << 1;
    }

    void schedule()
    {
        QFETCH(QVariant, attemptSecondsAgo);
        QFETCH(bool, manual);
        QFETCH(int, requests);
        Fixture f;
        if (attemptSecondsAgo.isValid())
            f.storeSnapshot({{"lastAttemptAt", f.secondsAgo(attemptSecondsAgo.toDouble())}});
        f.make();
        f.service->succeed(validRelease());
        QVERIFY(f.check(manual));
        QCOMPARE(f.service->callCount(), requests);
        // The snapshot seeded no release, so one exists only if a request was sent.
        QCOMPARE(f.store->latestRelease().has_value(), requests > 0);
    }

    // The pause runAutomaticChecks takes after each pass.
    void automaticPause_data()
    {
        QTest::addColumn<QVariant>("attemptSecondsAgo");
        QTest::addColumn<QString>("outcome"); // success, failure or cancelled
        QTest::addColumn<int>("requests");
        QTest::addColumn<double>("pause");
        QTest::newRow("first check fails") << QVariant() << "failure" << 1 << 86400.0;
        QTest::newRow("first check succeeds") << QVariant() << "success" << 1 << 86400.0;
        QTest::newRow("attempted an hour ago") << QVariant(3600.0) << "success" << 0 << 82800.0;
        QTest::newRow("due in 20 seconds") << QVariant(86380.0) << "success" << 0 << 60.0;
        // A future attempt counts as due, so a check runs and a full day's pause follows.
        QTest::newRow("attempt in the future") << QVariant(-3600.0) << "success" << 1 << 86400.0;
        QTest::newRow("transfer cancelled") << QVariant() << "cancelled" << 1 << 60.0;
    }

    void automaticPause()
    {
        QFETCH(QVariant, attemptSecondsAgo);
        QFETCH(QString, outcome);
        QFETCH(int, requests);
        QFETCH(double, pause);
        Fixture f;
        if (attemptSecondsAgo.isValid())
            f.storeSnapshot({{"lastAttemptAt", f.secondsAgo(attemptSecondsAgo.toDouble())}});
        AppUpdateStore &store = f.make();
        if (outcome == QLatin1String("success"))
            f.service->succeed(validRelease());
        else if (outcome == QLatin1String("failure"))
            f.service->failWith(connectionLost());
        else
            f.service->failWith(
                TransportError(QNetworkReply::OperationCanceledError, QStringLiteral("cancelled")));

        std::stop_source source;
        bool done = false;
        UpdateTest::markDone(store.runAutomaticChecks(source.get_token()), &done);
        // One waiting sleeper means the first pass has ended and the loop is paused.
        QTRY_COMPARE(f.sleep.waitingCount(), 1);
        QCOMPARE(f.service->callCount(), requests);
        // Seconds converted to the milliseconds the sleep records, e.g. 82800.0 gives 82800000.
        QCOMPARE(f.sleep.durations(),
                 QList<std::chrono::milliseconds>{std::chrono::milliseconds(qint64(pause * 1000))});
        // Stopping the token ends the loop from its sleep without another request.
        source.request_stop();
        QTRY_VERIFY(done);
        QCOMPARE(f.service->callCount(), requests);
    }

    void automaticChecksRepeatDaily()
    {
        Fixture f;
        AppUpdateStore &store = f.make();
        f.service->failWith(connectionLost());
        std::stop_source source;
        bool done = false;
        UpdateTest::markDone(store.runAutomaticChecks(source.get_token()), &done);
        QTRY_COMPARE(f.sleep.waitingCount(), 1);
        QCOMPARE(f.service->callCount(), 1);

        // Another window's schedule within the day does not repeat the failed attempt.
        f.clock.advance(3600);
        QVERIFY(f.check(false));
        QCOMPARE(f.service->callCount(), 1);
        QCOMPARE(store.errorMessage(), failedText);

        // Woken a day after the attempt: the next pass checks again and succeeds.
        f.clock.advance(86400 - 3600);
        f.service->succeed(validRelease());
        f.sleep.wakeAll();
        QTRY_COMPARE(f.sleep.waitingCount(), 1);
        QCOMPARE(f.service->callCount(), 2);
        QVERIFY(!store.errorMessage());
        QVERIFY(store.latestRelease());
        // One pause recorded after each of the two passes.
        QCOMPARE(f.sleep.durations().size(), 2);

        source.request_stop();
        QTRY_VERIFY(done);
        // Once stopped, the loop is no longer sleeping.
        QCOMPARE(f.sleep.waitingCount(), 0);
    }

    // A second caller that arrives while a check runs waits for it and sends no request of its own;
    // a manual one then shows the notice again.
    void concurrentCallersShareOneCheck_data()
    {
        QTest::addColumn<bool>("firstManual");
        QTest::addColumn<bool>("secondManual");
        QTest::addColumn<bool>("firstSucceeds");
        QTest::addColumn<bool>("notice");
        QTest::newRow("automatic, automatic") << false << false << true << false;
        QTest::newRow("automatic, manual") << false << true << true << true;
        QTest::newRow("manual, manual") << true << true << true << true;
        QTest::newRow("manual, automatic") << true << false << true << true;
        // Even when the shared check fails, a manual waiter brings the dismissed notice back.
        QTest::newRow("automatic fails, manual") << false << true << false << true;
        QTest::newRow("automatic fails, automatic") << false << false << false << false;
    }

    void concurrentCallersShareOneCheck()
    {
        QFETCH(bool, firstManual);
        QFETCH(bool, secondManual);
        QFETCH(bool, firstSucceeds);
        QFETCH(bool, notice);
        Fixture f;
        // The update of build 11 is known and its notice dismissed; the last attempt is a day old.
        f.storeSnapshot({{"release", validRelease().toJson()},
                         {"lastCheckedAt", f.secondsAgo(90000)},
                         {"lastAttemptAt", f.secondsAgo(90000)},
                         {"dismissedBuild", 11}});
        AppUpdateStore &store = f.make();
        QVERIFY(!store.shouldShowNotice());
        if (firstSucceeds)
            f.service->succeed(validRelease());
        else
            f.service->failWith(connectionLost());
        // Held after the outcome is set, so the first caller's request stays open until
        // releaseHeld.
        f.service->setHeld(true);

        bool firstDone = false;
        bool secondDone = false;
        UpdateTest::markDone(store.checkForUpdates(firstManual, {}), &firstDone);
        // The first request is waiting at the service before the second caller arrives.
        QTRY_COMPARE(f.service->waitingCount(), 1);
        UpdateTest::markDone(store.checkForUpdates(secondManual, {}), &secondDone);
        // After pending events have run, the second caller is still waiting and has sent no
        // request.
        QCoreApplication::processEvents();
        QVERIFY(!secondDone);
        QCOMPARE(f.service->callCount(), 1);

        f.service->releaseHeld();
        QTRY_VERIFY(firstDone && secondDone);
        QCOMPARE(f.service->callCount(), 1);
        QVERIFY(!store.isChecking());
        QCOMPARE(store.shouldShowNotice(), notice);
        // A notice shown again removes dismissedBuild from the snapshot; a hidden one keeps it.
        QCOMPARE(f.storedSnapshot().contains("dismissedBuild"), !notice);
    }

    void cancellingTheRunningCheck()
    {
        Fixture f;
        AppUpdateStore &store = f.make();
        f.service->failWith(connectionLost());
        QVERIFY(f.check(true));
        QCOMPARE(store.errorMessage(), failedText);
        // Baseline for proving that the cancelled check writes nothing.
        const QByteArray snapshotAfterFailure = *f.defaults->bytes(AppUpdateStore::snapshotKey);
        const int writes = f.defaults->writeCount();

        f.service->setHeld(true);
        f.service->succeed(validRelease());
        std::stop_source first;
        bool firstDone = false;
        UpdateTest::markDone(store.checkForUpdates(true, first.get_token()), &firstDone);
        QTRY_VERIFY(store.isChecking());
        // The previous failure message is cleared while the check runs.
        QVERIFY(!store.errorMessage());
        QCOMPARE(store.statusText(), QStringLiteral("Checking for updates…"));

        bool secondDone = false;
        UpdateTest::markDone(store.checkForUpdates(true, {}), &secondDone);
        // Created after the second caller starts, so it counts only changes from the cancellation
        // on.
        QSignalSpy errorSpy(&store, &AppUpdateStore::errorMessageChanged);

        // The first caller goes away: its check leaves no trace, and the waiting caller checks on
        // its own account instead of taking the cancelled check as done.
        first.request_stop();
        QTRY_VERIFY(firstDone);
        // Three calls: the earlier failed check, the cancelled one, and the second caller's own.
        QTRY_COMPARE(f.service->callCount(), 3);
        QCOMPARE(errorSpy.count(), 2); // restored, then cleared by the second caller's check
        QCOMPARE(f.defaults->writeCount(), writes);
        // The stored snapshot is still the one written by the failed check.
        QCOMPARE(*f.defaults->bytes(AppUpdateStore::snapshotKey), snapshotAfterFailure);
        QVERIFY(store.isChecking());
        QVERIFY(!secondDone);

        f.service->releaseHeld();
        QTRY_VERIFY(secondDone);
        QVERIFY(!store.errorMessage());
        QCOMPARE(store.latestRelease(), validRelease());
    }

    void cancellationRestoresThePreviousMessage()
    {
        Fixture f;
        AppUpdateStore &store = f.make();
        f.service->failWith(connectionLost());
        QVERIFY(f.check(true));
        f.service->setHeld(true);
        std::stop_source source;
        bool done = false;
        UpdateTest::markDone(store.checkForUpdates(true, source.get_token()), &done);
        QTRY_VERIFY(store.isChecking());
        source.request_stop();
        QTRY_VERIFY(done);
        QVERIFY(!store.isChecking());
        // Cancellation puts back the failure message that the cancelled check had cleared.
        QCOMPARE(store.errorMessage(), failedText);
        QCOMPARE(store.statusText(), failedText);
        // No new attempt was recorded: the failed attempt still holds back automatic checks.
        f.service->setHeld(false);
        QVERIFY(f.check(false));
        // Two calls, the failed and the cancelled check; the automatic check sends none.
        QCOMPARE(f.service->callCount(), 2);
    }

    void cancelledWaiterLeavesAtOnce()
    {
        Fixture f;
        AppUpdateStore &store = f.make();
        f.service->setHeld(true);
        f.service->succeed(validRelease());
        bool firstDone = false;
        UpdateTest::markDone(store.checkForUpdates(false, {}), &firstDone);
        QTRY_COMPARE(f.service->waitingCount(), 1);

        std::stop_source waiter;
        bool waiterDone = false;
        // This manual caller joins the running check and is stopped at once.
        UpdateTest::markDone(store.checkForUpdates(true, waiter.get_token()), &waiterDone);
        waiter.request_stop();
        QTRY_VERIFY(waiterDone);
        // The shared check keeps running for the first caller.
        QVERIFY(store.isChecking());

        f.service->releaseHeld();
        QTRY_VERIFY(firstDone);
        // One request in all: the waiter that left sent none of its own.
        QCOMPARE(f.service->callCount(), 1);
    }

    // The store going away while a check runs and a caller waits ends both calls quietly.
    void destroyedWhileChecking()
    {
        Fixture f;
        AppUpdateStore &store = f.make();
        f.service->setHeld(true);
        f.service->succeed(validRelease());
        bool firstDone = false;
        bool secondDone = false;
        UpdateTest::markDone(store.checkForUpdates(true, {}), &firstDone);
        QTRY_COMPARE(f.service->waitingCount(), 1);
        UpdateTest::markDone(store.checkForUpdates(true, {}), &secondDone);
        // Destroying the store ends the waiting caller first; the first call ends only once its
        // held request is released.
        f.store.reset();
        QTRY_VERIFY(secondDone);
        f.service->releaseHeld();
        QTRY_VERIFY(firstDone);
        // Nothing is written, even though the held request then succeeds.
        QCOMPARE(f.defaults->writeCount(), 0);
    }

    // Each row names what the service returns: failed means the failure message is shown,
    // cancelled means the attempt leaves no trace and no write.
    void checkOutcomes_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("valid release") << "valid" << false << false;
        // schemaVersion 2 makes the release fail the store's own check even though the service
        // returned it.
        QTest::newRow("release failing revalidation") << "invalid" << true << false;
        QTest::newRow("time-out") << "timeout" << true << false;
        QTest::newRow("unexpected status") << "status" << true << false;
        QTest::newRow("decoding error") << "decoding" << true << false;
        QTest::newRow("cancellation error") << "cancellation" << false << true;
        QTest::newRow("cancelled transfer") << "aborted" << false << true;
    }

    void checkOutcomes()
    {
        QFETCH(QString, outcome);
        QFETCH(bool, failed);
        QFETCH(bool, cancelled);
        Fixture f;
        // The seeded check is 90000 seconds old, over a day, so the automatic check runs.
        f.storeSnapshot({{"release", validRelease(11).toJson()}, {"lastCheckedAt", f.secondsAgo(90000)}});
        AppUpdateStore &store = f.make();
        const auto previousCheck = store.lastCheckedAt();
        const int writes = f.defaults->writeCount();

        AppRelease invalid = validRelease(12);
        invalid.schemaVersion = 2;
        if (outcome == QLatin1String("valid"))
            f.service->succeed(validRelease(12));
        else if (outcome == QLatin1String("invalid"))
            f.service->succeed(invalid);
        else if (outcome == QLatin1String("timeout"))
            f.service->failWith(TransportError(QNetworkReply::TimeoutError, QStringLiteral("timed out")));
        else if (outcome == QLatin1String("status"))
            f.service->failWith(AppUpdateServiceError::unexpectedStatus(500));
        else if (outcome == QLatin1String("decoding"))
            f.service->failWith(DecodingError(QStringLiteral("no build")));
        else if (outcome == QLatin1String("cancellation"))
            f.service->failWith(CancellationError());
        else
            f.service->failWith(
                TransportError(QNetworkReply::OperationCanceledError, QStringLiteral("cancelled")));

        // The attempt time checked below must equal this advanced clock.
        f.clock.advance(10);
        QVERIFY(f.check(false));
        QVERIFY(!store.isChecking());
        QCOMPARE(store.errorMessage(), failed ? std::optional(failedText) : std::nullopt);
        const bool succeeded = !failed && !cancelled;
        // A failed or cancelled check keeps build 11 from the snapshot; only a valid one replaces
        // it with 12.
        QCOMPARE(store.latestRelease()->build, succeeded ? 12 : 11);
        QCOMPARE(store.lastCheckedAt(), succeeded ? std::optional(f.clock.now()) : previousCheck);
        // One write per finished attempt; a cancelled one writes nothing.
        QCOMPARE(f.defaults->writeCount(), cancelled ? writes : writes + 1);
        if (!cancelled) {
            const QJsonObject snapshot = f.storedSnapshot();
            // lastAttemptAt records each finished attempt, failed ones included.
            QCOMPARE(snapshot.value("lastAttemptAt").toDouble(),
                     ReferenceDate::secondsSinceReference(f.clock.now()));
            QCOMPARE(snapshot.value("release").toObject().value("build").toInteger(), succeeded ? 12 : 11);
        }
        // A finished attempt, successful or not, holds back the next automatic check.
        QVERIFY(f.check(false));
        // After a cancellation no attempt was recorded, so the second automatic check runs and
        // makes two calls; otherwise the recorded attempt holds it back at one.
        QCOMPARE(f.service->callCount(), cancelled ? 2 : 1);
    }

    void changeSignalsOnlyOnRealChange()
    {
        Fixture f;
        f.storeSnapshot({{"release", validRelease().toJson()}, {"lastCheckedAt", f.secondsAgo(90000)}});
        AppUpdateStore &store = f.make();
        QSignalSpy releaseSpy(&store, &AppUpdateStore::latestReleaseChanged);
        QSignalSpy checkedSpy(&store, &AppUpdateStore::lastCheckedAtChanged);
        QSignalSpy checkingSpy(&store, &AppUpdateStore::isCheckingChanged);
        QSignalSpy availableSpy(&store, &AppUpdateStore::availableUpdateChanged);
        QSignalSpy noticeSpy(&store, &AppUpdateStore::shouldShowNoticeChanged);
        QSignalSpy statusSpy(&store, &AppUpdateStore::statusTextChanged);
        QSignalSpy stateSpy(&store, &AppUpdateStore::stateChanged);

        f.service->succeed(validRelease());
        QVERIFY(f.check(true));
        QCOMPARE(releaseSpy.count(), 0); // the same record again
        QCOMPARE(availableSpy.count(), 0);
        // lastCheckedAt changes even when the release is the same.
        QCOMPARE(checkedSpy.count(), 1);
        // isChecking flips on and then off, so two signals.
        QCOMPARE(checkingSpy.count(), 2);
        QCOMPARE(statusSpy.count(), 2); // "Checking…", then back
        QCOMPARE(stateSpy.count(), 2);

        AppRelease withOtherNotes = validRelease();
        withOtherNotes.releaseNotes = QStringLiteral("Other notes");
        f.service->succeed(withOtherNotes);
        QVERIFY(f.check(true));
        QCOMPARE(releaseSpy.count(), 1);
        // Different notes make a different release, so the release and the available update each
        // change once.
        QCOMPARE(availableSpy.count(), 1);

        store.dismissNotice();
        // The second dismissal finds the notice already hidden and emits nothing.
        store.dismissNotice();
        QCOMPARE(noticeSpy.count(), 1);
        QVERIFY(!store.shouldShowNotice());
    }

    void dismissNotice()
    {
        Fixture f;
        AppUpdateStore &store = f.make();
        QSignalSpy stateSpy(&store, &AppUpdateStore::stateChanged);
        store.dismissNotice(); // nothing available: nothing changes, nothing is written
        QCOMPARE(f.defaults->writeCount(), 0);
        QCOMPARE(stateSpy.count(), 0);

        f.service->succeed(validRelease(11));
        QVERIFY(f.check(false));
        QVERIFY(store.shouldShowNotice());
        store.dismissNotice();
        QVERIFY(!store.shouldShowNotice());
        QVERIFY(store.availableUpdate());
        // Dismissal stores the build number, 11 here.
        QCOMPARE(f.storedSnapshot().value("dismissedBuild").toInteger(), 11);

        // An automatic check finding the same build keeps it hidden; a newer build shows again.
        f.clock.advance(86400);
        // The service still returns build 11.
        QVERIFY(f.check(false));
        QVERIFY(!store.shouldShowNotice());
        f.clock.advance(86400);
        f.service->succeed(validRelease(12));
        QVERIFY(f.check(false));
        QVERIFY(store.shouldShowNotice());
    }

    // Two schedules side by side (two windows active at once) share every check: one request when they
    // start together, one when they wake together a day later; stopping one leaves the other running.
    void twoSchedulesShareEachCheck()
    {
        Fixture f;
        AppUpdateStore &store = f.make();
        f.service->succeed(validRelease());
        f.service->setHeld(true);
        std::stop_source first;
        std::stop_source second;
        bool firstDone = false;
        bool secondDone = false;
        UpdateTest::markDone(store.runAutomaticChecks(first.get_token()), &firstDone);
        QTRY_COMPARE(f.service->waitingCount(), 1);
        // The second schedule joins the first one's held request.
        UpdateTest::markDone(store.runAutomaticChecks(second.get_token()), &secondDone);
        QCoreApplication::processEvents();
        QCOMPARE(f.service->callCount(), 1);

        // Unheld so later requests answer at once, then the held one is released.
        f.service->setHeld(false);
        f.service->releaseHeld();
        // Both loops are asleep after the shared check, with still one request.
        QTRY_COMPARE(f.sleep.waitingCount(), 2);
        QCOMPARE(f.service->callCount(), 1);

        f.clock.advance(86400);
        f.sleep.wakeAll();
        QTRY_COMPARE(f.sleep.waitingCount(), 2);
        // Woken a day later together, they share the second request.
        QCOMPARE(f.service->callCount(), 2);

        first.request_stop();
        QTRY_VERIFY(firstDone);
        // Stopping the first leaves only the second asleep.
        QCOMPARE(f.sleep.waitingCount(), 1);
        QVERIFY(!secondDone);
        second.request_stop();
        QTRY_VERIFY(secondDone);
        QCOMPARE(f.service->callCount(), 2);
    }

    void snapshotRoundTrip()
    {
        Fixture f;
        AppUpdateStore &store = f.make();
        QCOMPARE(f.defaults->writeCount(), 0);
        // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the build must be written
        // as an exact integer.
        AppRelease release = validRelease(Q_INT64_C(9007199254740993));
        // No notes, so an absent optional field must be left out rather than written as null.
        release.releaseNotes.reset();
        f.service->succeed(release);
        // The 250 milliseconds must survive the round trip as fractional seconds.
        f.clock.set(QDateTime(QDate(2026, 6, 1), QTime(12, 0, 0, 250), Qt::UTC));
        QVERIFY(f.check(false));
        store.dismissNotice();

        const QByteArray bytes = *f.defaults->bytes(AppUpdateStore::snapshotKey);
        const QJsonObject snapshot = QJsonDocument::fromJson(bytes).object();
        // QJsonObject returns its keys sorted.
        QCOMPARE(snapshot.keys(),
                 (QStringList{"dismissedBuild", "lastAttemptAt", "lastCheckedAt", "release"}));
        const double seconds = 802008000.25; // 2026-06-01 12:00:00.250 UTC since 2001-01-01
        QCOMPARE(snapshot.value("lastCheckedAt").toDouble(), seconds);
        QCOMPARE(snapshot.value("lastAttemptAt").toDouble(), seconds);
        QVERIFY(bytes.contains("\"dismissedBuild\":9007199254740993"));
        QVERIFY(!snapshot.value("release").toObject().contains("releaseNotes"));
        QVERIFY(!bytes.contains("null"));

        // A new store restores all of it without writing.
        Fixture g;
        // The second fixture shares the first's defaults, so it starts from the written bytes.
        g.defaults = f.defaults;
        // An hour after the attempt, so the automatic check is held back.
        g.clock.set(f.clock.now().addSecs(3600));
        const int writes = g.defaults->writeCount();
        AppUpdateStore &restored = g.make();
        // Restoring writes nothing.
        QCOMPARE(g.defaults->writeCount(), writes);
        QCOMPARE(restored.latestRelease(), release);
        QCOMPARE(restored.lastCheckedAt(), f.clock.now());
        QVERIFY(restored.availableUpdate());
        QVERIFY(!restored.shouldShowNotice());
        QVERIFY(g.check(false)); // attempted an hour ago
        QCOMPARE(g.service->callCount(), 0);
    }

    void failedCheckLeavesOutAbsentFields()
    {
        Fixture f;
        f.make();
        QVERIFY(f.check(false));
        const QJsonObject snapshot = f.storedSnapshot();
        // With no release and no successful check, lastAttemptAt is the only key written.
        QCOMPARE(snapshot.keys(), QStringList{"lastAttemptAt"});
    }

    // A field of the wrong type, a dismissedBuild of 11.0 included, rejects the whole snapshot, as
    // does a release that fails validation; null and unknown keys are ignored. lastCheckedAt is
    // kept only together with a release.
    void restoringTheSnapshot_data()
    {
        QTest::addColumn<QByteArray>("snapshot");
        QTest::addColumn<bool>("release");
        QTest::addColumn<bool>("lastChecked");
        QTest::addColumn<bool>("lastAttempt");
        QTest::addColumn<bool>("dismissed");

        TestClock clock;
        // The seeded times are an hour before this clock's now.
        const double now = ReferenceDate::secondsSinceReference(clock.now());
        const QJsonObject release = validRelease().toJson();
        AppRelease invalid = validRelease();
        invalid.schemaVersion = 2;
        const auto json = [](const QJsonObject &object) { return QJsonDocument(object).toJson(); };
        const QJsonObject complete{{"release", release},
                                   {"lastCheckedAt", now - 3600},
                                   {"lastAttemptAt", now - 3600},
                                   {"dismissedBuild", 11}};
        QJsonObject withInvalid = complete;
        withInvalid.insert("release", invalid.toJson());
        QJsonObject withoutRelease = complete;
        withoutRelease.remove("release");
        QJsonObject withExtra = complete;
        withExtra.insert("futureField", QJsonArray{1, 2});
        QJsonObject releaseBuildAsText = complete;
        QJsonObject textBuild = release;
        textBuild.insert("build", "11");
        releaseBuildAsText.insert("release", textBuild);
        QJsonObject dateAsText = complete;
        dateAsText.insert("lastAttemptAt", "yesterday");
        QJsonObject onlyRelease{{"release", release}};
        // Text nested too deeply is not parsed (64 levels in all).
        QByteArray tooDeep = json(complete);
        // Inserted just after the opening brace, so the 64 arrays nest inside the object.
        tooDeep.insert(1, "\"futureField\":" + QByteArray(64, '[') + QByteArray(64, ']') + ",");

        QByteArray fractionalBuild = json(complete);
        // Matches toJson's indented output, which puts a space after each colon.
        fractionalBuild.replace("\"dismissedBuild\": 11", "\"dismissedBuild\": 11.0");
        QByteArray nulls = json(complete);
        nulls.replace("\"dismissedBuild\": 11", "\"dismissedBuild\": null");

        // clang-format off
        QTest::newRow("complete")                 << json(complete)           << true  << true  << true  << true;
        QTest::newRow("release no longer valid")  << json(withInvalid)        << false << false << false << false;
        QTest::newRow("no release")               << json(withoutRelease)     << false << false << true  << true;
        QTest::newRow("release only")             << json(onlyRelease)        << true  << false << false << false;
        QTest::newRow("unknown key ignored")      << json(withExtra)          << true  << true  << true  << true;
        QTest::newRow("null counts as absent")    << nulls                    << true  << true  << true  << false;
        QTest::newRow("build of release as text") << json(releaseBuildAsText) << false << false << false << false;
        QTest::newRow("dismissed build 11.0")     << fractionalBuild          << false << false << false << false;
        QTest::newRow("date as text")             << json(dateAsText)         << false << false << false << false;
        QTest::newRow("not JSON")                 << QByteArray("\x00\x01garbage", 9) << false << false << false << false;
        QTest::newRow("JSON array")               << QByteArray("[]")         << false << false << false << false;
        QTest::newRow("nested too deeply")        << tooDeep                  << false << false << false << false;
        // clang-format on
    }

    void restoringTheSnapshot()
    {
        QFETCH(QByteArray, snapshot);
        QFETCH(bool, release);
        QFETCH(bool, lastChecked);
        QFETCH(bool, lastAttempt);
        QFETCH(bool, dismissed);
        Fixture f;
        f.defaults->setBytes(AppUpdateStore::snapshotKey, snapshot);
        AppUpdateStore &store = f.make();
        QCOMPARE(f.defaults->bytes(AppUpdateStore::snapshotKey), snapshot); // never rewritten at start-up
        QCOMPARE(store.latestRelease().has_value(), release);
        QCOMPARE(store.lastCheckedAt().has_value(), lastChecked);
        if (release)
            QCOMPARE(store.shouldShowNotice(), !dismissed);

        // A restored attempt holds back the automatic check.
        f.service->failWith(connectionLost());
        QVERIFY(f.check(false));
        // No call when a restored attempt lies within the last hour, otherwise one.
        QCOMPARE(f.service->callCount(), lastAttempt ? 0 : 1);
        // What was restored is written back with the next check.
        QVERIFY(f.check(true));
        const QJsonObject written = f.storedSnapshot();
        QCOMPARE(written.contains("release"), release);
        QCOMPARE(written.contains("lastCheckedAt"), lastChecked);
        QCOMPARE(written.contains("dismissedBuild"), dismissed);
    }

    // An optional sign and decimal digits within qint64's range are accepted; anything else,
    // overflow, a leading space or a fraction included, gives 1.
    void buildNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("build");
        QTest::newRow("42") << "42" << qint64(42);
        QTest::newRow("plus sign") << "+42" << qint64(42);
        QTest::newRow("minus sign") << "-3" << qint64(-3);
        QTest::newRow("int64 max") << "9223372036854775807" << Q_INT64_C(9223372036854775807);
        QTest::newRow("int64 min") << "-9223372036854775808" << std::numeric_limits<qint64>::min();
        QTest::newRow("beyond int64") << "9223372036854775808" << qint64(1);
        QTest::newRow("empty") << "" << qint64(1);
        QTest::newRow("sign only") << "-" << qint64(1);
        QTest::newRow("space") << " 42" << qint64(1);
        QTest::newRow("fraction") << "4.2" << qint64(1);
        QTest::newRow("letters") << "42b" << qint64(1);
    }

    void buildNumber()
    {
        QFETCH(QString, text);
        QTEST(ApplicationVersion::buildNumber(text), "build");
    }

    void systemVersion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("version");
        // Pads to three parts, drops leading zeros and any fourth part, and gives 0.0.0 for text
        // that is not a number.
        QTest::newRow("major only") << "12"
                                    << "12.0.0";
        QTest::newRow("leading zero") << "22.04"
                                      << "22.4.0";
        QTest::newRow("four parts") << "10.0.19045.1"
                                    << "10.0.19045";
        QTest::newRow("not a number") << "rolling"
                                      << "0.0.0";
        QTest::newRow("empty") << ""
                               << "0.0.0";
    }

    void systemVersion()
    {
        QFETCH(QString, text);
        QTEST(ApplicationVersion::threePartVersion(text), "version");
        // The running system's version must split into components, and the app's version must not
        // be empty.
        QVERIFY(AppRelease::versionComponents(ApplicationVersion::installedSystemVersion()));
        QVERIFY(!ApplicationVersion::currentVersion().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAppUpdateStore)
#include "tst_app_update_store.moc"
