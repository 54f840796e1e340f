/*
 * Tests that ProjectCommands, the application's Projects and View menu items, mirror the action
 * bundle published by the browser of the focused main window. The table-driven test feeds a
 * BrowserDouble's bundle straight into setBrowserActions, then checks each item's enabled and
 * checked state and what triggering it does. The window tests build real RootView and MainWindow
 * objects over AppTest::Owners, and window activation decides which root view the commands follow.
 * ItemStates folds the five observable flags into one comparable value, and the QTest::toString
 * specialisation prints all five when a QCOMPARE fails. The checks cover several cases that
 * withdraw the items: a running launch animation, a contact panel or demo overlay, and another
 * window in front.
 */
#include "AppTestSupport.h"

#include "app/views/MainWindow.h"
#include "app/views/ProjectCommands.h"
#include "app/views/RootView.h"
#include "browser/views/ProjectsBrowserView.h"
#include "platform/MotionSetting.h"
#include "support/FakeVideoCache.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// A bundle like the browser's, over a filter flag and counters the test can read.
struct BrowserDouble {
    // Filter flag read and written by the bundle's currentOnly and setCurrentOnly closures, so the
    // test can see what triggering "In Progress Only" did.
    bool currentOnly = false;
    int contacts = 0;
    int demos = 0;

    // Every closure captures this, so the double must outlive the bundle it returns. watchDemo is
    // left empty when withDemo is false, and the URL is passed through as given, so nullopt means
    // the bundle has no link.
    ProjectBrowserActions actions(bool withDemo, std::optional<QUrl> url)
    {
        ProjectBrowserActions bundle;
        bundle.contact = [this] { ++contacts; };
        if (withDemo)
            bundle.watchDemo = [this] { ++demos; };
        bundle.projectURL = std::move(url);
        bundle.currentOnly = [this] { return currentOnly; };
        bundle.setCurrentOnly = [this](bool value) { currentOnly = value; };
        return bundle;
    }
};

// Field order matches the brace initialisers in the data rows: watchDemo, openProject,
// inProgressOnly enabled, inProgressOnly checked, contact.
struct ItemStates {
    bool watchDemo;
    bool openProject;
    bool inProgressOnly;
    bool checked;
    bool contact;
    // A defaulted comparison lets QCOMPARE check a whole row of flags at once.
    bool operator==(const ItemStates &) const = default;
};

ItemStates states(const ProjectCommands &commands)
{
    // The filter item contributes two flags, enabled and checked, because the window tests expect
    // it to be shown unchecked while disabled.
    return {commands.watchDemoAction()->isEnabled(), commands.openProjectAction()->isEnabled(),
            commands.inProgressOnlyAction()->isEnabled(), commands.inProgressOnlyAction()->isChecked(),
            commands.contactAction()->isEnabled()};
}

char *describe(const ItemStates &s)
{
    // Produces the char* form that QTest expects from a toString specialisation, naming every flag
    // so a failed comparison shows which one differs.
    return QTest::toString(
        QStringLiteral("watchDemo=%1 openProject=%2 inProgressOnly=%3 checked=%4 contact=%5")
            .arg(s.watchDemo)
            .arg(s.openProject)
            .arg(s.inProgressOnly)
            .arg(s.checked)
            .arg(s.contact));
}

// The root view of a main window over the owners' stores, with the launch flag held by the test.
RootView *rootView(AppTest::Owners &owners, bool &launchFlag, MotionSetting &motion)
{
    // The two lambdas form the launch binding and capture launchFlag by reference, so the caller's
    // bool must outlive the view, and the view's writes land in the test's variable.
    return new RootView(
        owners.viewModel.get(), owners.store.get(), owners.flag.get(),
        {[&launchFlag] { return launchFlag; }, [&launchFlag](bool shows) { launchFlag = shows; }},
        owners.services(&motion));
}

} // namespace

namespace QTest {
// QCOMPARE finds this specialisation when it prints mismatching ItemStates values.
template <> char *toString(const ItemStates &states)
{
    return describe(states);
}
} // namespace QTest

// Registration lets ItemStates be used as a QTest data column.
Q_DECLARE_METATYPE(ItemStates)

class ProjectCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::useTestFolders(); }

    // createMenu without a parent hands ownership to the caller, so the unique_ptr deletes the
    // menu. Separators are recorded as "-" so their positions are compared too.
    void menuHoldsTheFourItemsInOrder()
    {
        ProjectCommands commands;
        std::unique_ptr<QMenu> menu(commands.createMenu());
        QCOMPARE(menu->title(), QStringLiteral("Projects"));
        QStringList texts;
        for (QAction *action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts, (QStringList{"Watch Demo", "Open Project", "-", "In Progress Only", "-",
                                     "Contact Velmora…"}));
        QVERIFY(commands.inProgressOnlyAction()->isCheckable());
        // Ctrl+Shift+K is the shortcut the window test uses later to open the contact panel.
        QCOMPARE(commands.contactAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    }

    // Rows as traced: without a bundle all five flags are off whatever the browser filter says.
    // With one, the filter and contact items are enabled, watchDemo follows withDemo, openProject
    // follows withURL, and checked mirrors currentOnly.
    void itemsFollowThePublishedBundle_data()
    {
        QTest::addColumn<bool>("published");
        QTest::addColumn<bool>("withDemo");
        QTest::addColumn<bool>("withURL");
        QTest::addColumn<bool>("currentOnly");
        QTest::addColumn<ItemStates>("expected");
        QTest::newRow("nothing published, filter on in the browser")
            << false << false << false << true << ItemStates{false, false, false, false, false};
        QTest::newRow("nothing selected")
            << true << false << false << false << ItemStates{false, false, true, false, true};
        QTest::newRow("demo but no valid link")
            << true << true << false << false << ItemStates{true, false, true, false, true};
        QTest::newRow("link, no demo, filter on")
            << true << false << true << true << ItemStates{false, true, true, true, true};
        QTest::newRow("demo and link")
            << true << true << true << false << ItemStates{true, true, true, false, true};
    }

    void itemsFollowThePublishedBundle()
    {
        QFETCH(bool, published);
        QFETCH(bool, withDemo);
        QFETCH(bool, withURL);
        QFETCH(bool, currentOnly);
        QFETCH(ItemStates, expected);

        BrowserDouble browser;
        browser.currentOnly = currentOnly;
        ProjectCommands commands;
        std::optional<QUrl> url;
        if (withURL)
            url = QUrl(QStringLiteral("https://marlow.example.com"));
        if (published)
            commands.setBrowserActions(browser.actions(withDemo, url));
        QCOMPARE(states(commands), expected);

        // Disabled items do nothing when triggered.
        AppTest::OpenedURLs opened;
        // All four actions are triggered even when disabled, because QAction::trigger on a
        // disabled action does nothing, so the counters below only move for enabled items.
        commands.watchDemoAction()->trigger();
        commands.openProjectAction()->trigger();
        commands.contactAction()->trigger();
        commands.inProgressOnlyAction()->trigger();
        // Worked row "demo but no valid link": demos becomes 1, no URL is opened, contacts becomes
        // 1, and the filter flips from false to true, so the item ends up checked.
        QCOMPARE(browser.demos, expected.watchDemo ? 1 : 0);
        QCOMPARE(opened.urls, withURL && published ? QList<QUrl>{*url} : QList<QUrl>{});
        QCOMPARE(browser.contacts, published ? 1 : 0);
        // The filter item toggles the browser's flag exactly once when a bundle is published, and
        // the check state follows the new value.
        QCOMPARE(browser.currentOnly, published ? !currentOnly : currentOnly);
        QCOMPARE(commands.inProgressOnlyAction()->isChecked(), published && browser.currentOnly);

        // Withdrawing the bundle disables everything and shows the filter off.
        commands.setBrowserActions(std::nullopt);
        QCOMPARE(states(commands), (ItemStates{false, false, false, false, false}));
    }

    // The menu against a real main window: the browser's own state decides what the menu offers.
    void menuFollowsTheFocusedMainWindow()
    {
        // The true argument marks the owners as onboarded, so the root view shows the browser
        // rather than onboarding.
        AppTest::Owners owners(true);
        owners.loadFresh(AppTest::sampleProjects());
        // The launch flag is set and reduce motion is off, so the launch animation really plays
        // and its effect on the menu can be observed.
        bool launchFlag = true;
        MotionSetting motion(false);
        ProjectCommands commands;
        RootView *root = rootView(owners, launchFlag, motion);
        MainWindow window(root);
        // Parenting the menu to the menu bar gives ownership to the window, and its actions'
        // shortcuts reach the window through the bar.
        window.menuBar()->addMenu(commands.createMenu(window.menuBar()));
        ProjectsBrowserView *browser = root->browserView();

        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // focusedRootView updates after activation is processed, so it is polled with QTRY rather
        // than read once.
        QTRY_COMPARE(commands.focusedRootView(), root);

        // Launch animation running: nothing offered.
        QVERIFY(root->isLaunching());
        QCOMPARE(states(commands), (ItemStates{false, false, false, false, false}));
        QTRY_VERIFY(!root->isLaunching());
        // Once the launch finishes with nothing selected, the flags match the table's "nothing
        // selected" row.
        QCOMPARE(states(commands), (ItemStates{false, false, true, false, true}));

        // A project with a demo and a link.
        const QList<Project> visible = browser->visibleProjects();
        // The sample project named here carries both a demo and a link, which is why selecting it
        // enables every item.
        const auto marlow = std::find_if(visible.cbegin(), visible.cend(), [](const Project &p) {
            return p.name == QLatin1String("Marlow Ledger");
        });
        browser->setSelectedProjectID(marlow->id);
        QCOMPARE(states(commands), (ItemStates{true, true, true, false, true}));

        // The filter, from the menu and from the browser: the finished project leaves the selection.
        commands.inProgressOnlyAction()->trigger();
        QVERIFY(browser->currentOnly());
        QCOMPARE(states(commands), (ItemStates{false, false, true, true, true}));
        // Changing the filter from the browser side also unchecks the item, so the commands follow
        // browser state and not just their own triggers.
        browser->setCurrentOnly(false);
        QCOMPARE(states(commands), (ItemStates{false, false, true, false, true}));

        // The contact panel through the keyboard shortcut: everything withdrawn while it is open.
        QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(browser->isContactPresented());
        QCOMPARE(states(commands), (ItemStates{false, false, false, false, false}));
        browser->dismissContact();
        // Dismissing the panel re-enables the items asynchronously, hence the polled check.
        QTRY_VERIFY(commands.contactAction()->isEnabled());

        // A demo overlay: the same.
        browser->setSelectedProjectID(marlow->id);
        commands.watchDemoAction()->trigger();
        QVERIFY(browser->presentedVideo().has_value());
        QCOMPARE(states(commands), (ItemStates{false, false, false, false, false}));
        browser->dismissVideo();
        QTRY_VERIFY(!browser->presentedVideo().has_value());
        QTRY_VERIFY(commands.watchDemoAction()->isEnabled());

        // Another window in front (no main window focused): disabled, filter shown off even when on.
        browser->setCurrentOnly(true);
        QVERIFY(commands.inProgressOnlyAction()->isChecked());
        QWidget other;
        AppTest::activateOtherWindow(other);
        QTRY_VERIFY(!commands.focusedRootView());
        QCOMPARE(states(commands), (ItemStates{false, false, false, false, false}));

        // Back in front: the main window's bundle again.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(commands.focusedRootView(), root);
        // On return the browser still has the filter on and no selection, so the filter is enabled
        // and checked while demo and link stay off.
        QCOMPARE(states(commands), (ItemStates{false, false, true, true, true}));
    }

    // Two main windows: the items act on the browser of the active one only, and follow the activation
    // from one window to the other and back.
    void commandsReachTheActiveMainWindowOnly()
    {
        AppTest::Owners owners(true);
        owners.loadFresh(AppTest::sampleProjects());
        // No launch animation here, so the items are available as soon as a window is focused.
        bool launchFlag = false;
        MotionSetting motion(true);
        ProjectCommands commands;
        // Both windows share the same owners, flag and motion setting, so any difference between
        // them comes only from which window is active.
        MainWindow first(rootView(owners, launchFlag, motion));
        MainWindow second(rootView(owners, launchFlag, motion));
        first.show();
        second.show();

        // The order first, second, first checks that the commands follow activation in both
        // directions and back again.
        for (MainWindow *active : {&first, &second, &first}) {
            MainWindow *inactive = active == &first ? &second : &first;
            ProjectsBrowserView *browser = active->rootView()->browserView();
            ProjectsBrowserView *other = inactive->rootView()->browserView();
            active->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(active));
            QTRY_COMPARE(commands.focusedRootView(), active->rootView());
            QCOMPARE(commands.inProgressOnlyAction()->isChecked(), browser->currentOnly());

            // Both browsers' state is snapshotted before triggering, so the comparisons show that
            // only the active window's browser changed.
            const bool filter = browser->currentOnly();
            const bool sidebar = browser->isSidebarVisible();
            const bool otherFilter = other->currentOnly();
            const bool otherSidebar = other->isSidebarVisible();
            commands.inProgressOnlyAction()->trigger();
            commands.toggleSidebarAction()->trigger();
            QCOMPARE(browser->currentOnly(), !filter);
            QCOMPARE(browser->isSidebarVisible(), !sidebar);
            QCOMPARE(other->currentOnly(), otherFilter);
            QCOMPARE(other->isSidebarVisible(), otherSidebar);
        }

        // The contact panel opens over the active window's browser, and only there.
        commands.contactAction()->trigger();
        QVERIFY(first.rootView()->browserView()->isContactPresented());
        QVERIFY(!second.rootView()->browserView()->isContactPresented());
    }

    // "View" > "Hide Sidebar" acts on the focused main window's browser, by its shortcut too.
    void sidebarCommandHidesAndShowsTheSidebar()
    {
        AppTest::Owners owners(true);
        owners.loadFresh(AppTest::sampleProjects());
        bool launchFlag = false;
        MotionSetting motion(false);
        ProjectCommands commands;
        RootView *root = rootView(owners, launchFlag, motion);
        MainWindow window(root);
        // Like createMenu, createViewMenu takes the menu bar as parent, so the window owns the
        // menu.
        QMenu *view = commands.createViewMenu(window.menuBar());
        window.menuBar()->addMenu(view);
        window.menuBar()->addMenu(commands.createMenu(window.menuBar()));
        QCOMPARE(view->title(), QStringLiteral("&View"));
        QCOMPARE(view->actions(), (QList<QAction *>{commands.toggleSidebarAction()}));
#ifndef Q_OS_MACOS
        QCOMPARE(commands.toggleSidebarAction()->shortcut(), QKeySequence(Qt::Key_F9));
#endif
        ProjectsBrowserView *browser = root->browserView();
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(commands.focusedRootView(), root);
        QTRY_VERIFY(commands.toggleSidebarAction()->isEnabled());
        // The label describes what the action will do next, so it reads "Hide Sidebar" while the
        // sidebar is visible.
        QCOMPARE(commands.toggleSidebarAction()->text(), QStringLiteral("Hide Sidebar"));

        // F9 reaches the action through the window's menu bar and hides the sidebar; the label
        // then flips to "Show Sidebar".
        QTest::keyClick(&window, Qt::Key_F9);
        QVERIFY(!browser->isSidebarVisible());
        QCOMPARE(commands.toggleSidebarAction()->text(), QStringLiteral("Show Sidebar"));
        commands.toggleSidebarAction()->trigger();
        QVERIFY(browser->isSidebarVisible());
        QCOMPARE(commands.toggleSidebarAction()->text(), QStringLiteral("Hide Sidebar"));

        // Not while the contact panel covers the browser, nor with another window in front.
        browser->presentContact();
        // Presenting the contact panel disables the item straight away, with no polling needed.
        QVERIFY(!commands.toggleSidebarAction()->isEnabled());
        browser->dismissContact();
        QVERIFY(commands.toggleSidebarAction()->isEnabled());
        QWidget other;
        AppTest::activateOtherWindow(other);
        QTRY_VERIFY(!commands.focusedRootView());
        QVERIFY(!commands.toggleSidebarAction()->isEnabled());
        // With another window in front, triggering does nothing and the sidebar stays visible.
        commands.toggleSidebarAction()->trigger();
        QVERIFY(browser->isSidebarVisible());
    }
};

QTEST_MAIN(ProjectCommandsTest)
#include "tst_project_commands.moc"
