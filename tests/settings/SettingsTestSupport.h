#pragma once

#include "network/TransportError.h"
#include "support/FakeAppUpdateService.h"
#include "support/MemoryKeyValueStore.h"
#include "support/ScriptedSleep.h"
#include "support/TestClock.h"
#include "updates/AppRelease.h"
#include "updates/AppUpdateStore.h"

#include "support/ui/WidgetSnapshot.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QNetworkReply>
#include <QTest>

#include <memory>

// Helpers shared by the settings, update window and update command tests.
namespace SettingsTest {

inline const QString websiteOrigin = QStringLiteral("https://www.duvazuda.example");
inline const QString neverCheckedText =
    QStringLiteral("Checks for updates automatically every 24 hours while the app is open.");
inline const QString failedText =
    QStringLiteral("Couldn’t check for updates. Check your connection and try again.");

// Renders a widget that is on screen in the light and the dark palette (<name>.png, <name>-dark.png). A
// shown window takes a new application palette through the event loop, so it is given the chance first.
inline bool saveShownSnapshots(QWidget *widget, const QString &name)
{
    bool saved = true;
    for (const bool dark : {false, true}) {
        const ScopedColorScheme scheme(dark);
        QCoreApplication::processEvents();
        saved = !saveSnapshot(widget, name, dark).isEmpty() && saved;
    }
    QCoreApplication::processEvents();
    return saved;
}

// A release that passes validation on the example website's host.
inline AppRelease release(qint64 build, std::optional<QString> notes = QStringLiteral("Faster start."),
                          const QString &minimumSystem = QStringLiteral("14.0"))
{
    AppRelease release;
    release.schemaVersion = 1;
    release.bundleIdentifier = QStringLiteral("velmora-apple.VelmoraProjectsApplication");
    release.version = QStringLiteral("2.0");
    release.build = build;
    release.minimumSystemVersion = minimumSystem;
    release.downloadURL = QStringLiteral("https://www.duvazuda.example/downloads/Duvazuda-2.0.dmg");
    release.releaseNotes = std::move(notes);
    return release;
}

// The situations the update views show.
enum class UpdateState { neverChecked, upToDate, available, incompatible, failed, checking };

inline QCoro::Task<void> markDone(QCoro::Task<void> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

// An update store over fakes (version "1.0", build 10, system 14.4.1), put into a situation by running
// real checks against a scripted feed.
struct UpdateStoreFixture {
    static constexpr qint64 currentBuild = 10;

    TestClock clock;
    std::shared_ptr<FakeAppUpdateService> service = std::make_shared<FakeAppUpdateService>();
    std::shared_ptr<MemoryKeyValueStore> defaults = std::make_shared<MemoryKeyValueStore>();
    ScriptedSleep sleep;
    std::unique_ptr<AppUpdateStore> store;
    bool heldCheckDone = true;

    // The macOS feed unless told otherwise: the incompatible state exists on macOS only.
    explicit UpdateStoreFixture(const ReleaseFeed &feed = ReleaseFeed::forMacOS())
    {
        store = std::make_unique<AppUpdateStore>(service, defaults, clock.function(), QStringLiteral("1.0"),
                                                 currentBuild, QStringLiteral("14.4.1"), sleep.function(),
                                                 AppRelease::websiteHost(QUrl(websiteOrigin)), feed);
    }

    ~UpdateStoreFixture()
    {
        finishHeldCheck();
        store.reset();
    }

    // Runs a manual check to its end.
    bool check()
    {
        bool done = false;
        markDone(store->checkForUpdates(true, {}), &done);
        return QTest::qWaitFor([&] { return done; }, 5000);
    }

    // Starts a manual check that waits for finishHeldCheck().
    void startHeldCheck()
    {
        service->setHeld(true);
        heldCheckDone = false;
        markDone(store->checkForUpdates(true, {}), &heldCheckDone);
    }

    bool finishHeldCheck()
    {
        service->setHeld(false);
        service->releaseHeld();
        return QTest::qWaitFor([&] { return heldCheckDone; }, 5000);
    }

    // `notes` applies to the releases of the available, incompatible and checking situations.
    bool putInto(UpdateState state, std::optional<QString> notes = QStringLiteral("Faster start."))
    {
        switch (state) {
        case UpdateState::neverChecked:
            return true;
        case UpdateState::upToDate:
            service->succeed(release(currentBuild, notes));
            return check();
        case UpdateState::available:
            service->succeed(release(currentBuild + 1, notes));
            return check();
        case UpdateState::incompatible:
            service->succeed(release(currentBuild + 1, notes, QStringLiteral("15.0")));
            return check();
        case UpdateState::failed:
            service->failWith(TransportError(QNetworkReply::RemoteHostClosedError, QStringLiteral("closed")));
            return check();
        case UpdateState::checking:
            // A check running while an update is known: the views must not offer it meanwhile.
            if (!putInto(UpdateState::available, notes))
                return false;
            startHeldCheck();
            return QTest::qWaitFor([&] { return store->isChecking(); }, 5000);
        }
        return false;
    }
};

} // namespace SettingsTest

Q_DECLARE_METATYPE(SettingsTest::UpdateState)
