/*
 * Tests the project detail pane, its sidebar row and the sync status line, using a fake video
 * cache and the shared BrowserTest helpers. Each data-driven slot pairs an X_data table with X,
 * which reads every row through QFETCH. The checks cover which buttons appear and how they are
 * styled, the technology grid's columns and its 50-cell cap, and the cutting of long texts at
 * character boundaries. They also cover plain-text display, demo preparation tied to being on
 * screen, focus kept across refreshes and overlay closes, and light and dark snapshots. Many tests
 * show the widget and wait for it to be exposed, because geometry and demo preparation depend on
 * being on screen.
 */
#include "BrowserTestSupport.h"
#include "browser/ProjectRowText.h"
#include "network/TransportError.h"

#include "browser/views/ProjectSyncStatusView.h"
#include "browser/views/ProjectView.h"
#include "style/AppButtonStyle.h"
#include "support/FakeVideoCache.h"
#include "support/ui/ProjectRowView.h"
#include "support/ui/WidgetSnapshot.h"
#include "widgets/AdaptiveGridLayout.h"
#include "widgets/SymbolLabel.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using BrowserTest::makeProject;

namespace {

// Receives the addresses the views hand to the user's browser.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    // Each URL handed to open, in order, so a test can compare the whole list at once.
    QList<QUrl> opened;

public slots:
    // QDesktopServices invokes this by the method name "open" given at registration, so it must
    // stay a slot with this signature.
    void open(const QUrl &url) { opened.append(url); }
};

// Collects the texts of the cells named technologyItem in the order findChildren reports them; the
// tests compare that order with the expected item order.
QStringList technologyCells(const QWidget *view)
{
    QStringList cells;
    for (const SymbolLabel *cell : view->findChildren<SymbolLabel *>(QStringLiteral("technologyItem")))
        cells.append(cell->text());
    return cells;
}

// A project with a demo, technologies "Swift, SwiftUI" and an https link; the Open Project test
// expects exactly this link to be opened, unchanged.
Project demoProject(const QString &name = QStringLiteral("Orbit Notes App"))
{
    return makeProject(name, true, QStringLiteral("Notes that link themselves."),
                       QStringLiteral("Swift, SwiftUI"), QStringLiteral("https://orbit.example.com/app"));
}

} // namespace

// Test functions for ProjectView, ProjectRowView and ProjectSyncStatusView. Qt Test runs every
// private slot as a test, initTestCase once before the rest, and feeds each X the rows of its
// X_data slot.
class TestProjectView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void headerAndLinks_data();
    void headerAndLinks();
    void openProjectOpensTheLinkInTheBrowser();
    void technologies_data();
    void technologies();
    void adaptiveColumns_data();
    void adaptiveColumns();
    void technologyGridUsesAdaptiveColumns();
    void technologiesAreBounded_data();
    void technologiesAreBounded();
    void textsAreCutAtCharacterBoundaries_data();
    void textsAreCutAtCharacterBoundaries();
    void longTextsAreCutBeforeTheyAreLaidOut_data();
    void longTextsAreCutBeforeTheyAreLaidOut();
    void dataIsShownAsPlainText();
    void longNameWrapsBesideAFullSizeDemoButton();
    void preparesTheDemoWhileShownAndCancelsWhenGone();
    void projectWithoutDemoPreparesNothing();
    void withoutAVideoCacheNothingIsPrepared();
    void sameDemoAfterAnUpdateIsNotPreparedAgain();
    void focusReturnsToWatchDemoWhenTheOverlayCloses();
    void refreshKeepsFocus_data();
    void refreshKeepsFocus();
    void rowAndSyncStatus_data();
    void rowAndSyncStatus();
    void snapshots_data();
    void snapshots();
};

// Runs once before the first test function, so every later test runs inside the test folders set
// up here.
void TestProjectView::initTestCase()
{
    BrowserTest::useTestFolders();
}

// Each row gives the expected Watch Demo accessible name, the Open Project style as an int (-1
// when the button must be absent), its tooltip, and whether the in-progress badge shows. The rows
// expect Open Project to be secondary beside a demo and primary when it stands alone.
void TestProjectView::headerAndLinks_data()
{
    QTest::addColumn<Project>("project");
    QTest::addColumn<QString>("watchName"); // empty: no "Watch Demo"
    QTest::addColumn<int>("openStyle");     // -1: no "Open Project"
    QTest::addColumn<QString>("openToolTip");
    QTest::addColumn<bool>("inProgress");

    // The only row passing true as the second makeProject argument, and the only one expecting the
    // badge.
    QTest::newRow("demo and link") << makeProject("Orbit", true, "s", "Swift", "https://orbit.example.com/x",
                                                  "orbit-notes-app")
                                   << "Watch Orbit demo" << int(AppButtonStyle::secondary)
                                   << "Open orbit.example.com in your browser" << true;
    // The type " Work ", with blanks and a capital, still yields no Watch Demo here, even though a
    // sixth argument is given.
    QTest::newRow("work project with link")
        << makeProject("Orbit", false, "s", "Swift", "https://orbit.example.com", "tessera", " Work ")
        << QString() << int(AppButtonStyle::primary) << "Open orbit.example.com in your browser" << false;
    // A look-alike host (a Cyrillic "а") is shown in its ASCII form, never as the familiar name.
    QTest::newRow("look-alike host") << makeProject("Orbit", false, "s", "Swift",
                                                    QStringLiteral("https://\u0430pple.com/orbit"))
                                     << QString() << int(AppButtonStyle::primary)
                                     << "Open xn--pple-43d.com in your browser" << false;
    // With no link, or with a link using the ftp scheme, Open Project is left out while Watch Demo
    // stays.
    QTest::newRow("demo without link") << makeProject("Kest Beacon", false, "s", "Qt")
                                       << "Watch Kest Beacon demo" << -1 << QString() << false;
    QTest::newRow("demo with an invalid link")
        << makeProject("Kest Beacon", false, "s", "Qt", "ftp://kest.example.com") << "Watch Kest Beacon demo"
        << -1 << QString() << false;
    QTest::newRow("neither") << makeProject("Quiet", false, "s", "Qt") << QString() << -1 << QString()
                             << false;
}

// Buttons are found by object name, so a null result is how absence is tested. The visible text is
// fixed, the accessible name carries the project name, and Watch Demo is primary in every row.
void TestProjectView::headerAndLinks()
{
    QFETCH(Project, project);
    QFETCH(QString, watchName);
    QFETCH(int, openStyle);
    QFETCH(QString, openToolTip);
    QFETCH(bool, inProgress);

    FakeVideoCache cache;
    ProjectView view(project, false, {}, BrowserTest::services(&cache));

    auto *watch = view.findChild<QPushButton *>(QStringLiteral("watchDemoButton"));
    // Presence must match both ways: a button found for a row with an empty watchName fails just
    // as a missing one does.
    QCOMPARE(watch != nullptr, !watchName.isEmpty());
    if (watch) {
        QCOMPARE(watch->text(), QStringLiteral("Watch Demo"));
        QCOMPARE(watch->accessibleName(), watchName);
        QCOMPARE(watch->toolTip(), QStringLiteral("Play this project’s video demo"));
        QCOMPARE(appButtonStyleOf(watch), AppButtonStyle::primary);
    }
    auto *open = view.findChild<QPushButton *>(QStringLiteral("openProjectButton"));
    QCOMPARE(open != nullptr, openStyle >= 0);
    if (open) {
        QCOMPARE(open->text(), QStringLiteral("Open Project"));
        QCOMPARE(appButtonStyleOf(open), AppButtonStyle(openStyle));
        QCOMPARE(open->toolTip(), openToolTip);
    }
    // The badge is found by name; the overview box must exist for every row.
    QCOMPARE(view.findChild<QWidget *>(QStringLiteral("inProgressBadge")) != nullptr, inProgress);
    QVERIFY(view.findChild<QWidget *>(QStringLiteral("overviewBox")));
}

// Routes https URLs to the recorder so the click opens no real browser, then checks that the
// project link was handed over exactly once.
void TestProjectView::openProjectOpensTheLinkInTheBrowser()
{
    UrlRecorder recorder;
    // Until it is unset, every https URL passed to QDesktopServices::openUrl goes to recorder.open
    // instead of the system handler.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    FakeVideoCache cache;
    ProjectView view(demoProject(), false, {}, BrowserTest::services(&cache));
    view.resize(800, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::mouseClick(view.openProjectButton(), Qt::LeftButton);
    // Unset before comparing: a failing QCOMPARE returns from the function, and the handler would
    // otherwise remain for later tests.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("https://orbit.example.com/app"))});
}

// The rows show how the stack string becomes cells: it is split at commas, pieces are trimmed,
// empty pieces are dropped and duplicates are kept, one cell per piece.
void TestProjectView::technologies_data()
{
    QTest::addColumn<QString>("techStack");
    QTest::addColumn<QStringList>("cells");

    QTest::newRow("repeats are all shown") << "Metal, Metal" << QStringList{"Metal", "Metal"};
    QTest::newRow("trimmed, empty pieces dropped")
        << "Metal, OpenGL,  ,Vulkan" << QStringList{"Metal", "OpenGL", "Vulkan"};
    // Only separators: no cells, and the technologies box itself must be absent.
    QTest::newRow("none") << ",,," << QStringList{};
}

void TestProjectView::technologies()
{
    QFETCH(QString, techStack);
    QFETCH(QStringList, cells);

    FakeVideoCache cache;
    // QString() gives an empty summary, so the overview check below covers that case.
    ProjectView view(makeProject("Grid", false, QString(), techStack), false, {},
                     BrowserTest::services(&cache));
    QCOMPARE(technologyCells(&view), cells);
    QCOMPARE(view.findChild<QWidget *>(QStringLiteral("technologiesBox")) != nullptr, !cells.isEmpty());
    // The overview is there even for an empty summary.
    QVERIFY(view.findChild<QWidget *>(QStringLiteral("overviewBox")));
}

// Rows for columnCount with a 130-wide minimum column and spacing 8; they agree with n columns
// fitting when n*130 + (n-1)*8 is at most the width, and at least one. Two columns need 2*130 + 8
// = 268, so 267 gives 1. At 1000, seven columns need 910 + 48 = 958 but eight need 1096, so the
// count is 7.
void TestProjectView::adaptiveColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");

    // A width below one column still yields one column, never zero.
    QTest::newRow("narrower than one column") << 90 << 1;
    QTest::newRow("one column") << 130 << 1;
    QTest::newRow("just short of two") << 267 << 1;
    QTest::newRow("two with spacing") << 268 << 2;
    QTest::newRow("wide") << 1000 << 7;
}

void TestProjectView::adaptiveColumns()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QCOMPARE(AdaptiveGridLayout::columnCount(width, 130, 8), columns);
}

// Ten technologies in a 900-wide window must fill rows of at least four cells, each at least 130
// wide, left to right before wrapping.
void TestProjectView::technologyGridUsesAdaptiveColumns()
{
    FakeVideoCache cache;
    ProjectView view(makeProject("Grid", false, QString(), "A, B, C, D, E, F, G, H, I, J"), false, {},
                     BrowserTest::services(&cache));
    view.resize(900, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QList<SymbolLabel *> cells = view.findChildren<SymbolLabel *>(QStringLiteral("technologyItem"));
    QCOMPARE(cells.size(), 10);
    // QTRY_ polls because the cells get their final widths only after the shown window has been
    // laid out.
    QTRY_VERIFY(cells.first()->width() >= 130);
    int perRow = 0;
    for (const SymbolLabel *cell : cells) {
        QVERIFY2(cell->width() >= 130, qPrintable(QString::number(cell->width())));
        // Cells sharing the first cell's y are the first row, so perRow ends up as the number of
        // columns in use.
        if (cell->y() == cells.first()->y())
            ++perRow;
    }
    // 900 wide, less the margins: several columns of equal width, filled in order.
    QVERIFY(perRow >= 4);
    QCOMPARE(cells[1]->y(), cells[0]->y());
    QVERIFY(cells[1]->x() > cells[0]->x());
    // The cell right after the first row starts a new row in the first column, which confirms
    // row-major order.
    QVERIFY(cells[perRow]->y() > cells[0]->y());
    QCOMPARE(cells[perRow]->x(), cells[0]->x());
}

// The rows give count items. The grid shows at most 50 of them plus one cell counting the rest,
// with digit grouping: 150,000 - 50 gives "+ 149,950 more".
void TestProjectView::technologiesAreBounded_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("more"); // the counting cell's text, empty when there is none

    // Exactly 50 needs no counting cell; 51 is the smallest list that gets one.
    QTest::newRow("50: all shown") << 50 << QString();
    QTest::newRow("51: one counted") << 51 << QStringLiteral("+ 1 more");
    QTest::newRow("150,000") << 150000 << QStringLiteral("+ 149,950 more");
}

// A project with a huge technology list costs the grid 50 cells and one that counts the rest, not a
// widget per item.
void TestProjectView::technologiesAreBounded()
{
    QFETCH(int, count);
    QFETCH(QString, more);

    QStringList items;
    for (int i = 0; i < count; ++i)
        items.append(QStringLiteral("T%1").arg(i));
    FakeVideoCache cache;
    ProjectView view(makeProject("Grid", false, QString(), items.join(QStringLiteral(", "))), false, {},
                     BrowserTest::services(&cache));
    view.resize(900, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *grid = view.findChild<QWidget *>(QStringLiteral("technologiesGrid"));
    QVERIFY(grid);
    // Only direct children of the grid are counted: at most 50 cells plus the counting cell,
    // however long the list.
    QVERIFY(grid->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size() <= 51);
    // The cells shown are the first 50 items in order, T0 to T49.
    QCOMPARE(technologyCells(&view), items.mid(0, 50));
    auto *moreCell =
        grid->findChild<QLabel *>(QStringLiteral("moreTechnologies"), Qt::FindDirectChildrenOnly);
    // A missing counting cell compares as an empty string, which matches the rows that expect
    // none.
    QCOMPARE(moreCell ? moreCell->text() : QString(), more);
    if (moreCell) {
        // The counting cell comes last, after the 50th item.
        const QList<SymbolLabel *> cells = view.findChildren<SymbolLabel *>(QStringLiteral("technologyItem"));
        // Later in reading order means a lower row, or the same row further to the right.
        QVERIFY(moreCell->y() > cells.last()->y() ||
                (moreCell->y() == cells.last()->y() && moreCell->x() > cells.last()->x()));
    }
}

// The rows call shownText directly. A cut result fits within the maximum including the "…", so 201
// letters with a maximum of 200 give 199 letters and the ellipsis.
void TestProjectView::textsAreCutAtCharacterBoundaries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("shown");

    const QString a198 = QString(198, QLatin1Char('a'));
    QTest::newRow("short") << "Orbit" << 200 << "Orbit";
    QTest::newRow("exactly the maximum")
        << QString(200, QLatin1Char('a')) << 200 << QString(200, QLatin1Char('a'));
    QTest::newRow("one over") << QString(201, QLatin1Char('a')) << 200
                              << QString(199, QLatin1Char('a')) + QStringLiteral("…");
    // 198 letters, the two-unit emoji and the ellipsis would take 201 units, so the emoji is
    // dropped rather than split, leaving 199.
    QTest::newRow("surrogate pair across the cut")
        << a198 + QStringLiteral("😀bbb") << 200 << a198 + QStringLiteral("…");
    // The letter and its marks are kept or dropped together; here they don't fit beside the
    // ellipsis, so no bare mark is left behind.
    QTest::newRow("marks stay with their letter")
        << QString(197, QLatin1Char('a')) + QStringLiteral("é́bbb") << 200
        << QString(197, QLatin1Char('a')) + QStringLiteral("…");
    // The joined family emoji counts as one character and is dropped whole when it cannot fit.
    QTest::newRow("emoji sequence kept whole or left out")
        << QString(195, QLatin1Char('a')) + QStringLiteral("👩‍👩‍👧bbb") << 200
        << QString(195, QLatin1Char('a')) + QStringLiteral("…");
    // The blanks before the cut are trimmed, so the ellipsis follows the last letter directly.
    QTest::newRow("no blank before the ellipsis")
        << QString(196, QLatin1Char('a')) + QStringLiteral(" \t  ") + QString(20, QLatin1Char('b')) << 200
        << QString(196, QLatin1Char('a')) + QStringLiteral("…");
    // A single character longer than the maximum leaves only the ellipsis.
    QTest::newRow("one letter with more marks than the maximum")
        << QStringLiteral("e") + QString(300, QChar(0x0301)) << 200 << QStringLiteral("…");
    // 1,000,000 repeats of an 8-unit word make 8,000,000 units; with a maximum of 2000 the result
    // is the first 1999 units and the ellipsis.
    QTest::newRow("8 million characters")
        << QStringLiteral("Summary ").repeated(1000000) << 2000
        << QStringLiteral("Summary ").repeated(250).left(1999) + QStringLiteral("…");
}

void TestProjectView::textsAreCutAtCharacterBoundaries()
{
    QFETCH(QString, text);
    QFETCH(int, maximum);
    QFETCH(QString, shown);
    QCOMPARE(ProjectRowText::shownText(text, maximum), shown);
}

// A 500-unit name, a summary of 13 * 615385 = 8,000,005 units, and a row where name and summary
// are both over their limits.
void TestProjectView::longTextsAreCutBeforeTheyAreLaidOut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("summary");

    QTest::newRow("long name") << QStringLiteral("Name ").repeated(100) << QStringLiteral("Short.");
    QTest::newRow("8-million-character summary")
        << QStringLiteral("Orbit") << QStringLiteral("Lots to say. ").repeated(615385);
    QTest::newRow("both") << QStringLiteral("N").repeated(5000) << QStringLiteral("S ").repeated(5000);
}

// The detail pane and the sidebar row lay out at most 200 characters of a name and 2,000 of a summary,
// ending with "…" when cut; the accessible texts read the same cut texts.
void TestProjectView::longTextsAreCutBeforeTheyAreLaidOut()
{
    QFETCH(QString, name);
    QFETCH(QString, summary);

    // Within the limit, the shown text must equal the data. Otherwise it fits the limit, ends with
    // "…", is a prefix of the data apart from the ellipsis, and is longer than maximum - 10, so at
    // most a few units are lost to clusters and trimmed blanks.
    const auto check = [](const QString &shownText, const QString &data, qsizetype maximum) {
        if (data.size() <= maximum) {
            QCOMPARE(shownText, data);
            return;
        }
        QVERIFY2(shownText.size() <= maximum, qPrintable(QString::number(shownText.size())));
        QVERIFY(shownText.endsWith(QStringLiteral("…")));
        QVERIFY(data.startsWith(shownText.chopped(1)));
        QVERIFY(shownText.size() > maximum - 10);
    };
    FakeVideoCache cache;
    const Project project = makeProject(name, false, summary, "Qt");
    ProjectView view(project, false, {}, BrowserTest::services(&cache));
    auto *nameLabel = view.findChild<QLabel *>(QStringLiteral("projectName"));
    auto *summaryLabel = view.findChild<QLabel *>(QStringLiteral("projectSummary"));
    QVERIFY(nameLabel && summaryLabel);
    check(nameLabel->text(), name, 200);
    // The accessible name must read the same cut name, not the full data.
    check(nameLabel->accessibleName(), name, 200);
    check(summaryLabel->text(), summary, 2000);
    view.resize(820, 640);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // The row measures, paints and reads the cut texts: its height is that of a row of the cut texts.
    ProjectRowView row(project);
    const QString accessible = row.accessibleName();
    // The row's accessible name is the name, ", " and the summary. Starting the search at the last
    // character of the cut name skips any ", " inside the name itself.
    const qsizetype comma = accessible.indexOf(QStringLiteral(", "), nameLabel->text().size() - 1);
    check(accessible.left(comma), name, 200);
    check(accessible.mid(comma + 2), summary, 2000);
    // A row built from texts already cut must measure the same height, which shows the row cuts
    // the texts before measuring them.
    ProjectRowView cutRow(makeProject(nameLabel->text(), false, summaryLabel->text()));
    QCOMPARE(row.heightForWidth(300), cutRow.heightForWidth(300));
    row.resize(300, row.heightForWidth(300));
    // The row must also paint at that size and give a non-null image.
    QVERIFY(!row.grab().isNull());
}

// Markup in the name, summary and technologies must show literally: every label in the view uses
// plain text format, so no tag is interpreted and no link is made.
void TestProjectView::dataIsShownAsPlainText()
{
    FakeVideoCache cache;
    const Project project =
        makeProject("<b>x</b>", false, "<i>y</i> & <a href='z'>z</a>", "<u>Qt</u>", "https://a.example.com");
    ProjectView view(project, false, {}, BrowserTest::services(&cache));
    auto *name = view.findChild<QLabel *>(QStringLiteral("projectName"));
    auto *summary = view.findChild<QLabel *>(QStringLiteral("projectSummary"));
    QVERIFY(name && summary);
    QCOMPARE(name->textFormat(), Qt::PlainText);
    QCOMPARE(name->text(), QStringLiteral("<b>x</b>"));
    QCOMPARE(summary->textFormat(), Qt::PlainText);
    QCOMPARE(summary->text(), project.summary);
    QCOMPARE(technologyCells(&view), QStringList{"<u>Qt</u>"});
    for (const QLabel *label : view.findChildren<QLabel *>())
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
}

// The name is 12 + 8 * 21 = 180 units, under the 200 limit, so it is not cut. It must wrap to more
// than two lines beside the demo button, which keeps its size hint and stays to the right of the
// name.
void TestProjectView::longNameWrapsBesideAFullSizeDemoButton()
{
    FakeVideoCache cache;
    const QString longName =
        QStringLiteral("Kest Beacon ") + QStringLiteral("and a very long name ").repeated(8);
    ProjectView view(makeProject(longName, false, "s", "Qt", std::nullopt, "kest-beacon"), false, {},
                     BrowserTest::services(&cache));
    view.resize(700, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *name = view.findChild<QLabel *>(QStringLiteral("projectName"));
    QPushButton *watch = view.demoButton();
    QVERIFY(name && watch);
    // QTRY_ polls because the label's height settles only after the shown window's layout has run.
    QTRY_VERIFY(name->height() > 2 * name->fontMetrics().height());
    QCOMPARE(watch->size(), watch->sizeHint());
    QVERIFY(name->geometry().right() < watch->geometry().left());
}

// holdPrepare keeps every preparation pending, so heldCount reports those still running.
// Destroying the view must cancel its one preparation without starting another.
void TestProjectView::preparesTheDemoWhileShownAndCancelsWhenGone()
{
    FakeVideoCache cache;
    cache.holdPrepare = true;
    const Project project = demoProject();
    auto view = std::make_unique<ProjectView>(project, false, ProjectView::ShowVideo(),
                                              BrowserTest::services(&cache));
    QVERIFY(cache.prepareCalls.isEmpty()); // nothing before it is on screen
    view->show();
    QTRY_COMPARE(cache.heldCount(), 1);
    QCOMPARE(cache.prepareCalls.size(), 1);
    // The request is for the project's video URL at the website origin, with force false.
    QCOMPARE(cache.prepareCalls.first().source, project.video(BrowserTest::websiteOrigin)->url);
    QCOMPARE(cache.prepareCalls.first().force, false);
    QVERIFY(view->isPreparingDemo());

    // Resetting the unique_ptr destroys the view; the held count must then drop back to 0.
    view.reset();
    QTRY_COMPARE(cache.heldCount(), 0);
    QCOMPARE(cache.prepareCalls.size(), 1);
}

// A project with a link but no demo must start no preparation once shown and once pending events
// are drained.
void TestProjectView::projectWithoutDemoPreparesNothing()
{
    FakeVideoCache cache;
    ProjectView view(makeProject("Plain", false, "s", "Qt", "https://a.example.com"), false, {},
                     BrowserTest::services(&cache));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Drains pending events, so any preparation queued after showing would already have been
    // recorded.
    QCoreApplication::processEvents();
    QVERIFY(cache.prepareCalls.isEmpty());
    QVERIFY(!view.isPreparingDemo());
}

// A view given no video cache still offers the demo (the browser decides whether it can present it)
// and prepares nothing.
void TestProjectView::withoutAVideoCacheNothingIsPrepared()
{
    // services(nullptr) gives the view no cache; the demo button must still exist.
    ProjectView view(demoProject(), false, {}, BrowserTest::services(nullptr));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    QVERIFY(view.demoButton());
    QVERIFY(!view.isPreparingDemo());
}

// An update that keeps the same demo leaves the running preparation alone; one that changes the
// demo replaces it.
void TestProjectView::sameDemoAfterAnUpdateIsNotPreparedAgain()
{
    FakeVideoCache cache;
    cache.holdPrepare = true;
    Project project = demoProject();
    ProjectView view(project, false, {}, BrowserTest::services(&cache));
    view.show();
    QTRY_COMPARE(cache.heldCount(), 1);

    project.summary = QStringLiteral("A new summary from the server.");
    view.setProject(project);
    // Still one call and one held: the summary change neither restarts nor cancels the
    // preparation, while the label already shows the new summary.
    QCOMPARE(cache.prepareCalls.size(), 1);
    QCOMPARE(cache.heldCount(), 1);
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("projectSummary"))->text(), project.summary);

    // Another demo replaces the running preparation.
    project.name = QStringLiteral("Kest Beacon");
    // In this test, a changed name is enough for the project to give a different video source.
    view.setProject(project);
    QTRY_COMPARE(cache.prepareCalls.size(), 2);
    QCOMPARE(cache.prepareCalls.last().source, project.video(BrowserTest::websiteOrigin)->url);
    // Back to one held: the first preparation has been released and only the new one remains.
    QTRY_COMPARE(cache.heldCount(), 1);
}

// The ShowVideo callback records every video a Watch Demo click asks to show; after that, focus
// follows the calls to setDemoPresented.
void TestProjectView::focusReturnsToWatchDemoWhenTheOverlayCloses()
{
    FakeVideoCache cache;
    QList<ProjectVideo> shown;
    ProjectView view(
        demoProject(), false, [&](const ProjectVideo &video) { shown.append(video); },
        BrowserTest::services(&cache));
    view.resize(800, 600);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));

    QTest::mouseClick(view.demoButton(), Qt::LeftButton);
    QCOMPARE(shown.size(), 1);
    // The video passed is the one the view's own project reports for the website origin.
    QCOMPARE(shown.first(), *view.project().video(BrowserTest::websiteOrigin));

    view.openProjectButton()->setFocus();
    // Presenting the overlay leaves focus where it is; only the change back to false sends focus
    // to Watch Demo.
    view.setDemoPresented(true);
    QCOMPARE(QApplication::focusWidget(), view.openProjectButton());
    view.setDemoPresented(false);
    QCOMPARE(QApplication::focusWidget(), view.demoButton());

    // Only a closing overlay moves focus.
    view.openProjectButton()->setFocus();
    // Already not presented, so a repeated false is no closing, and focus stays on Open Project.
    view.setDemoPresented(false);
    QCOMPARE(QApplication::focusWidget(), view.openProjectButton());
}

// A refresh that changes the shown project rebuilds the pane; focus stays on the control of the same name
// when the new version still has it, moves into the content when it does not, and is left alone when it was
// outside the pane.
void TestProjectView::refreshKeepsFocus_data()
{
    QTest::addColumn<QString>("focusedBefore"); // empty: the field outside the pane
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("focusedAfter"); // empty: the field outside the pane

    QTest::newRow("Watch Demo, new summary") << "watchDemoButton"
                                             << "summary"
                                             << "watchDemoButton";
    QTest::newRow("Open Project, new summary") << "openProjectButton"
                                               << "summary"
                                               << "openProjectButton";
    QTest::newRow("selected summary, new summary") << "projectSummary"
                                                   << "summary"
                                                   << "projectSummary";
    QTest::newRow("Open Project, demo gone") << "openProjectButton"
                                             << "no demo"
                                             << "openProjectButton";
    // The "no demo" change removes Watch Demo, so focus held there lands on Open Project.
    QTest::newRow("Watch Demo, demo gone: into the content") << "watchDemoButton"
                                                             << "no demo"
                                                             << "openProjectButton";
    QTest::newRow("outside the pane") << ""
                                      << "summary"
                                      << "";
}

void TestProjectView::refreshKeepsFocus()
{
    QFETCH(QString, focusedBefore);
    QFETCH(QString, change);
    QFETCH(QString, focusedAfter);

    FakeVideoCache cache;
    // The view sits below a line edit in the same window, so the test can check that focus outside
    // the pane is left alone.
    QWidget window;
    auto *outside = new QLineEdit(&window);
    outside->setObjectName(QStringLiteral("outsideField"));
    Project project = demoProject();
    auto *view = new ProjectView(project, false, {}, BrowserTest::services(&cache), &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(outside);
    layout->addWidget(view);
    window.resize(800, 600);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // An empty name selects the outside field; any other name is looked up among the view's
    // children.
    QWidget *before =
        focusedBefore.isEmpty() ? static_cast<QWidget *>(outside) : view->findChild<QWidget *>(focusedBefore);
    QVERIFY(before);
    before->setFocus(Qt::TabFocusReason);
    // Confirms that focus really moved before the refresh, so the later check measures only what
    // setProject does.
    QCOMPARE(QApplication::focusWidget(), before);

    if (change == QLatin1String("summary"))
        project.summary = QStringLiteral("A new summary from the server.");
    else
        project.projectType = QStringLiteral("work"); // a work project has no demo
    view->setProject(project);
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("projectSummary"))->text(), project.summary);
    // Watch Demo still exists after a summary change and is gone after the type change.
    QCOMPARE(view->demoButton() != nullptr, change == QLatin1String("summary"));

    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    if (focusedAfter.isEmpty()) {
        QCOMPARE(focus, outside);
    } else {
        QCOMPARE(focus->objectName(), focusedAfter);
        QVERIFY(view->isAncestorOf(focus));
        // Focus must end inside the view, on a visible widget of the expected name, not on a
        // hidden leftover of the old pane.
        QVERIFY(focus->isVisible());
    }
}

// The rows combine a running refresh with a remembered failure; while a pass runs, the status
// shows updating and hides any remembered failure.
void TestProjectView::rowAndSyncStatus_data()
{
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("showsUpdating");
    QTest::addColumn<bool>("showsFailure");

    QTest::newRow("refresh running") << true << false << true << false;
    QTest::newRow("failed") << false << true << false << true;
    QTest::newRow("failure remembered while a new pass runs") << true << true << true << false;
}

void TestProjectView::rowAndSyncStatus()
{
    QFETCH(bool, loading);
    QFETCH(bool, failed);
    QFETCH(bool, showsUpdating);
    QFETCH(bool, showsFailure);

    BrowserTest::ModelFixture fixture;
    fixture.load({makeProject("Saved")});
    if (failed) {
        // The fetcher is set to fail, the fixture clock moves forward and a refresh runs; the
        // model must then hold an error message.
        fixture.fetching->setFailure(TransportError(QNetworkReply::HostNotFoundError, "offline"));
        fixture.clock.advance(2 * 86400);
        fixture.refresh();
        QVERIFY(fixture.model->errorMessage());
    }
    ProjectSyncStatusView status(fixture.model.get());
    if (loading) {
        fixture.clock.advance(2 * 86400);
        // Holding the fetcher keeps the pass in progress, so the status can be read while the
        // refresh runs.
        fixture.fetching->setHeld(true);
        auto pass = fixture.model->refreshProjects({});
        QTRY_VERIFY(fixture.model->isLoading());
        QCOMPARE(status.isShowingUpdating(), showsUpdating);
        QCOMPARE(status.isShowingFailure(), showsFailure);
        if (!failed) {
            status.resize(280, status.sizeHint().height());
            // Light and dark snapshots of the updating state, taken only in the row without a
            // remembered failure.
            for (const bool dark : {false, true})
                QVERIFY(
                    !BrowserTest::snapshot(&status, QStringLiteral("sync-status-updating"), dark).isEmpty());
        }
        // Released before waiting, so the held fetch can finish and waitFor gets a pass that
        // completes before the fixture goes away.
        fixture.fetching->release();
        QCoro::waitFor(std::move(pass));
        return;
    }
    // Only the "failed" row gets here, and it expects the failure text with updating hidden.
    QCOMPARE(status.isShowingUpdating(), showsUpdating);
    QCOMPARE(status.isShowingFailure(), showsFailure);
    QCOMPARE(status.findChild<SymbolLabel *>(QStringLiteral("syncFailureLabel"))->text(),
             QStringLiteral("Couldn’t update projects. Showing saved projects."));
}

void TestProjectView::snapshots_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Snapshots sample projects 1, 2 and 3 as a detail pane, a work project's pane and a sidebar row,
// then a huge project, all in the row's light or dark variant.
void TestProjectView::snapshots()
{
    QFETCH(bool, dark);
    FakeVideoCache cache;
    const QList<Project> projects = BrowserTest::sampleProjects();
    ProjectView detail(projects[1], false, {}, BrowserTest::services(&cache));
    detail.resize(820, 640);
    detail.show();
    QVERIFY(QTest::qWaitForWindowExposed(&detail));
    QVERIFY(!BrowserTest::snapshot(&detail, QStringLiteral("project-view"), dark).isEmpty());

    ProjectView work(projects[2], false, {}, BrowserTest::services(&cache));
    work.resize(820, 560);
    work.show();
    QVERIFY(QTest::qWaitForWindowExposed(&work));
    QVERIFY(!BrowserTest::snapshot(&work, QStringLiteral("project-view-work"), dark).isEmpty());

    ProjectRowView row(projects[3]);
    row.resize(300, row.heightForWidth(300));
    QVERIFY(!BrowserTest::snapshot(&row, QStringLiteral("project-row"), dark).isEmpty());

    // Enormous texts: cut name and summary, 50 technologies and the count of the rest.
    QStringList technologies;
    for (int i = 0; i < 150000; ++i)
        technologies.append(QStringLiteral("Technology %1").arg(i));
    // A 360-unit name, a summary of 31 * 250000 = 7,750,000 units and 150,000 technologies: the
    // snapshots must show the cut texts, 50 cells and the count of the rest.
    const Project huge = makeProject(QStringLiteral("Enormous ").repeated(40), true,
                                     QStringLiteral("A summary that goes on and on. ").repeated(250000),
                                     technologies.join(QStringLiteral(", ")), "https://huge.example.com");
    ProjectView hugeDetail(huge, false, {}, BrowserTest::services(&cache));
    hugeDetail.resize(820, 1400);
    hugeDetail.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hugeDetail));
    QVERIFY(!BrowserTest::snapshot(&hugeDetail, QStringLiteral("project-view-huge"), dark).isEmpty());
    ProjectRowView hugeRow(huge);
    hugeRow.resize(300, hugeRow.heightForWidth(300));
    QVERIFY(!BrowserTest::snapshot(&hugeRow, QStringLiteral("project-row-huge"), dark).isEmpty());
}

// Creates the application and runs the test functions; the moc include supplies the meta-object
// code for the Q_OBJECT classes defined in this file.
QTEST_MAIN(TestProjectView)
#include "tst_project_view.moc"
