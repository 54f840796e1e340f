/*
 * Qt Test suite that drives ProjectsBrowserView, the two-column project browser, on top of fakes.
 * BrowserFixture loads a project list into a BrowserTest::ModelFixture, builds the view with a
 * fake video cache and a reduced-motion setting, and shows it in its own window. Each test slot
 * builds its own fixture, so no browser state carries from one slot to the next; initTestCase only
 * points the support code at test folders once. Tests find widgets by object name, drive them with
 * QTest key and mouse events, and check the view's public state (selection, placeholder, actions
 * bundle, presented video or contact panel) against what the widgets show.
 */
#include "BrowserTestSupport.h"
#include "network/TransportError.h"

#include "browser/views/ProjectListModel.h"
#include "browser/views/ProjectListProxyModel.h"
#include "browser/views/ProjectView.h"
#include "browser/views/ProjectsBrowserView.h"
#include "platform/MotionSetting.h"
#include "settings/views/ContactView.h"
#include "support/FakeAppUpdateService.h"
#include "support/FakeVideoCache.h"
#include "support/MemoryKeyValueStore.h"
#include "support/ui/WidgetSnapshot.h"
#include "updates/AppUpdateStore.h"
#include "video/views/ProjectVideoOverlay.h"
#include "widgets/AccessibleHeading.h"
#include "widgets/ContentUnavailableView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using BrowserTest::makeProject;
using Placeholder = ProjectsBrowserView::ListPlaceholder;

namespace {

// Keeps the input order, so comparing the result checks the order of the projects as well as which
// ones are there.
QStringList names(const QList<Project> &projects)
{
    QStringList result;
    for (const Project &project : projects)
        result.append(project.name);
    return result;
}

// Receives the addresses handed to the user's browser.
class UrlSink : public QObject {
    Q_OBJECT

public:
    // Filled in the order the handler is called, which lets a test compare the exact sequence of
    // opened addresses.
    QList<QUrl> opened;

public slots:
    // QDesktopServices::setUrlHandler finds this method by its slot name "open", so it must stay a
    // slot taking a const QUrl reference; the Q_OBJECT macro and the moc include at the end of the
    // file make that lookup possible.
    void open(const QUrl &url) { opened.append(url); }
};

// A browser on a view model of fakes, shown in its own window.
struct BrowserFixture {
    // An empty list skips load() entirely, which leaves the model as on a first launch with
    // nothing saved; the placeholder and preparation tests pass an empty list for exactly that.
    // updates may be null, and then the browser is built without an update store.
    explicit BrowserFixture(const QList<Project> &projects = BrowserTest::sampleProjects(),
                            AppUpdateStore *updates = nullptr)
    {
        if (!projects.isEmpty())
            model.load(projects);
        // The services are built from the addresses of the fixture's own videos and motion
        // members, so those members must outlive the browser.
        browser = std::make_unique<ProjectsBrowserView>(model.model.get(), updates,
                                                        BrowserTest::services(&videos, &motion));
        // A fixed size makes width-dependent results such as sidebar widths and snapshots
        // repeatable; sidebarWidths resizes again before showing.
        browser->resize(1100, 720);
    }

    // Returns whether the window became active within QTest's timeout; callers wrap it in QVERIFY
    // because the focus and key checks depend on an active window.
    bool show()
    {
        browser->show();
        browser->activateWindow();
        return QTest::qWaitForWindowActive(browser.get());
    }

    // Searches only the projects the browser currently lists, so a project hidden by the filter or
    // the search is not found. The static default Project keeps the returned reference valid in
    // that case; selectionFollowsTheVisibleList compares the returned id against QUuid() to tell
    // whether the project is listed.
    const Project &named(const QString &name) const
    {
        for (const Project &project : browser->visibleProjects()) {
            if (project.name == name)
                return project;
        }
        static const Project none;
        return none;
    }

    // A name that is not listed passes the fallback project's id to the browser.
    void select(const QString &name) { browser->setSelectedProjectID(named(name).id); }

    // Each lookup searches the browser's children by object name at the moment of the call, and
    // gives null if no child of that type carries the name.
    QListView *list() const { return browser->findChild<QListView *>(QStringLiteral("projectList")); }
    QLineEdit *searchField() const { return browser->findChild<QLineEdit *>(QStringLiteral("searchField")); }
    ContentUnavailableView *listPlaceholder() const
    {
        return browser->findChild<ContentUnavailableView *>(QStringLiteral("listPlaceholder"));
    }

    // Declared before videos, motion and browser, so it is built first and destroyed last.
    BrowserTest::ModelFixture model;
    FakeVideoCache videos;
    // Reduced, as the test environment asks for.
    MotionSetting motion{true};
    // Declared last so it is destroyed first, before the fakes that its services point at.
    std::unique_ptr<ProjectsBrowserView> browser;
};

} // namespace

// QTest runs each private slot as a test; a slot whose name with "_data" added is also declared
// runs once for every row that function adds.
class TestProjectsBrowser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startsWithNothingSelected();
    void listsInDisplayOrder();
    void searchFieldFiltersTheList();
    void searchTextsArePreparedOnceTheListIsOnScreen_data();
    void searchTextsArePreparedOnceTheListIsOnScreen();
    void selectionFollowsTheVisibleList_data();
    void selectionFollowsTheVisibleList();
    void refreshInAnotherOrderKeepsTheSelection();
    void placeholderDecisionTable_data();
    void placeholderDecisionTable();
    void placeholderFollowsTheModel();
    void sidebarWidths_data();
    void sidebarWidths();
    void actionsBundle_data();
    void actionsBundle();
    void menuFilterBindingFollowsTheBrowser();
    void contactPanelOpensAndEscapeClosesIt();
    void demoOverlayTakesOverAndFocusReturns();
    void selectionChangeClosesTheDemo();
    void withoutAVideoCacheNoDemoIsPresented();
    void keyboardSelectsAndOpensTheDetail();
    void firstDownArrowSelectsTheFirstProject_data();
    void firstDownArrowSelectsTheFirstProject();
    void dataIsShownAsPlainText();
    void interactiveChildrenAreNamed();
    void searchClearButtonIsNamedAndClears();
    void changedProjectRepaintsItsRowOnly();
    void sidebarHidesOnlyOnRequestAndComesBack();
    void updateNoticeFollowsTheStore();
    void snapshots_data();
    void snapshots();
};

// Runs once, before the first test slot.
void TestProjectsBrowser::initTestCase()
{
    BrowserTest::useTestFolders();
}

// selectedProjectID returns an optional, so an empty one means no selection; the test also checks
// that the list's selection model agrees and that the detail column shows its placeholder.
void TestProjectsBrowser::startsWithNothingSelected()
{
    BrowserFixture f;
    QVERIFY(f.show());
    QVERIFY(!f.browser->selectedProjectID());
    QVERIFY(f.list()->selectionModel()->selectedRows().isEmpty());
    auto *detail = f.browser->findChild<ContentUnavailableView *>(QStringLiteral("detailPlaceholder"));
    QVERIFY(detail && detail->isVisible());
    QCOMPARE(detail->title(), QStringLiteral("Explore my projects"));
    QCOMPARE(f.browser->navigationTitle(), QStringLiteral("Velmora’s Duvazuda"));
    QCOMPARE(f.browser->findChild<QLabel *>(QStringLiteral("sectionHeader"))->text(),
             QStringLiteral("Projects"));
}

// Needs no shown window, as the display order comes from the model alone.
void TestProjectsBrowser::listsInDisplayOrder()
{
    // Traces the order: the project made with true ("beta") comes first, then the rest by name
    // ignoring case and comparing numbers by value, so "alpha 9" sorts before "alpha 10".
    BrowserFixture f(
        {makeProject("Alpha"), makeProject("alpha 10"), makeProject("beta", true), makeProject("alpha 9")});
    QCOMPARE(names(f.browser->visibleProjects()), (QStringList{"beta", "Alpha", "alpha 9", "alpha 10"}));
    // The list view's model is the proxy; its visible list must match the one the browser reports.
    auto *model = qobject_cast<ProjectListProxyModel *>(f.list()->model());
    QVERIFY(model);
    QCOMPARE(names(model->visibleProjects()), names(f.browser->visibleProjects()));
}

void TestProjectsBrowser::searchFieldFiltersTheList()
{
    // The second project has no summary and an extra fourth value, so a match on the first proves
    // the search reads the summary.
    BrowserFixture f(
        {makeProject("Orbit", false, "Builds a résumé"), makeProject("Kest", false, "", "Vulkan, Metal")});
    QVERIFY(f.show());
    // "resume" matches "résumé", so the search ignores accents.
    QTest::keyClicks(f.searchField(), QStringLiteral("resume"));
    QCOMPARE(f.browser->searchText(), QStringLiteral("resume"));
    QCOMPARE(names(f.browser->visibleProjects()), QStringList{"Orbit"});
    QCOMPARE(f.list()->model()->rowCount(), 1);

    f.searchField()->clear();
    // A search of only a space lists every project again, here both, ordered by name.
    QTest::keyClick(f.searchField(), Qt::Key_Space);
    QCOMPARE(names(f.browser->visibleProjects()), (QStringList{"Kest", "Orbit"}));

    // Escape in the field clears the search.
    QTest::keyClick(f.searchField(), Qt::Key_Escape);
    QCOMPARE(f.browser->searchText(), QString());
}

void TestProjectsBrowser::searchTextsArePreparedOnceTheListIsOnScreen_data()
{
    // true loads the saved list before the window is shown; false shows an empty window and
    // fetches the list afterwards.
    QTest::addColumn<bool>("listBeforeShown");

    QTest::newRow("saved list, then the window") << true;
    QTest::newRow("empty window, then a fetched list") << false;
}

// The worker that prepares the search texts (a thread and its collator) waits until the list has
// painted with rows, so that opening the application does not pay for it; it then prepares that list,
// and every later list at once.
void TestProjectsBrowser::searchTextsArePreparedOnceTheListIsOnScreen()
{
    // Traces both rows: with a saved list, 100 ms of an unshown window must not start preparation;
    // with an empty window, the list comes only after the window is up.
    QFETCH(bool, listBeforeShown);

    const QList<Project> projects = BrowserTest::sampleProjects();
    BrowserFixture f(listBeforeShown ? projects : QList<Project>{});
    auto *rows = f.browser->findChild<ProjectListModel *>();
    QVERIFY(rows);
    if (listBeforeShown) {
        QTest::qWait(100);
        QVERIFY(!rows->searchTextsPrepared());
    }
    QVERIFY(f.show());
    if (!listBeforeShown) {
        QTest::qWait(100);
        f.model.fetch(projects);
    }
    // QTRY_VERIFY polls with the event loop running until the condition holds or QTest's timeout
    // passes, giving the worker time to finish.
    QTRY_VERIFY(rows->searchTextsPrepared());

    // A later list with a changed summary must be prepared again, and the search must then match
    // the new text.
    QList<Project> later = projects;
    later.first().summary = QStringLiteral("Now about a lagoon");
    f.model.fetch(later);
    QTRY_VERIFY(rows->searchTextsPrepared());
    QTest::keyClicks(f.searchField(), QStringLiteral("lagoon"));
    QCOMPARE(names(f.browser->visibleProjects()), QStringList{later.first().name});
}

void TestProjectsBrowser::selectionFollowsTheVisibleList_data()
{
    // Each row first makes a change that keeps the selected project listed, then the named change
    // that hides it.
    QTest::addColumn<bool>("useFilter");
    QTest::newRow("filter hides the selected project") << true;
    QTest::newRow("search hides the selected project") << false;
}

void TestProjectsBrowser::selectionFollowsTheVisibleList()
{
    QFETCH(bool, useFilter);

    // The selected project is finished, so the in-progress filter hides it, and its name does not
    // contain "orbit", so that search hides it too.
    BrowserFixture f;
    QVERIFY(f.show());
    f.select(QStringLiteral("Marlow Ledger")); // finished, has a demo and a link
    QVERIFY(f.browser->selectedProjectID());
    QVERIFY(f.browser->projectView());
    QVERIFY(f.browser->actions()->watchDemo);
    // Created after the selection, so it records only the changes that follow from hiding the
    // project.
    QSignalSpy actionsChanged(f.browser.get(), &ProjectsBrowserView::actionsChanged);

    // A selected project that stays visible stays selected.
    if (useFilter)
        f.browser->setSearchText(QStringLiteral("a"));
    else
        f.browser->setCurrentOnly(false);
    QVERIFY(f.browser->selectedProjectID());

    // The earlier search is cleared first, so that only the named change hides the project.
    f.browser->setSearchText(QString());
    if (useFilter)
        f.browser->setCurrentOnly(true);
    else
        f.browser->setSearchText(QStringLiteral("orbit"));
    // A hidden selection is dropped completely: the id, the project, the detail view and the
    // list's selection all go, and the actions bundle loses the demo and the link.
    QVERIFY(!f.browser->selectedProjectID());
    QVERIFY(!f.browser->selectedProject());
    QVERIFY(!f.browser->projectView());
    QVERIFY(f.list()->selectionModel()->selectedRows().isEmpty());
    QVERIFY(!actionsChanged.isEmpty());
    QVERIFY(!f.browser->actions()->watchDemo);
    QVERIFY(!f.browser->actions()->projectURL);

    // Bringing it back does not select it again.
    if (useFilter)
        f.browser->setCurrentOnly(false);
    else
        f.browser->setSearchText(QString());
    // The project is listed again, yet the selection stays empty.
    QVERIFY(f.named(QStringLiteral("Marlow Ledger")).id != QUuid());
    QVERIFY(!f.browser->selectedProjectID());
}

void TestProjectsBrowser::refreshInAnotherOrderKeepsTheSelection()
{
    // Traces the refresh: after the reverse the selected project is first, since the detail check
    // expects its changed summary; removing the element at 1 drops another project and changes
    // every row position.
    QList<Project> projects = BrowserTest::sampleProjects();
    BrowserFixture f(projects);
    QVERIFY(f.show());
    f.select(QStringLiteral("Lumen Field Guide"));
    const QUuid selected = *f.browser->selectedProjectID();

    std::reverse(projects.begin(), projects.end());
    projects[0].summary = QStringLiteral("Changed on the server.");
    projects.removeAt(1);
    f.model.fetch(projects);
    // The selection is kept by id, not by row, and the detail view shows the refreshed data.
    QCOMPARE(f.browser->selectedProjectID(), std::optional<QUuid>(selected));
    QCOMPARE(f.browser->projectView()->project().summary, QStringLiteral("Changed on the server."));
    // Exactly one row is selected in the list, and it carries the kept id.
    const QModelIndexList rows = f.list()->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().data(ProjectListModel::ProjectIDRole).toUuid(), selected);

    // A refresh that drops it clears the selection.
    projects.removeFirst();
    f.model.fetch(projects);
    QVERIFY(!f.browser->selectedProjectID());
}

void TestProjectsBrowser::placeholderDecisionTable_data()
{
    // The row names give the priority: rows shown means none; then 1 loading with no projects;
    // then 2 any search text, even a blank; then 3 an error with no projects; then 4 the
    // in-progress filter; then 5 the plain empty list.
    QTest::addColumn<bool>("visibleEmpty");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("hasProjects");
    QTest::addColumn<bool>("hasError");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("currentOnly");
    QTest::addColumn<Placeholder>("expected");

    QTest::newRow("rows shown") << false << true << true << true << "x" << true << Placeholder::none;
    // Loading with no projects wins over the search text and the error in the same row.
    QTest::newRow("1 loading, nothing yet")
        << true << true << false << true << "x" << true << Placeholder::loading;
    QTest::newRow("2 search wins over error")
        << true << false << false << true << "x" << true << Placeholder::noSearchResults;
    QTest::newRow("2 loading with projects: search")
        << true << true << true << false << "x" << false << Placeholder::noSearchResults;
    QTest::newRow("2 a blank is a search")
        << true << false << true << false << " " << false << Placeholder::noSearchResults;
    // With no projects, the error wins over the filter.
    QTest::newRow("3 error, nothing to show")
        << true << false << false << true << "" << true << Placeholder::unavailable;
    QTest::newRow("4 error with projects: filter")
        << true << false << true << true << "" << true << Placeholder::noProjectsInProgress;
    QTest::newRow("4 filter") << true << false << true << false << "" << true
                              << Placeholder::noProjectsInProgress;
    // Loading with projects but no search and no filter falls through to the empty-list
    // placeholder.
    QTest::newRow("5 loading with projects, no filter")
        << true << true << true << false << "" << false << Placeholder::noProjects;
    QTest::newRow("5 nothing at all")
        << true << false << false << false << "" << false << Placeholder::noProjects;
}

// placeholderFor is static and takes every input as an argument, so the table needs no window or
// model.
void TestProjectsBrowser::placeholderDecisionTable()
{
    QFETCH(bool, visibleEmpty);
    QFETCH(bool, loading);
    QFETCH(bool, hasProjects);
    QFETCH(bool, hasError);
    QFETCH(QString, search);
    QFETCH(bool, currentOnly);
    QFETCH(Placeholder, expected);
    QCOMPARE(ProjectsBrowserView::placeholderFor(visibleEmpty, loading, hasProjects, hasError, search,
                                                 currentOnly),
             expected);
}

void TestProjectsBrowser::placeholderFollowsTheModel()
{
    // First launch offline with no saved list: loading, then unavailable, then the search placeholder.
    BrowserFixture f(QList<Project>{});
    QVERIFY(f.show());
    // Holding the cache's loads keeps the refresh in its loading state long enough to be observed.
    f.model.cache->setLoadHeld(true);
    // The failure is set before the refresh starts, so that refresh is the one that fails.
    f.model.fetching->setFailure(TransportError(QNetworkReply::HostNotFoundError, QStringLiteral("offline")));
    // The returned task is kept and awaited only after the loads are released; the placeholder is
    // checked while it is still pending.
    auto pass = f.model.model->refreshProjects({});
    QTRY_COMPARE(f.browser->listPlaceholder(), Placeholder::loading);
    QVERIFY(f.browser->findChild<QWidget *>(QStringLiteral("loadingPlaceholder"))->isVisible());
    QCOMPARE(f.browser->findChild<QLabel *>(QStringLiteral("loadingLabel"))->text(),
             QStringLiteral("Loading projects…"));
    f.model.cache->releaseLoads();
    // QCoro::waitFor runs an event loop until the task completes.
    QCoro::waitFor(std::move(pass));

    QCOMPARE(f.browser->listPlaceholder(), Placeholder::unavailable);
    QVERIFY(f.listPlaceholder()->isVisible());
    QCOMPARE(f.listPlaceholder()->title(), QStringLiteral("Projects unavailable"));
    QCOMPARE(f.listPlaceholder()->symbol(), QStringLiteral("wifi.exclamationmark"));
    // With no projects, the sync status strip stays hidden and the placeholder carries the error.
    QVERIFY(!f.browser->findChild<QWidget *>(QStringLiteral("syncStatus"))->isVisible());

    // Typed markup appears literally in the title, so the search text is not read as rich text.
    QTest::keyClicks(f.searchField(), QStringLiteral("<b>"));
    QCOMPARE(f.browser->listPlaceholder(), Placeholder::noSearchResults);
    QCOMPARE(f.listPlaceholder()->title(), QStringLiteral("No Results for “<b>”"));

    // With projects, a failed refresh shows the list and the strip, and no placeholder.
    f.browser->setSearchText(QString());
    // One finished project is listed, and the next refresh fails while it is on screen.
    f.model.fetch({makeProject("Saved", false)});
    f.model.fetching->setFailure(TransportError(QNetworkReply::HostNotFoundError, QStringLiteral("offline")));
    f.model.clock.advance(2 * 86400);
    f.model.refresh();
    // With projects listed, the failed refresh shows no placeholder; the strip reports the failure
    // instead.
    QCOMPARE(f.browser->listPlaceholder(), Placeholder::none);
    QVERIFY(!f.listPlaceholder()->isVisible());
    QVERIFY(f.browser->findChild<QWidget *>(QStringLiteral("syncStatus"))->isVisible());

    // The only project is finished, so the filter empties the list and the filter placeholder
    // appears with its own text, and the section header changes.
    f.browser->setCurrentOnly(true);
    QCOMPARE(f.browser->findChild<QLabel *>(QStringLiteral("sectionHeader"))->text(),
             QStringLiteral("In progress"));
    QCOMPARE(f.listPlaceholder()->title(), QStringLiteral("No projects in progress"));
    QCOMPARE(f.listPlaceholder()->description(), QStringLiteral("Turn off the filter to see all projects."));
}

void TestProjectsBrowser::sidebarWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("ideal");
    QTest::addColumn<int>("maximum");

    // At 1000 and 1200 the bounds are the same; at 2400 they grow and the ideal width equals the
    // minimum.
    QTest::newRow("1000") << 1000 << 260 << 310 << 380;
    QTest::newRow("1200") << 1200 << 260 << 310 << 380;
    QTest::newRow("2400") << 2400 << 400 << 400 << 520;
}

void TestProjectsBrowser::sidebarWidths()
{
    QFETCH(int, width);
    QFETCH(int, minimum);
    QFETCH(int, ideal);
    QFETCH(int, maximum);
    // Checks the static calculation first, then that a shown window really lays the sidebar out at
    // the ideal width within those bounds.
    QCOMPARE(ProjectsBrowserView::sidebarWidths(width),
             (ProjectsBrowserView::SidebarWidths{minimum, ideal, maximum}));

    BrowserFixture f;
    // Resized before showing, so the first layout already uses the row's width.
    f.browser->resize(width, 700);
    QVERIFY(f.show());
    auto *sidebar = f.browser->findChild<QWidget *>(QStringLiteral("sidebar"));
    // QTRY_COMPARE because the splitter may settle its sizes after the window is shown.
    QTRY_COMPARE(sidebar->width(), ideal);
    QCOMPARE(sidebar->minimumWidth(), minimum);
    QCOMPARE(sidebar->maximumWidth(), maximum);
}

void TestProjectsBrowser::actionsBundle_data()
{
    QTest::addColumn<QString>("select");
    // "" leaves the browser as it is; "contact" and "overlay" cover the content with the panel or
    // the demo; "inactive" turns the content off.
    QTest::addColumn<QString>("state"); // "", "contact", "overlay", "inactive"
    QTest::addColumn<bool>("published");
    QTest::addColumn<bool>("watchDemo");
    QTest::addColumn<QString>("projectURL");

    // With nothing selected the bundle is still published, only without a demo or a link.
    QTest::newRow("nothing selected") << ""
                                      << "" << true << false << "";
    QTest::newRow("demo without link") << "Kest Beacon"
                                       << "" << true << true << "";
    QTest::newRow("demo and link") << "Orbit Notes App"
                                   << "" << true << true << "https://orbit.example.com/app";
    QTest::newRow("link without demo") << "Tessera Studio"
                                       << "" << true << false << "https://tessera.example.org";
    // Whenever the content is covered or inactive, no bundle is published at all.
    QTest::newRow("contact shown") << "Orbit Notes App"
                                   << "contact" << false << false << "";
    QTest::newRow("overlay shown") << "Orbit Notes App"
                                   << "overlay" << false << false << "";
    QTest::newRow("content inactive") << "Orbit Notes App"
                                      << "inactive" << false << false << "";
}

void TestProjectsBrowser::actionsBundle()
{
    QFETCH(QString, select);
    QFETCH(QString, state);
    QFETCH(bool, published);
    QFETCH(bool, watchDemo);
    QFETCH(QString, projectURL);

    BrowserFixture f;
    QVERIFY(f.show());
    if (!select.isEmpty())
        f.select(select);
    // Created after the selection, so it records only the change from the state step.
    QSignalSpy changed(f.browser.get(), &ProjectsBrowserView::actionsChanged);
    // The panel and the demo are opened through the bundle's own callbacks, as a menu would.
    if (state == QLatin1String("contact"))
        f.browser->actions()->contact();
    else if (state == QLatin1String("overlay"))
        f.browser->actions()->watchDemo();
    else if (state == QLatin1String("inactive"))
        f.browser->setContentActive(false);
    if (!state.isEmpty())
        QVERIFY(!changed.isEmpty());

    // A copy taken after the state change; an empty optional means no bundle is published.
    const std::optional<ProjectBrowserActions> actions = f.browser->actions();
    QCOMPARE(actions.has_value(), published);
    if (!actions)
        return;
    QVERIFY(actions->contact);
    QCOMPARE(bool(actions->watchDemo), watchDemo);
    QCOMPARE(actions->projectURL.value_or(QUrl()).toString(), projectURL);
    // The filter starts off in every row.
    QVERIFY(!actions->currentOnly());
}

void TestProjectsBrowser::menuFilterBindingFollowsTheBrowser()
{
    BrowserFixture f;
    QVERIFY(f.show());
    auto *filterAction = f.browser->findChild<QAction *>(QStringLiteral("inProgressOnlyAction"));
    auto *filterButton = f.browser->findChild<QToolButton *>(QStringLiteral("filterProjectsButton"));
    QCOMPARE(filterButton->toolTip(), QStringLiteral("Filter projects"));

    // Setting the filter through the bundle must update the browser, the menu action's check mark
    // and the button's tooltip together.
    f.browser->actions()->setCurrentOnly(true);
    QVERIFY(f.browser->currentOnly());
    QVERIFY(filterAction->isChecked());
    QVERIFY(f.browser->actions()->currentOnly());
    QCOMPARE(filterButton->toolTip(), QStringLiteral("Showing projects in progress"));
    // Only the two in-progress projects remain, in display order.
    QCOMPARE(names(f.browser->visibleProjects()), (QStringList{"Kest Beacon", "Orbit Notes App"}));

    // Triggering the menu action turns the filter off again, and the list returns to all five
    // sample projects.
    filterAction->trigger();
    QVERIFY(!f.browser->currentOnly());
    QVERIFY(!f.browser->actions()->currentOnly());
    QCOMPARE(f.browser->visibleProjects().size(), 5);
}

void TestProjectsBrowser::contactPanelOpensAndEscapeClosesIt()
{
    BrowserFixture f;
    QVERIFY(f.show());
    f.select(QStringLiteral("Orbit Notes App"));
    QPushButton *watch = f.browser->projectView()->demoButton();
    // The list is focused before the panel opens, so the test can check later that focus returns
    // there rather than to the demo button.
    f.list()->setFocus();

    auto *contactButton = f.browser->findChild<QToolButton *>(QStringLiteral("contactButton"));
    QCOMPARE(contactButton->toolTip(), QStringLiteral("Contact Velmora or share feedback"));
    QTest::mouseClick(contactButton, Qt::LeftButton);
    QVERIFY(f.browser->isContactPresented());
    auto *contact = f.browser->findChild<ContactView *>();
    QVERIFY(contact && contact->isVisible());
    // The content beneath the panel is disabled while the panel is shown, and focus moves into the
    // panel.
    QVERIFY(!f.browser->findChild<QWidget *>(QStringLiteral("browserContent"))->isEnabled());
    QVERIFY(contact->isAncestorOf(QApplication::focusWidget()));
    // Assistive technologies reach only the panel: the browser beneath is out of their tree, as it is
    // beneath a demo.
    QList<QPointer<QWidget>> beneath;
    // Collects the browser's direct children except the branch that contains the panel and any
    // separate windows; QPointer lets the later check notice if one was deleted.
    for (QWidget *child : f.browser->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isAncestorOf(contact) && !child->isWindow())
            beneath.append(child);
    }
    QVERIFY(!beneath.isEmpty());
    for (QWidget *widget : std::as_const(beneath)) {
        QVERIFY2(isHiddenFromAccessibility(widget), qPrintable(widget->objectName()));
        // A hidden widget must also report no accessible children, so nothing beneath the panel
        // can be reached through it.
        QCOMPARE(QAccessible::queryAccessibleInterface(widget)->childCount(), 0);
    }
    QVERIFY(!isHiddenFromAccessibility(contact));
    QAccessibleInterface *panelElement = QAccessible::queryAccessibleInterface(contact);
    QVERIFY(!panelElement->state().invisible);

    // The links open the website and leave the panel open.
    UrlSink sink;
    // Sends every http address to the sink instead of a real browser; it is removed right after
    // the two clicks.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &sink, "open");
    QTest::mouseClick(contact->findChild<QPushButton *>(QStringLiteral("openContactFormButton")),
                      Qt::LeftButton);
    QTest::mouseClick(contact->findChild<QPushButton *>(QStringLiteral("visitWebsiteButton")),
                      Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    // The clicks open the contact form and then the website, in that order.
    QCOMPARE(sink.opened, (QList<QUrl>{QUrl("http://localhost:9/contact"), QUrl("http://localhost:9")}));
    QVERIFY(f.browser->isContactPresented());
    QCOMPARE(contact->findChild<QPushButton *>(QStringLiteral("openContactFormButton"))->toolTip(),
             QStringLiteral("Opens localhost/contact in your browser"));

    // Escape goes to whatever widget inside the panel holds focus, and closes the panel.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!f.browser->isContactPresented());
    QVERIFY(f.browser->actions());
    // QTRY_VERIFY because the panel widget is removed only after the close has been processed.
    QTRY_VERIFY(!f.browser->findChild<ContactView *>());
    QVERIFY(f.browser->findChild<QWidget *>(QStringLiteral("browserContent"))->isEnabled());
    for (const QPointer<QWidget> &widget : std::as_const(beneath)) {
        QVERIFY(widget);
        QVERIFY2(!isHiddenFromAccessibility(widget), qPrintable(widget->objectName()));
    }
    // The list's rows are reachable by assistive technologies again.
    QVERIFY(QAccessible::queryAccessibleInterface(f.list())->childCount() > 0);
    // Focus goes back where it was, not to "Watch Demo".
    QCOMPARE(QApplication::focusWidget(), f.list());
    QVERIFY(QApplication::focusWidget() != watch);
}

void TestProjectsBrowser::demoOverlayTakesOverAndFocusReturns()
{
    BrowserFixture f;
    // Keeps the fake cache from finishing the video preparation, so the overlay is checked while
    // preparation is held.
    f.videos.holdPrepare = true;
    QVERIFY(f.show());
    f.select(QStringLiteral("Orbit Notes App"));
    QPushButton *watch = f.browser->projectView()->demoButton();
    QVERIFY(watch);
    // The button's frame in browser coordinates, taken before the click; the overlay must start
    // from the same rectangle.
    const QRectF buttonFrame = *f.browser->projectView()->demoSourceFrame(f.browser.get());

    QTest::mouseClick(watch, Qt::LeftButton);
    QCOMPARE(f.browser->presentedVideo(), f.browser->selectedProject()->video(BrowserTest::websiteOrigin));
    auto *overlay = f.browser->findChild<ProjectVideoOverlay *>();
    QVERIFY(overlay && overlay->isVisible());
    QCOMPARE(overlay->sourceFrame(), buttonFrame);
    // The overlay may use the whole browser's size.
    QCOMPARE(overlay->availableSize(), QSizeF(f.browser->size()));
    // While the demo is shown, no actions bundle is published and the content is disabled.
    QVERIFY(!f.browser->actions());
    QVERIFY(!f.browser->findChild<QWidget *>(QStringLiteral("browserContent"))->isEnabled());
    QVERIFY(f.browser->projectView()->isDemoPresented());
    // No second overlay while one is shown.
    f.browser->presentVideo(*f.browser->selectedProject()->video(BrowserTest::websiteOrigin));
    QCOMPARE(f.browser->findChildren<ProjectVideoOverlay *>().size(), 1);

    // Waits until the overlay asks for playback before Escape closes it.
    QTRY_VERIFY(overlay->playbackRequested());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!f.browser->presentedVideo());
    QTRY_VERIFY(!f.browser->findChild<ProjectVideoOverlay *>());
    QVERIFY(f.browser->actions());
    QVERIFY(f.browser->findChild<QWidget *>(QStringLiteral("browserContent"))->isEnabled());
    // Focus goes back to the button that opened the demo.
    QCOMPARE(QApplication::focusWidget(), watch);
}

// A browser given no video cache has nothing to play a demo from: asking for one presents nothing.
void TestProjectsBrowser::withoutAVideoCacheNoDemoIsPresented()
{
    BrowserTest::ModelFixture model;
    model.load(BrowserTest::sampleProjects());
    // Unlike BrowserFixture, the services are built with a null video cache and no motion setting.
    ProjectsBrowserView browser(model.model.get(), nullptr, BrowserTest::services(nullptr));
    browser.resize(1100, 720);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    const QList<Project> visible = browser.visibleProjects();
    // The browser's list is searched directly, as this test has no fixture and so no named().
    const auto orbit = std::find_if(visible.cbegin(), visible.cend(), [](const Project &project) {
        return project.name == QLatin1String("Orbit Notes App");
    });
    QVERIFY(orbit != visible.cend());
    browser.setSelectedProjectID(orbit->id);

    // The request presents nothing, and the actions bundle stays published.
    browser.presentVideo(*orbit->video(BrowserTest::websiteOrigin));
    QVERIFY(!browser.presentedVideo());
    QVERIFY(!browser.findChild<ProjectVideoOverlay *>());
    QVERIFY(browser.actions());
}

void TestProjectsBrowser::selectionChangeClosesTheDemo()
{
    BrowserFixture f;
    QVERIFY(f.show());
    f.select(QStringLiteral("Orbit Notes App"));
    // Opens the demo through the actions bundle, as a menu would.
    f.browser->actions()->watchDemo();
    QVERIFY(f.browser->presentedVideo());

    // A refresh drops the selected project: the selection goes, and the demo with it.
    QList<Project> rest = BrowserTest::sampleProjects();
    // Removes the element at 1, which must be the selected project for the checks that follow.
    rest.removeAt(1);
    f.model.fetch(rest);
    QVERIFY(!f.browser->selectedProjectID());
    // The presented video clears at once; the overlay widget goes away later, hence the
    // QTRY_VERIFY.
    QVERIFY(!f.browser->presentedVideo());
    QTRY_VERIFY(!f.browser->findChild<ProjectVideoOverlay *>());
    // With the demo gone, the actions bundle is published again.
    QVERIFY(f.browser->actions());
}

void TestProjectsBrowser::keyboardSelectsAndOpensTheDetail()
{
    BrowserFixture f;
    QVERIFY(f.show());
    f.searchField()->setFocus();
    // The first Down in the search field only moves focus into the list; it selects nothing.
    QTest::keyClick(f.searchField(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), f.list());
    // Traces the keys: Down selects the first row, Up on the first row stays there, and the last
    // Down moves to the second row.
    QTest::keyClick(f.list(), Qt::Key_Down);
    QTest::keyClick(f.list(), Qt::Key_Up);
    QTest::keyClick(f.list(), Qt::Key_Down);
    // Second row in display order: Orbit Notes App (both in progress: Kest, Orbit).
    QVERIFY(f.browser->selectedProject());
    QCOMPARE(f.browser->selectedProject()->name, QStringLiteral("Orbit Notes App"));
    // Return on a selected row moves focus into the detail view, onto its demo button.
    QTest::keyClick(f.list(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.browser->projectView()->demoButton());
}

// The first Down arrow in a freshly shown list selects the first project, however the list got focus.
void TestProjectsBrowser::firstDownArrowSelectsTheFirstProject_data()
{
    QTest::addColumn<bool>("fromSearchField");
    QTest::newRow("Tab into the list") << false;
    QTest::newRow("Down from the search field") << true;
}

void TestProjectsBrowser::firstDownArrowSelectsTheFirstProject()
{
    QFETCH(bool, fromSearchField);
    BrowserFixture f;
    QVERIFY(f.show());
    if (fromSearchField) {
        f.searchField()->setFocus();
        QTest::keyClick(f.searchField(), Qt::Key_Down);
    } else {
        // TabFocusReason makes the focus arrive as it would from the Tab key.
        f.list()->setFocus(Qt::TabFocusReason);
    }
    QCOMPARE(QApplication::focusWidget(), f.list());
    // Focus alone selects nothing; only the first Down does.
    QVERIFY(!f.browser->selectedProject());

    QTest::keyClick(f.list(), Qt::Key_Down);
    // First in display order: Kest Beacon (in progress, before Orbit Notes App).
    QVERIFY(f.browser->selectedProject());
    QCOMPARE(f.browser->selectedProject()->name, QStringLiteral("Kest Beacon"));
    QTest::keyClick(f.list(), Qt::Key_Down);
    QCOMPARE(f.browser->selectedProject()->name, QStringLiteral("Orbit Notes App"));
}

void TestProjectsBrowser::dataIsShownAsPlainText()
{
    // Names and summaries containing markup, to check that no widget interprets them.
    BrowserFixture f({makeProject("<b>x</b>", true, "<i>summary</i>", "Qt")});
    QVERIFY(f.show());
    const QModelIndex row = f.list()->model()->index(0, 0);
    QCOMPARE(row.data(Qt::DisplayRole).toString(), QStringLiteral("<b>x</b>"));
    // The accessible text starts with the name, a comma and the summary, all unchanged.
    QVERIFY(
        row.data(Qt::AccessibleTextRole).toString().startsWith(QStringLiteral("<b>x</b>, <i>summary</i>")));
    f.select(QStringLiteral("<b>x</b>"));
    // Once the project is selected, the navigation title shows its name.
    QCOMPARE(f.browser->navigationTitle(), QStringLiteral("<b>x</b>"));
    auto *title = f.browser->findChild<QLabel *>(QStringLiteral("navigationTitle"));
    // Both labels are set to plain text, so markup in project data shows literally.
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QCOMPARE(title->text(), QStringLiteral("<b>x</b>"));
    auto *name = f.browser->projectView()->findChild<QLabel *>(QStringLiteral("projectName"));
    QCOMPARE(name->textFormat(), Qt::PlainText);
    QCOMPARE(name->text(), QStringLiteral("<b>x</b>"));
}

void TestProjectsBrowser::interactiveChildrenAreNamed()
{
    BrowserFixture f;
    QVERIFY(f.show());
    f.select(QStringLiteral("Orbit Notes App"));
    // The contact panel is opened first, so its widgets are checked too.
    f.browser->presentContact();
    QStringList unnamed;
    // Walks every descendant of the browser, not just its direct children.
    for (QWidget *child : f.browser->findChildren<QWidget *>()) {
        const bool interactive = qobject_cast<QAbstractButton *>(child) || qobject_cast<QLineEdit *>(child) ||
                                 qobject_cast<QAbstractItemView *>(child) ||
                                 qobject_cast<QSplitterHandle *>(child) ||
                                 qobject_cast<QAbstractScrollArea *>(child);
        // The parts Qt builds inside a line edit belong to it, but its buttons still reach
        // assistive technologies: each is named or kept out of the accessibility tree.
        const bool internal = qobject_cast<QLineEdit *>(child->parentWidget());
        // Interactive widgets of the browser's own must carry an object name; the class names of
        // any without one are listed in the failure message.
        if (interactive && !internal && child->objectName().isEmpty())
            unnamed.append(QString::fromLatin1(child->metaObject()->className()));
        // A button inside a line edit must have an accessible name or be hidden from assistive
        // technologies.
        if (internal && qobject_cast<QAbstractButton *>(child) && child->accessibleName().isEmpty() &&
            !isHiddenFromAccessibility(child))
            unnamed.append(QStringLiteral("a button in ") + child->parentWidget()->objectName());
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
}

void TestProjectsBrowser::searchClearButtonIsNamedAndClears()
{
    BrowserFixture f;
    QVERIFY(f.show());
    // The clear button is a child of the search field, found by its object name.
    auto *clear = f.searchField()->findChild<QToolButton *>(QStringLiteral("searchClearButton"));
    QVERIFY(clear);
    QCOMPARE(clear->accessibleName(), QStringLiteral("Clear search"));
    QTest::keyClicks(f.searchField(), QStringLiteral("orbit"));
    QCOMPARE(f.browser->visibleProjects().size(), 1);
    // The button appears only once the field holds text, so the test waits for it before clicking.
    QTRY_VERIFY(clear->isVisible());
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(f.browser->searchText(), QString());
    QCOMPARE(f.browser->visibleProjects().size(), 5);
}

namespace {

// The area of a widget painted since the last take().
class PaintedArea : public QObject {
public:
    // Only installs itself as the widget's event filter; it does not own the widget.
    explicit PaintedArea(QWidget *widget) { widget->installEventFilter(this); }
    // Returns what has been painted so far and starts again from an empty region.
    QRegion take() { return std::exchange(m_region, QRegion()); }
    QRegion region() const { return m_region; }

protected:
    // Only adds up the painted regions; returning false lets every event, paint included, reach
    // the widget as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_region += static_cast<QPaintEvent *>(event)->region();
        return false;
    }

private:
    QRegion m_region;
};

} // namespace

void TestProjectsBrowser::changedProjectRepaintsItsRowOnly()
{
    BrowserFixture f;
    QVERIFY(f.show());
    QWidget *viewport = f.list()->viewport();
    PaintedArea painted(viewport);
    // Three passes of the event loop let the paints from showing the window finish before they are
    // discarded.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    painted.take();

    // The list model receives the list again with one summary changed to another of the same length.
    auto *visible = qobject_cast<ProjectListProxyModel *>(f.list()->model());
    auto *model = qobject_cast<ProjectListModel *>(visible->sourceModel());
    QList<Project> projects = f.model.model->projects();
    // The second visible row, whose project gets the changed summary.
    const QModelIndex second = visible->index(1, 0);
    const QUuid id = second.data(ProjectListModel::ProjectIDRole).toUuid();
    const auto changed =
        std::find_if(projects.begin(), projects.end(), [&](const Project &p) { return p.id == id; });
    // Swaps the first character between X and Y, so the summary always changes but keeps its
    // length; the summary must not be empty.
    changed->summary[0] = changed->summary[0] == QLatin1Char('X') ? QLatin1Char('Y') : QLatin1Char('X');
    // Hands the list straight to the list model, without going through the view model.
    model->setProjects(projects);
    QCOMPARE(f.browser->visibleProjects()[1].summary, changed->summary);

    QTRY_VERIFY(!painted.region().isEmpty());
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // The painted area must be exactly that row's rectangle, so no other row was repainted.
    QCOMPARE(painted.region().boundingRect(), f.list()->visualRect(second));
}

void TestProjectsBrowser::sidebarHidesOnlyOnRequestAndComesBack()
{
    BrowserFixture f;
    QVERIFY(f.show());
    auto *splitter = f.browser->findChild<QSplitter *>(QStringLiteral("browserSplitView"));
    QWidget *sidebar = f.browser->findChild<QWidget *>(QStringLiteral("sidebar"));
    QVERIFY(f.browser->isSidebarVisible());

    // Dragging the divider to the edge stops at the sidebar's minimum width.
    QVERIFY(!splitter->isCollapsible(0));
    splitter->setSizes({0, f.browser->width()});
    QCOMPARE(splitter->sizes().first(), ProjectsBrowserView::sidebarWidths(f.browser->width()).minimum);
    QVERIFY(sidebar->isVisible());

    // The command hides it; focus leaves it for the detail column.
    f.select(QStringLiteral("Kest Beacon"));
    f.list()->setFocus();
    // Created after the selection and the focus change, so it records only the visibility changes.
    QSignalSpy changed(f.browser.get(), &ProjectsBrowserView::sidebarVisibleChanged);
    f.browser->setSidebarVisible(false);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toBool(), false);
    QVERIFY(!sidebar->isVisible());
    QVERIFY(!f.browser->isSidebarVisible());
    // Focus moves out of the hidden sidebar into the detail view.
    QVERIFY(f.browser->projectView()->isAncestorOf(QApplication::focusWidget()));
    // Hiding an already hidden sidebar emits nothing more.
    f.browser->setSidebarVisible(false);
    QCOMPARE(changed.size(), 1);

    // And brings it back, with the selection and the list's focus.
    f.browser->setSidebarVisible(true);
    QCOMPARE(changed.size(), 2);
    QVERIFY(sidebar->isVisible());
    // The width it comes back with is at least the minimum for the browser's width.
    QVERIFY(splitter->sizes().first() >= ProjectsBrowserView::sidebarWidths(f.browser->width()).minimum);
    QCOMPARE(f.browser->selectedProject()->name, QStringLiteral("Kest Beacon"));
    QCOMPARE(QApplication::focusWidget(), f.list());
}

void TestProjectsBrowser::updateNoticeFollowsTheStore()
{
    auto service = std::make_shared<FakeAppUpdateService>();
    AppRelease release;
    // A release whose version and build are above the ones given to the store below.
    release.schemaVersion = 1;
    release.bundleIdentifier = AppRelease::applicationBundleIdentifier();
    release.version = QStringLiteral("2.0");
    release.build = 99;
    release.minimumSystemVersion = QStringLiteral("10.0");
    release.downloadURL =
        QStringLiteral("https://localhost/downloads/Duvazuda-2.0") + ReleaseFeed::native().downloadSuffix;
    // The fake service answers the next check with this release.
    service->succeed(release);
    TestClock clock;
    // The delay function completes at once, so the check does not pause.
    AppUpdateStore store(
        service, std::make_shared<MemoryKeyValueStore>(), clock.function(), QStringLiteral("1.0.0"), 1,
        QStringLiteral("15.0"),
        [](std::chrono::milliseconds, std::stop_token) -> QCoro::Task<void> { co_return; },
        AppRelease::websiteHost(BrowserTest::websiteOrigin));

    BrowserFixture f(BrowserTest::sampleProjects(), &store);
    // The content is made inactive before the window shows, so the notice is withheld at first.
    f.browser->setContentActive(false);
    QVERIFY(f.show());
    // A forced check, awaited with its own event loop.
    QCoro::waitFor(store.checkForUpdates(true, {}));
    QVERIFY(store.shouldShowNotice());
    QVERIFY(!f.browser->isUpdateNoticeShown()); // not while the launch animation runs

    // Making the content active is enough to show the notice that is already pending.
    f.browser->setContentActive(true);
    QVERIFY(f.browser->isUpdateNoticeShown());
    QWidget *banner = f.browser->findChild<QWidget *>(QStringLiteral("updateBanner"));
    QVERIFY(banner && banner->isVisible());
    auto *splitter = f.browser->findChild<QSplitter *>();
    // The banner must sit below the splitter rather than on top of it; QTRY_VERIFY waits for the
    // layout.
    QTRY_VERIFY(splitter->geometry().bottom() < banner->geometry().top());
    QSignalSpy viewUpdate(f.browser.get(), &ProjectsBrowserView::viewUpdateRequested);
    QTest::mouseClick(banner->findChild<QPushButton *>(), Qt::LeftButton);
    // The banner's button asks the browser to show the update exactly once.
    QCOMPARE(viewUpdate.size(), 1);

    // Dismissing in the store removes the notice; the banner widget goes later, hence the
    // QTRY_VERIFY.
    store.dismissNotice();
    QVERIFY(!f.browser->isUpdateNoticeShown());
    QTRY_VERIFY(!f.browser->findChild<QWidget *>(QStringLiteral("updateBanner")));
}

void TestProjectsBrowser::snapshots_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestProjectsBrowser::snapshots()
{
    // Each block gets its own fixture, destroyed before the next one is built.
    QFETCH(bool, dark);
    {
        BrowserFixture f;
        QVERIFY(f.show());
        // BrowserTest::snapshot returns something non-empty for each saved image; the same steps
        // as the earlier tests bring the browser into each state.
        QVERIFY(!BrowserTest::snapshot(f.browser.get(), QStringLiteral("browser"), dark).isEmpty());
        f.select(QStringLiteral("Orbit Notes App"));
        f.list()->setFocus();
        QVERIFY(!BrowserTest::snapshot(f.browser.get(), QStringLiteral("browser-selected"), dark).isEmpty());
        f.browser->presentContact();
        QVERIFY(!BrowserTest::snapshot(f.browser.get(), QStringLiteral("browser-contact"), dark).isEmpty());
        f.browser->dismissContact();
        f.browser->setSearchText(QStringLiteral("swift"));
        QVERIFY(!BrowserTest::snapshot(f.browser.get(), QStringLiteral("browser-search"), dark).isEmpty());
        f.browser->setSearchText(QStringLiteral("kotlin multiplatform"));
        QVERIFY(
            !BrowserTest::snapshot(f.browser.get(), QStringLiteral("browser-no-results"), dark).isEmpty());
    }
    {
        BrowserFixture f(QList<Project>{});
        QVERIFY(f.show());
        // The same held loading and failed first refresh as in placeholderFollowsTheModel,
        // captured both while loading and once it has failed.
        f.model.cache->setLoadHeld(true);
        f.model.fetching->setFailure(
            TransportError(QNetworkReply::HostNotFoundError, QStringLiteral("offline")));
        auto pass = f.model.model->refreshProjects({});
        QTRY_COMPARE(f.browser->listPlaceholder(), Placeholder::loading);
        QVERIFY(!BrowserTest::snapshot(f.browser.get(), QStringLiteral("browser-loading"), dark).isEmpty());
        f.model.cache->releaseLoads();
        QCoro::waitFor(std::move(pass));
        QVERIFY(
            !BrowserTest::snapshot(f.browser.get(), QStringLiteral("browser-unavailable"), dark).isEmpty());
    }
    {
        BrowserFixture f(BrowserTest::sampleProjects());
        QVERIFY(f.show());
        // A failing refresh while projects are listed, then the filter and a selection, for the
        // offline filtered state.
        f.model.fetching->setFailure(
            TransportError(QNetworkReply::HostNotFoundError, QStringLiteral("offline")));
        f.model.clock.advance(2 * 86400);
        f.model.refresh();
        f.browser->setCurrentOnly(true);
        f.select(QStringLiteral("Kest Beacon"));
        QVERIFY(!BrowserTest::snapshot(f.browser.get(), QStringLiteral("browser-filter-offline"), dark)
                     .isEmpty());
    }
}

// Creates the application object the widgets need and runs every test slot; the moc include is
// required because the Q_OBJECT classes are declared in this file.
QTEST_MAIN(TestProjectsBrowser)
#include "tst_projects_browser.moc"
