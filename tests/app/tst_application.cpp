/*
 * Qt Test cases that drive the whole application through an AppFixture: each test launches it,
 * then inspects the main window, the window router and the command actions it exposes. The tests
 * check that the fixture's owners (view model, update store, defaults, video cache) are built
 * lazily exactly once and outlive every window. They also check that the router keeps at most one
 * window per identifier and rebuilds a window after it is closed. Titles, sizes, the application
 * icon and accessibility roles are compared against what the views promise. A local helper counts
 * visible main windows from the top-level widget list, independently of the router's own
 * bookkeeping.
 */
#include "AppTestSupport.h"

#include "app/views/AppHelpCommands.h"
#include "app/views/AppSettingsCommands.h"
#include "app/views/MainWindow.h"
#include "app/views/RootView.h"
#include "app/views/WindowRouter.h"
#include "browser/views/ProjectsBrowserView.h"
#include "support/MainWindowValueCoding.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

namespace {

// Counts main windows from QApplication's top-level widgets rather than from the router, so a test
// can check that both agree; hidden MainWindow instances are skipped, so a window that has been
// closed but not yet destroyed is not counted.
QList<MainWindow *> openMainWindows()
{
    QList<MainWindow *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // qobject_cast yields null for top-level widgets that are not main windows, such as the
        // settings or help windows, and the init-statement keeps that result scoped to this check.
        if (auto *window = qobject_cast<MainWindow *>(widget); window && window->isVisible())
            windows.append(window);
    }
    return windows;
}

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so every fixture created afterwards works in the test
    // folders.
    void initTestCase() { AppTest::useTestFolders(); }

    // Decoding accepts only one complete JSON string whose text is exactly portfolio; whitespace
    // outside the quotes is allowed, but any change of case, inner blank, wrapping array, second
    // value, trailing separator, null, number or empty input must yield no value.
    void mainWindowValueCoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("the JSON string") << QByteArray("\"portfolio\"") << true;
        QTest::newRow("with blanks around") << QByteArray(" \"portfolio\" ") << true;
        QTest::newRow("bare word") << QByteArray("portfolio") << false;
        QTest::newRow("other case") << QByteArray("\"Portfolio\"") << false;
        QTest::newRow("trailing blank inside") << QByteArray("\"portfolio \"") << false;
        QTest::newRow("other value") << QByteArray("\"settings\"") << false;
        QTest::newRow("array") << QByteArray("[\"portfolio\"]") << false;
        QTest::newRow("two values") << QByteArray("\"portfolio\",\"portfolio\"") << false;
        QTest::newRow("trailing comma") << QByteArray("\"portfolio\",") << false;
        // A payload that would close and reopen an enclosing array must be rejected as a whole,
        // not cut down to its leading string.
        QTest::newRow("bracket injection") << QByteArray("\"portfolio\"],[") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("number") << QByteArray("0") << false;
        // A null QByteArray, so decoding is also checked with nothing to parse.
        QTest::newRow("empty") << QByteArray() << false;
    }

    void mainWindowValueCoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        // The encode direction is checked on every row: the value encodes to the quoted JSON form
        // and rawValue gives the bare word, so encoding and then decoding yields portfolio again.
        QCOMPARE(encodeMainWindowValue(MainWindowValue::portfolio), QByteArray("\"portfolio\""));
        QCOMPARE(rawValue(MainWindowValue::portfolio), QStringLiteral("portfolio"));
        const auto decoded = decodeMainWindowValue(json);
        QCOMPARE(decoded.has_value(), decodes);
        // The optional is dereferenced only on rows that expect a value, because dereferencing an
        // empty std::optional is undefined.
        if (decodes)
            QCOMPARE(*decoded, MainWindowValue::portfolio);
    }

    void ownersAreMadeLazilyOnceAndOutliveTheWindows()
    {
        // The fixture counts each factory call, so the counters show exactly when each owner gets
        // built.
        AppFixture f;
        // Construction makes nothing and touches nothing.
        QCOMPARE(f.defaultsMade + f.viewModelsMade + f.storesMade + f.videoCachesMade, 0);
        // The cache, fetching and update collaborators exist before launch but must not have been
        // used yet.
        QCOMPARE(f.owners.cache->loadCount(), 0);
        QCOMPARE(f.owners.fetching->callCount(), 0);
        QCOMPARE(f.owners.updates->callCount(), 0);

        // Launch opens the main window only.
        f.app->launch();
        MainWindow *window = f.app->mainWindow();
        QVERIFY(window);
        // Only the main identifier is open; settings, updates and help stay closed until something
        // asks for them.
        QCOMPARE(f.app->windows()->openIdentifiers(), QStringList{WindowIdentifier::main});
        QCOMPARE(openMainWindows().size(), 1);
        QCOMPARE(f.viewModelsMade, 1);
        QCOMPARE(f.storesMade, 1);
        QCOMPARE(f.defaultsMade, 1);
        QCOMPARE(f.videoCachesMade, 1);
        // Kept so they can be compared after the window closes, to show the same objects are
        // reused rather than rebuilt.
        ProjectViewModel *viewModel = f.app->projectViewModel();
        AppUpdateStore *store = f.app->appUpdates();

        // The window's title and sizes.
        QCOMPARE(window->windowTitle(), QStringLiteral("Velmora’s Duvazuda"));
        // The window opens at 1060 by 720; asking for 300 by 200 is below its minimum, so it
        // settles at no less than 800 by 600, polled because the platform may apply the resize
        // later.
        QCOMPARE(window->size(), QSize(1060, 720));
        window->resize(300, 200);
        QTRY_VERIFY(window->width() >= 800 && window->height() >= 600);
        // The root view fills the window, so it has to respect the same minimum.
        QVERIFY(window->rootView()->width() >= 800 && window->rootView()->height() >= 600);

        // Its first activation loads the projects.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Loading finishes only after the activation event has been handled, so the count of three
        // projects from the fixture's data is polled.
        QTRY_COMPARE(viewModel->projects().size(), 3);

        // Closing every window keeps the owners; a new main window shows the same list, without the
        // launch animation that has already played.
        QVERIFY(!f.app->showsLaunchAnimation());
        f.app->windows()->close(WindowIdentifier::main);
        // Closed through the router; both checks poll because the router and the widget list may
        // still show the window for a while after close returns.
        QTRY_VERIFY(!f.app->mainWindow());
        QTRY_VERIFY(openMainWindows().isEmpty());
        QCOMPARE(f.app->projectViewModel(), viewModel);
        QCOMPARE(f.app->appUpdates(), store);

        MainWindow *reopened = f.app->openMainWindow();
        QVERIFY(reopened);
        // The reopened window starts outside the launching state and already shows the three
        // projects that were loaded before.
        QVERIFY(!reopened->rootView()->isLaunching());
        QCOMPARE(reopened->rootView()->browserView()->visibleProjects().size(), 3);
        // Every factory counter is still 1, so the reopen reused each owner.
        QCOMPARE(f.viewModelsMade, 1);
        QCOMPARE(f.storesMade, 1);
        QCOMPARE(f.defaultsMade, 1);
        QCOMPARE(f.videoCachesMade, 1);
        // The reopened window's browser prepares its demos in the one video cache.
        const QList<Project> projects = reopened->rootView()->browserView()->visibleProjects();
        // Picks the first project that has a demo video for the test website origin; the test
        // needs at least one such project.
        const auto withDemo = std::find_if(projects.cbegin(), projects.cend(), [](const Project &project) {
            return project.video(AppTest::websiteOrigin).has_value();
        });
        QVERIFY(withDemo != projects.cend());
        reopened->rootView()->browserView()->setSelectedProjectID(withDemo->id);
        // Selecting that project makes the browser ask the single shared video cache to prepare
        // it; exactly one prepare call is expected, and its source must be the demo's URL.
        QTRY_COMPARE(f.owners.videos.prepareCalls.size(), 1);
        QCOMPARE(f.owners.videos.prepareCalls.first().source, withDemo->video(AppTest::websiteOrigin)->url);
    }

    // The application icon is drawn after the first main window has painted, not before it opens; the
    // windows opened later carry it.
    void applicationIconIsSetOnceTheMainWindowHasPainted()
    {
        // Clears any icon left behind by an earlier test, so the null check below really reflects
        // this fixture's launch.
        QApplication::setWindowIcon(QIcon());
        AppFixture f;
        f.app->launch();
        MainWindow *window = f.app->mainWindow();
        // The spy is attached before waiting for exposure, so the first firstPaintFinished signal
        // cannot be missed.
        QSignalSpy painted(window, &MainWindow::firstPaintFinished);
        QVERIFY(QApplication::windowIcon().isNull());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(painted.size(), 1);
        QVERIFY(!QApplication::windowIcon().isNull());
        // A non-null QIcon could still draw nothing; rendering a 32-pixel pixmap shows it actually
        // produces an image.
        QVERIFY(!QApplication::windowIcon().pixmap(32).isNull());
        QVERIFY(!window->windowIcon().isNull());

        // Later paints send nothing.
        window->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(painted.size(), 1);
    }

    // Every window reaches assistive technologies as a named window (AT-SPI "frame" or "dialog"); a plain
    // widget would otherwise be a nameless filler.
    void everyWindowIsAWindowForAssistiveTechnologies_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::newRow("main") << WindowIdentifier::main;
        QTest::newRow("settings") << WindowIdentifier::settings;
        QTest::newRow("software update") << WindowIdentifier::updates;
        QTest::newRow("help") << WindowIdentifier::help;
    }

    // Opens each identifier through the router and checks its accessibility interface; on failure
    // the role is printed in hexadecimal.
    void everyWindowIsAWindowForAssistiveTechnologies()
    {
        QFETCH(QString, identifier);
        AppFixture f;
        f.app->launch();
        QWidget *window = f.app->windows()->open(identifier);
        QVERIFY(window);
        QVERIFY(window->isWindow());
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(window);
        QVERIFY(element);
        QVERIFY2(element->role() == QAccessible::Window || element->role() == QAccessible::Dialog,
                 qPrintable(QString::number(element->role(), 16)));
        QVERIFY(!element->text(QAccessible::Name).isEmpty());
        // Listed among the application's windows.
        QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
        // Searches the application's accessible children, because the window has to be listed
        // there, not just be reachable on its own.
        bool listed = false;
        for (int i = 0; i < application->childCount(); ++i)
            listed = listed || application->child(i)->object() == window;
        QVERIFY(listed);
    }

    // The help window names the settings command's real shortcut, in the platform's notation.
    void helpNamesTheSettingsShortcut()
    {
        AppFixture f;
        f.app->launch();
        const QKeySequence shortcut = f.app->settingsCommands()->settingsAction()->shortcut();
        QVERIFY(!shortcut.isEmpty());
        QWidget *help = f.app->windows()->open(WindowIdentifier::help);
        QVERIFY(help);
        // The label is looked up by object name, so renaming it breaks this test.
        const QString text = help->findChild<QLabel *>(QStringLiteral("helpTopic3Description"))->text();
        QVERIFY2(text.contains(
                     QStringLiteral("Open Settings (%1)").arg(shortcut.toString(QKeySequence::NativeText))),
                 qPrintable(text));
#ifndef Q_OS_MACOS
        // On platforms other than macOS the native notation is expected to read Ctrl plus comma,
        // with no command-key glyph.
        QVERIFY2(text.contains(QStringLiteral("(Ctrl+,)")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("⌘")), qPrintable(text));
#endif
    }

    void askingForTheMainWindowRaisesTheOpenOne()
    {
        AppFixture f;
        f.app->launch();
        MainWindow *window = f.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The spy must stay at zero throughout: asking for the main window while one exists never
        // opens a new one.
        QSignalSpy opened(f.app->windows(), &WindowRouter::windowOpened);

        // Another window in front, then a request for the main window: the same window comes forward.
        QWidget other;
        AppTest::activateOtherWindow(other);
        // Passing a MainWindowValue still returns the existing window instead of creating a second
        // one.
        QCOMPARE(f.app->openMainWindow(MainWindowValue::portfolio), window);
        QVERIFY(QTest::qWaitForWindowActive(window));

        // Minimised, it is restored rather than duplicated.
        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
        QCOMPARE(f.app->openMainWindow(), window);
        QTRY_VERIFY(!window->isMinimized());

        QCOMPARE(opened.size(), 0);
        // Exactly one visible main window remains after the raise and the restore.
        QCOMPARE(openMainWindows(), QList<MainWindow *>{window});
    }

    void otherWindowsOpenByIdentifierOnceRegistered()
    {
        AppFixture f;
        f.app->launch();
        QAction *settings = f.app->settingsCommands()->settingsAction();
        QAction *help = f.app->helpCommands()->helpAction();
        QCOMPARE(settings->text(), QStringLiteral("Settings…"));
        // PreferencesRole lets Qt move the item to the platform's standard place for settings,
        // such as the application menu on macOS.
        QCOMPARE(settings->menuRole(), QAction::PreferencesRole);
        QVERIFY(!settings->shortcuts().isEmpty());
        QCOMPARE(help->text(), QStringLiteral("Velmora’s Duvazuda Help"));

        // The application declares the settings, software update and help windows with their titles.
        QMenuBar *menuBar = f.app->mainWindow()->menuBar();
        QList<QAction *> menuItems;
        // findChildren searches recursively, so actions from submenus are collected too.
        for (QMenu *menu : menuBar->findChildren<QMenu *>())
            menuItems += menu->actions();
        QVERIFY(menuItems.contains(settings));
        QVERIFY(menuItems.contains(help));
        QVERIFY(settings->isEnabled());
        QVERIFY(help->isEnabled());
        const QList<std::pair<QString, QString>> titles = {
            {WindowIdentifier::settings, QStringLiteral("Settings")},
            {WindowIdentifier::updates, QStringLiteral("Software Update")},
            {WindowIdentifier::help, QStringLiteral("Velmora’s Duvazuda Help")}};
        // Each window is opened and then closed, so the next one starts with only the main window
        // open.
        for (const auto &[identifier, title] : titles) {
            QWidget *window = f.app->windows()->open(identifier);
            QVERIFY(window);
            QCOMPARE(window->windowTitle(), title);
            f.app->windows()->close(identifier);
        }
        // Polled because closing may finish after close returns.
        QTRY_COMPARE(f.app->windows()->openIdentifiers(), QStringList{WindowIdentifier::main});

        // "Check for Updates…" follows the About item.
        auto *helpMenu = menuBar->findChild<QMenu *>(QStringLiteral("helpMenu"));
        QVERIFY(helpMenu);
        const QList<QAction *> helpItems = helpMenu->actions();
        QVERIFY(helpItems.size() >= 2);
        // About is second to last and the last item is the update command, so the update command
        // comes straight after About.
        QCOMPARE(helpItems.at(helpItems.size() - 2)->menuRole(), QAction::AboutRole);
        QCOMPARE(helpItems.last()->text(), QStringLiteral("Check for Updates…"));

        int built = 0;
        // Replaces the settings factory with one that counts its builds, to observe how often the
        // router constructs the window.
        f.app->windows()->registerWindow(WindowIdentifier::settings, [&built] {
            ++built;
            auto *window = new QWidget;
            window->setWindowTitle(QStringLiteral("Settings"));
            return window;
        });
        f.app->windows()->registerWindow(WindowIdentifier::help, [] { return new QWidget; });
        // Registering new factories leaves both actions enabled.
        QVERIFY(settings->isEnabled());
        QVERIFY(help->isEnabled());

        settings->trigger();
        QWidget *settingsWindow = f.app->windows()->window(WindowIdentifier::settings);
        QVERIFY(settingsWindow);
        // A second trigger while the window is open reuses it, so built stays at 1.
        settings->trigger();
        QCOMPARE(f.app->windows()->window(WindowIdentifier::settings), settingsWindow);
        QCOMPARE(built, 1);
        help->trigger();
        // Triggering help opens its window next to main and settings; the comparison expects this
        // exact order.
        QCOMPARE(f.app->windows()->openIdentifiers(),
                 (QStringList{WindowIdentifier::help, WindowIdentifier::main, WindowIdentifier::settings}));

        // The update notice's "View Update" opens the software update window.
        f.app->windows()->registerWindow(WindowIdentifier::updates, [] { return new QWidget; });
        ProjectsBrowserView *browser = f.app->mainWindow()->rootView()->browserView();
        QVERIFY(browser);
        // Emitted directly, as the notice's "View Update" button would emit it, without a click.
        emit browser->viewUpdateRequested();
        QVERIFY(f.app->windows()->window(WindowIdentifier::updates));

        // Closed, it is built again on the next request.
        f.app->windows()->close(WindowIdentifier::settings);
        QVERIFY(!f.app->windows()->window(WindowIdentifier::settings));
        // After close the router no longer holds the window, so the next trigger runs the factory
        // again and built becomes 2.
        settings->trigger();
        QCOMPARE(built, 2);
    }

    // The main window's title is the selected project's name, and the application's name while nothing is
    // selected or onboarding is shown.
    void titleFollowsTheSelection()
    {
        AppFixture f;
        const QString appName = QStringLiteral("Velmora’s Duvazuda");
        f.app->launch();
        MainWindow *window = f.app->mainWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        ProjectsBrowserView *browser = window->rootView()->browserView();
        QVERIFY(browser);
        QTRY_COMPARE(browser->visibleProjects().size(), 3);
        QCOMPARE(window->windowTitle(), appName);

        const Project first = browser->visibleProjects().at(0);
        const Project second = browser->visibleProjects().at(1);
        browser->setSelectedProjectID(first.id);
        QCOMPARE(window->windowTitle(), first.name);
        browser->setSelectedProjectID(second.id);
        QCOMPARE(window->windowTitle(), second.name);
        // Clearing the selection with nullopt brings the application name back.
        browser->setSelectedProjectID(std::nullopt);
        QCOMPARE(window->windowTitle(), appName);

        browser->setSelectedProjectID(first.id);
        QCOMPARE(window->windowTitle(), first.name);
        // Setting hasOnboarded to false switches the root view to onboarding, and the title falls
        // back to the application name even though a project is still selected.
        f.app->hasOnboarded()->setValue(false);
        QCOMPARE(window->rootView()->screen(), RootView::Screen::onboarding);
        QCOMPARE(window->windowTitle(), appName);
    }

    // The help and software update windows open in the middle of the main window's screen, at their
    // content's size, and cannot be made larger or smaller.
    void helpAndUpdateWindowsOpenCentredAtTheirContentSize_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::newRow("help") << WindowIdentifier::help;
        QTest::newRow("software update") << WindowIdentifier::updates;
    }

    void helpAndUpdateWindowsOpenCentredAtTheirContentSize()
    {
        QFETCH(QString, identifier);
        AppFixture f;
        f.app->launch();
        MainWindow *main = f.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // The main window away from the middle, so that a window placed beside it would show.
        main->move(0, 0);

        QWidget *window = f.app->windows()->open(identifier);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Waits for the update check to end, because the update window's height changes while the
        // check starts and finishes.
        QTRY_VERIFY(!f.app->appUpdates()->isChecking());
        QCOMPARE(window->screen(), main->screen());
        // Equal minimum and maximum sizes make the window a fixed size.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->size(), window->sizeHint());
        QVERIFY(window->height() > 100);

        // Centred by its content's size before it opens: horizontally to within the window frame, which
        // the platform adds when it shows the window; vertically also within the few points by which the
        // update window's height changes once its check has started and ended.
        const QPoint offset = window->frameGeometry().center() - main->screen()->availableGeometry().center();
        const int frame = window->frameGeometry().width() - window->width();
        // Horizontal tolerance is half the frame's extra width plus 1, for example 2 when the
        // frame adds 2; vertically, 20 more points are allowed for the update window's change in
        // height.
        QVERIFY2(qAbs(offset.x()) <= frame / 2 + 1, qPrintable(QString::number(offset.x())));
        QVERIFY2(qAbs(offset.y()) <= frame / 2 + 20, qPrintable(QString::number(offset.y())));

        // Dragging it taller or shorter changes nothing.
        const QSize size = window->size();
        // Asking for 200 more and then 50 less is undone once events are processed, because the
        // size is fixed.
        window->resize(size + QSize(0, 200));
        QCoreApplication::processEvents();
        QCOMPARE(window->size(), size);
        window->resize(size - QSize(0, 50));
        QCoreApplication::processEvents();
        QCOMPARE(window->size(), size);
    }
};

// QTEST_MAIN creates a QApplication, which these tests need because they show widgets.
QTEST_MAIN(ApplicationTest)
#include "tst_application.moc"
