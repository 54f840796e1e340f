#include "settings/SettingsTestSupport.h"

#include "updates/AppUpdateCommands.h"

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

    // Choosing the item raises the counter first and then opens the update window, whose task checks.
    void raisesTheCounterThenOpensTheWindow()
    {
        UpdateStoreFixture fixture;
        QStringList calls;
        AppUpdateCommands commands(fixture.store.get(), [&](const QString &identifier) {
            calls << QStringLiteral("%1 at request %2")
                         .arg(identifier)
                         .arg(fixture.store->manualCheckRequest());
        });

        commands.checkForUpdatesAction()->trigger();
        commands.checkForUpdatesAction()->trigger();
        QCOMPARE(calls, (QStringList{QStringLiteral("duvazuda-updates at request 1"),
                                     QStringLiteral("duvazuda-updates at request 2")}));
    }

    void disabledWhileChecking()
    {
        UpdateStoreFixture fixture;
        int opened = 0;
        AppUpdateCommands commands(fixture.store.get(), [&](const QString &) { ++opened; });
        QAction *action = commands.checkForUpdatesAction();
        QVERIFY(action->isEnabled());

        QVERIFY(fixture.putInto(UpdateState::checking));
        QVERIFY(!action->isEnabled());
        action->trigger();
        QCOMPARE(opened, 0);
        QCOMPARE(fixture.store->manualCheckRequest(), 0);

        QVERIFY(fixture.finishHeldCheck());
        QVERIFY(action->isEnabled());
    }
};

QTEST_MAIN(TestAppUpdateCommands)
#include "tst_app_update_commands.moc"
