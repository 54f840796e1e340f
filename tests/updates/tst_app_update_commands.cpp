/*
 * Tests the menu command that asks for an update check: its text and menu role, and that each
 * trigger calls the callback given to the constructor without the store sending a request itself.
 * The action follows the store's checking state: it is disabled while the fixture holds a check,
 * ignores triggers then, and is enabled again once the check finishes. Each test builds its own
 * store fixture, so no state carries over between them.
 */
#include "settings/SettingsTestSupport.h"

#include "updates/views/AppUpdateCommands.h"

#include <QAction>
#include <QApplication>
#include <QTest>

using SettingsTest::UpdateState;
using SettingsTest::UpdateStoreFixture;

class TestAppUpdateCommands : public QObject {
    Q_OBJECT

private slots:
    void item()
    {
        UpdateStoreFixture fixture;
        AppUpdateCommands commands(fixture.store.get(), {});
        QAction *action = commands.checkForUpdatesAction();
        QCOMPARE(action->text(), QStringLiteral("Check for Updates…"));
        QCOMPARE(action->menuRole(), QAction::ApplicationSpecificRole);
    }

    // Choosing the item calls the application's manual check (open the update window and check there)
    // once per choice; the item itself starts no check.
    void callsTheManualCheckOncePerChoice()
    {
        UpdateStoreFixture fixture;
        int calls = 0;
        AppUpdateCommands commands(fixture.store.get(), [&] { ++calls; });

        commands.checkForUpdatesAction()->trigger();
        commands.checkForUpdatesAction()->trigger();
        QCOMPARE(calls, 2);
        // Queued events run before the service count is read, so a check posted to the event loop
        // by the trigger would have been counted.
        QCoreApplication::processEvents();
        QCOMPARE(fixture.service->callCount(), 0);
    }

    void disabledWhileChecking()
    {
        UpdateStoreFixture fixture;
        // Counts calls to the callback, which must stay at zero while the action is disabled.
        int opened = 0;
        AppUpdateCommands commands(fixture.store.get(), [&] { ++opened; });
        QAction *action = commands.checkForUpdatesAction();
        QVERIFY(action->isEnabled());

        QVERIFY(fixture.putInto(UpdateState::checking));
        QVERIFY(!action->isEnabled());
        action->trigger();
        QCOMPARE(opened, 0);

        QVERIFY(fixture.finishHeldCheck());
        QVERIFY(action->isEnabled());
    }
};

QTEST_MAIN(TestAppUpdateCommands)
#include "tst_app_update_commands.moc"
