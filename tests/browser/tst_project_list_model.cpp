/*
 * Checks ProjectListModel and ProjectListProxyModel, which together give the sidebar's ordered,
 * filtered project list, with LocalizedContainment as the reference answer for every search. The
 * model receives lists through setProjects and prepares each project's searchable text on a
 * preparation thread; the proxy orders in-progress projects first and then by name, and filters by
 * a search text, using a prepared text where there is one and reading the project's own text
 * otherwise. A local ProjectListFilter wraps the pair so the first tests read like those of a
 * standalone filter. PreparationHold stalls the worker so tests can search lists whose texts are
 * not yet prepared, and later tests spy on the model's signals to check that a new list is applied
 * as small changes.
 */
#include "browser/LocalizedComparator.h"
#include "browser/LocalizedContainment.h"
#include "browser/TextOperationsLocale.h"
#include "browser/views/ProjectListModel.h"
#include "browser/views/ProjectListProxyModel.h"

#include <QDeadlineTimer>
#include <QItemSelectionModel>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>

namespace {

// Every call gets a fresh random id; tests that need the same project across several lists
// overwrite it with an id derived from the name.
Project project(const QString &name, bool isCurrent = false, const QString &summary = {},
                const QString &techStack = {})
{
    Project p;
    p.id = QUuid::createUuid();
    p.name = name;
    p.summary = summary;
    p.techStack = techStack;
    p.isCurrent = isCurrent;
    return p;
}

QStringList names(const QList<Project> &projects)
{
    QStringList result;
    for (const Project &p : projects)
        result.append(p.name);
    return result;
}

// "name" or "*name" (in progress), in API order.
QList<Project> projectsNamed(const QStringList &descriptions)
{
    QList<Project> projects;
    // A leading '*' marks the project in progress and is stripped from the name.
    for (const QString &description : descriptions)
        projects.append(description.startsWith(QLatin1Char('*')) ? project(description.mid(1), true)
                                                                 : project(description));
    return projects;
}

// Holds a model's preparation thread until released: the texts of the lists that arrive meanwhile are
// not prepared, and a search has to read them itself.
class PreparationHold {
public:
    // Queues a task on the preparation thread that blocks on the semaphore until release, so the
    // texts of lists given to the model meanwhile stay unprepared.
    explicit PreparationHold(ProjectListModel &model)
    {
        // The lambda holds its own copy of the shared pointer, so the semaphore lives as long as
        // the queued task, even if this hold is destroyed first.
        model.searchTextPreparation().runOnPreparationThread([gate = m_gate] { gate->acquire(); });
    }
    // Releasing in the destructor means a test that fails early does not leave the worker blocked.
    ~PreparationHold() { release(); }
    PreparationHold(const PreparationHold &) = delete;
    PreparationHold &operator=(const PreparationHold &) = delete;
    void release()
    {
        // std::exchange makes release idempotent: only the first call frees the worker, so an
        // explicit release followed by destruction does not add a second permit.
        if (!std::exchange(m_released, true))
            m_gate->release();
    }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    bool m_released = false;
};

bool preparationCompletes(const ProjectListModel &model)
{
    // qWaitFor processes events between polls for at most 20 seconds, and returns false if
    // preparation has not finished by then.
    return QTest::qWaitFor([&] { return model.searchTextsPrepared(); }, 20000);
}

// The projects of a sidebar: the list model and its ordering and filtering proxy. A list given to it is
// searched once its texts are prepared.
class ProjectListFilter {
public:
    // visible is declared after model, so the model is built first and outlives the proxy that
    // refers to it.
    explicit ProjectListFilter(const QLocale &locale = QLocale())
        : model(nullptr, nullptr, locale), visible(&model)
    {
    }
    void setProjects(const QList<Project> &projects)
    {
        model.setProjects(projects);
        // QVERIFY records a failed wait and returns from this function, so the test that called it
        // still reports the failure.
        QVERIFY(preparationCompletes(model));
    }
    QList<Project> visibleProjects(bool currentOnly, const QString &searchText)
    {
        // The filter is set before the rows are read, so each call returns the answer for exactly
        // these arguments.
        visible.setFilter(currentOnly, searchText);
        return visible.visibleProjects();
    }

    ProjectListModel model;
    ProjectListProxyModel visible;
};

} // namespace

class TestProjectListFilter : public QObject {
    Q_OBJECT

private slots:
    void ordering_data();
    void ordering();
    void orderFallsBackToARealLocaleUnderC();
    void search_data();
    void search();
    void filterAndSearchApplyTogether();
    void containmentWithReusedSearcher_data();
    void containmentWithReusedSearcher();
    void unusualPatternsAreHandled_data();
    void unusualPatternsAreHandled();
    void searchWhereFoldingCouldDisagree_data();
    void searchWhereFoldingCouldDisagree();
    void typingAndDeletingGiveAFreshSearchsResults_data();
    void typingAndDeletingGiveAFreshSearchsResults();
    void searchAgreesWithTheCollatorSearch_data();
    void searchAgreesWithTheCollatorSearch();
    void searchWhilePreparationIsPartial_data();
    void searchWhilePreparationIsPartial();
    void changedProjectIsSearchedByItsNewText_data();
    void changedProjectIsSearchedByItsNewText();
    void preparationWhenAskedStartsThen();
    void supersededPreparationNeverAppliesToTheNewerList_data();
    void supersededPreparationNeverAppliesToTheNewerList();
    void applyingAListChangesOnlyWhatDiffers_data();
    void applyingAListChangesOnlyWhatDiffers();
    void selectionFollowsItsProjectThroughChanges();
};

void TestProjectListFilter::ordering_data()
{
    QTest::addColumn<QStringList>("apiOrder");
    QTest::addColumn<QStringList>("displayOrder");

    // Worked trace: beta leads as the only project in progress; then "Alpha", then "alpha 9"
    // before "alpha 10", because the digit run 9 compares as a number below 10.
    QTest::newRow("in progress first, case-insensitive, numeric")
        << QStringList{"Alpha", "alpha 10", "*beta", "alpha 9"}
        << QStringList{"beta", "Alpha", "alpha 9", "alpha 10"};
    // Equal names keep the order they were given; the next row swaps the input to show this holds
    // both ways.
    QTest::newRow("equal names keep API order (Alpha first)")
        << QStringList{"Alpha", "gamma", "alpha"} << QStringList{"Alpha", "alpha", "gamma"};
    QTest::newRow("equal names keep API order (alpha first)")
        << QStringList{"alpha", "gamma", "Alpha"} << QStringList{"alpha", "Alpha", "gamma"};
    QTest::newRow("digit runs by value")
        << QStringList{"v100", "v20", "v3"} << QStringList{"v3", "v20", "v100"};
    QTest::newRow("several in progress are ordered too")
        << QStringList{"b", "*Zed", "a", "*echo 2", "*echo 12"}
        << QStringList{"echo 2", "echo 12", "Zed", "a", "b"};
    QTest::newRow("accents order with their base letter")
        << QStringList{"Zulu", "Émile", "Eve"} << QStringList{"Émile", "Eve", "Zulu"};
}

void TestProjectListFilter::ordering()
{
    QFETCH(QStringList, apiOrder);
    QFETCH(QStringList, displayOrder);

    // A fixed locale keeps the expected order the same on every machine.
    ProjectListFilter filter(QLocale(QLocale::English, QLocale::UnitedStates));
    filter.setProjects(projectsNamed(apiOrder));
    QCOMPARE(names(filter.visibleProjects(false, QString())), displayOrder);
}

void TestProjectListFilter::orderFallsBackToARealLocaleUnderC()
{
    // The C locale is mapped to en_US for text operations, so numeric and case-insensitive
    // ordering still apply.
    QCOMPARE(textOperationsLocale(QLocale::c()).name(), QStringLiteral("en_US"));
    const LocalizedComparator comparator(QLocale::c());
    QVERIFY(comparator.compare(QStringLiteral("alpha 9"), QStringLiteral("alpha 10")) < 0);
    QCOMPARE(comparator.compare(QStringLiteral("Alpha"), QStringLiteral("alpha")), 0);

    ProjectListFilter filter(QLocale::c());
    filter.setProjects(projectsNamed({"alpha 10", "alpha 9"}));
    QCOMPARE(names(filter.visibleProjects(false, QString())), (QStringList{"alpha 9", "alpha 10"}));
}

void TestProjectListFilter::search_data()
{
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<QStringList>("found");

    // Kest: techStack "Vulkan, Metal"; Orbit: summary with "résumé"; Marlow: name and "Straße".
    QTest::newRow("technology") << "metal" << QStringList{"Kest Beacon"};
    QTest::newRow("raw technology text, comma included") << "vulkan, metal" << QStringList{"Kest Beacon"};
    QTest::newRow("case-insensitive") << "METAL" << QStringList{"Kest Beacon"};
    QTest::newRow("diacritic-insensitive") << "resume" << QStringList{"Orbit"};
    QTest::newRow("accent in the search text") << "RÉSUMÉ" << QStringList{"Orbit"};
    QTest::newRow("sharp s") << "strasse" << QStringList{"Marlow"};
    QTest::newRow("name") << "orbit" << QStringList{"Orbit"};
    QTest::newRow("nothing") << "kotlin" << QStringList{};
    // A blank occurs in each project's searched text, so all three are found, in display order.
    QTest::newRow("a single blank matches every project")
        << " " << QStringList{"Kest Beacon", "Marlow", "Orbit"};
    // "Metal" ends Kest Beacon's searched text, so nothing follows it; the leading blank of "
    // metal" matches the blank after the comma.
    QTest::newRow("not trimmed: trailing blank") << "metal " << QStringList{};
    QTest::newRow("not trimmed: leading blank") << " metal" << QStringList{"Kest Beacon"};
    // The name's last word and the summary's first word match as one phrase, so name and summary
    // are joined by a blank.
    QTest::newRow("across the joining blank") << "beacon lights" << QStringList{"Kest Beacon"};
}

void TestProjectListFilter::search()
{
    QFETCH(QString, searchText);
    QFETCH(QStringList, found);

    ProjectListFilter filter(QLocale(QLocale::English, QLocale::UnitedStates));
    filter.setProjects({project("Orbit", false, "Builds a résumé from notes", "Swift"),
                        project("Kest Beacon", false, "Lights up", "Vulkan, Metal"),
                        project("Marlow", false, "Ledger for the Hauptstraße shop", "SwiftUI")});
    QCOMPARE(names(filter.visibleProjects(false, searchText)), found);
}

void TestProjectListFilter::filterAndSearchApplyTogether()
{
    ProjectListFilter filter;
    filter.setProjects({project("Done app", false, "", "Qt"), project("Live app", true, "", "Qt"),
                        project("Live tool", true, "", "Rust")});
    QCOMPARE(names(filter.visibleProjects(true, QString())), (QStringList{"Live app", "Live tool"}));
    QCOMPARE(names(filter.visibleProjects(true, QStringLiteral("qt"))), QStringList{"Live app"});
    // The done project reappears after the in-progress one, which sorts first.
    QCOMPARE(names(filter.visibleProjects(false, QStringLiteral("qt"))),
             (QStringList{"Live app", "Done app"}));
}

void TestProjectListFilter::containmentWithReusedSearcher_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("contains");

    QTest::newRow("plain") << "Hello World"
                           << "world" << true;
    QTest::newRow("longer pattern than text") << "abc"
                                              << "abcdef" << false;
    QTest::newRow("Ø and o") << "Øresund bridge"
                             << "oresund" << true;
    QTest::newRow("Ł and l") << "Łódź"
                             << "lodz" << true;
    QTest::newRow("empty text") << ""
                                << "a" << false;
    QTest::newRow("empty pattern") << "abc"
                                   << "" << true;
    QTest::newRow("different word") << "résumé"
                                    << "result" << false;
}

void TestProjectListFilter::containmentWithReusedSearcher()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, contains);

    // One searcher answers a mixed sequence of texts and patterns; every answer must stand alone.
    static LocalizedContainment shared(QLocale(QLocale::English, QLocale::UnitedStates));
    // The searcher is static and shared by all data rows; the unrelated query between two
    // identical ones shows that no call leaves anything behind that changes the next answer.
    QCOMPARE(shared.contains(text, pattern), contains);
    QCOMPARE(shared.contains(QStringLiteral("unrelated text"), QStringLiteral("zzz")), false);
    QCOMPARE(shared.contains(text, pattern), contains);
}

void TestProjectListFilter::unusualPatternsAreHandled_data()
{
    QTest::addColumn<QString>("pattern");

    QTest::newRow("lone combining mark") << QString(QChar(0x0301));
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D));
    QTest::newRow("control characters") << QStringLiteral("\x01\x02");
    QTest::newRow("very long") << QString(5000, QLatin1Char('a'));
    QTest::newRow("emoji") << QStringLiteral("🚀");
}

void TestProjectListFilter::unusualPatternsAreHandled()
{
    QFETCH(QString, pattern);

    // Whatever a user types or pastes gives an answer, and the searcher keeps working afterwards.
    LocalizedContainment containment;
    // The result is ignored; the checks after it show the searcher still answers ordinary queries
    // correctly.
    containment.contains(QStringLiteral("Rocket 🚀 launch"), pattern);
    QVERIFY(containment.contains(QStringLiteral("Rocket launch"), QStringLiteral("launch")));
    QVERIFY(!containment.contains(QStringLiteral("Rocket launch"), QStringLiteral("orbit")));
}

void TestProjectListFilter::searchWhereFoldingCouldDisagree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<bool>("found");

    // The answers are those of the primary-strength collator search (LocalizedContainment), which the
    // test checks too. The project's searchable text is the name followed by " x x".
    QTest::newRow("ß in the text, ss searched") << "Hauptstraße shop"
                                                << "STRASSE" << true;
    QTest::newRow("ss in the text, ß searched") << "Hauptstrasse shop"
                                                << "straße" << true;
    // Worked case: ß matches "ss" as a whole, so "stras" would need half of it and is not found,
    // while "STRASSE" is.
    QTest::newRow("half of ß is not found") << "Hauptstraße shop"
                                            << "stras" << false;
    QTest::newRow("capital sharp s") << "GROẞE"
                                     << "große" << true;
    QTest::newRow("ligature in the text") << "ﬁle manager"
                                          << "file" << true;
    // "f" would match only half of the ﬁ ligature, so it is not found, while "file" on the row
    // above matches the ligature whole.
    QTest::newRow("half a ligature is not found") << "ﬁle manager"
                                                  << "f" << false;
    QTest::newRow("ligature searched") << "file manager"
                                       << "ﬁ" << true;
    QTest::newRow("Æ and ae") << "Æther"
                              << "aether" << true;
    QTest::newRow("half of Æ is not found") << "Æther"
                                            << "a" << false;
    QTest::newRow("œ and oe") << "œuvre"
                              << "oeuvre" << true;
    // Under en_US the dotless ı is a different letter from i, so the dotted search fails, while
    // searching ı itself succeeds.
    QTest::newRow("dotless i is its own letter") << "Dıyarbakır"
                                                 << "diyarbakir" << false;
    QTest::newRow("dotless i searched") << "Dıyarbakır"
                                        << "ı" << true;
    QTest::newRow("dotted capital I") << "İstanbul"
                                      << "istanbul" << true;
    QTest::newRow("dotted capital I searched") << "istanbul"
                                               << "İ" << true;
    QTest::newRow("capital I is not dotless i") << "DIYARBAKIR"
                                                << "dıyarbakır" << false;
    QTest::newRow("combining marks in the text") << "Re\u0301sume\u0301"
                                                 << "résumé" << true;
    QTest::newRow("combining marks ignored") << "Re\u0301sume\u0301"
                                             << "resume" << true;
    QTest::newRow("combining mark searched") << "Résumé"
                                             << "e\u0301" << true;
    // A lone combining acute still finds "Résumé"; these mark rows check that filter and reference
    // agree even where the pattern is only part of a character.
    QTest::newRow("lone combining mark searched") << "Résumé" << QString(QChar(0x0301)) << true;
    QTest::newRow("mark before a blank") << "cafe\u0301 bar"
                                         << "cafe bar" << true;
    QTest::newRow("two blanks in the text") << "a  b"
                                            << "  " << true;
    QTest::newRow("two blanks not in the text") << "a b"
                                                << "  " << false;
    QTest::newRow("a tab is not a blank") << "tab\there"
                                          << "x x " << false;
    QTest::newRow("ĳ and ij") << "Ĳssel"
                              << "ijssel" << true;
}

void TestProjectListFilter::searchWhereFoldingCouldDisagree()
{
    QFETCH(QString, name);
    QFETCH(QString, searchText);
    QFETCH(bool, found);

    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    // Summary and technologies are both "x", so the searched text is the name followed by " x x",
    // as the data rows assume.
    const Project p = project(name, false, QStringLiteral("x"), QStringLiteral("x"));
    LocalizedContainment collatorSearch(locale);
    // The reference is checked first, so a failing row shows whether the expectation or the filter
    // is the one that disagrees.
    QCOMPARE(collatorSearch.contains(ProjectListModel::searchableText(p), searchText), found);
    ProjectListFilter filter(locale);
    filter.setProjects({p});
    // The list holds a single project, so comparing the count is enough.
    QCOMPARE(filter.visibleProjects(false, searchText).size(), found ? 1 : 0);
}

void TestProjectListFilter::typingAndDeletingGiveAFreshSearchsResults_data()
{
    QTest::addColumn<QString>("typed");

    // Each longer text may find projects a shorter one did not (half an ß or a ligature is no match).
    QTest::newRow("sharp s") << "strasse";
    // The ligature row matters because "f" does not find "ﬁle" but "file" does, so a longer text
    // can find more than a shorter one did.
    QTest::newRow("ligature") << "file";
    QTest::newRow("Æ") << "aether";
    QTest::newRow("accent typed as a mark") << "re\u0301sume\u0301";
    QTest::newRow("blanks") << "   ";
}

void TestProjectListFilter::typingAndDeletingGiveAFreshSearchsResults()
{
    QFETCH(QString, typed);

    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    // Pairs of projects spell the same word with and without ß, a ligature, Æ or combining marks,
    // some of them in progress, so the prefixes of each typed text both find and miss projects.
    const QList<Project> projects = {
        project("Hauptstraße", false, "shop"),  project("Strasse", true),
        project("ﬁle", false, "manager"),       project("filed", false, "", "Qt"),
        project("Æther", false, "ae  ther"),    project("aetherial", true),
        project("Re\u0301sume\u0301"),          project("Résumé", true, "", "C++"),
        project("plain", false, "nothing here")};
    ProjectListFilter filter(locale);
    filter.setProjects(projects);
    LocalizedContainment collatorSearch(locale);
    // The expected names come from the reference search run over the unfiltered display order, so
    // they are already in the order the filter must give.
    const auto expected = [&](const QString &searchText) {
        QStringList found;
        for (const Project &p : filter.visibleProjects(false, QString())) {
            if (collatorSearch.contains(ProjectListModel::searchableText(p), searchText))
                found.append(p.name);
        }
        return found;
    };
    QStringList steps;
    // The steps grow and then shrink, e.g. for "file": f, fi, fil, file, fil, fi, f; every step is
    // compared, so a result left over from a longer or shorter text shows up.
    for (qsizetype length = 1; length <= typed.size(); ++length)
        steps.append(typed.left(length));
    for (qsizetype length = typed.size() - 1; length >= 1; --length)
        steps.append(typed.left(length));
    for (const QString &step : std::as_const(steps))
        QCOMPARE(names(filter.visibleProjects(false, step)), expected(step));
}

void TestProjectListFilter::searchAgreesWithTheCollatorSearch_data()
{
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<bool>("prepared"); // false: no text is prepared, every search reads the texts itself

    // Each locale runs twice: once with every text prepared, and once with the worker held so that
    // every search reads the texts itself.
    for (const char *name : {"en_US", "de_DE", "tr_TR", "da_DK", "cs_CZ", "th_TH", "ja_JP"}) {
        QTest::addRow("%s", name) << QString::fromLatin1(name) << true;
        QTest::addRow("%s, texts not prepared", name) << QString::fromLatin1(name) << false;
    }
}

void TestProjectListFilter::searchAgreesWithTheCollatorSearch()
{
    QFETCH(QString, localeName);
    QFETCH(bool, prepared);

    // Texts and search texts from pieces where folding, contractions, expansions, ignorable and
    // combining characters and locale rules meet; every answer must be the collator search's.
    static const QStringList pieces = {"a",  "b",       "c",      "h",       "s",     "ss", "ß",  "ẞ",  "e",
                                       "é",  "e\u0301", "\u0301", "\u0308",  "f",     "i",  "ﬁ",  "æ",  "ae",
                                       "ı",  "I",       "İ",      "i\u0307", "o",     "ø",  "l",  "ł",  "·",
                                       "ch", "CH",      "ä",      "aa",      "å",     "ς",  "σ",  " ",  "  ",
                                       "\t", "\r\n",    "\u00AD", "\u200D",  "ก",     "เ",  "한", "ᄒ", "ᅡ",
                                       "漢", "😀",       "1",      "10",      ",",     "-",  "ĳ",  "ǆ",  "ö",
                                       "ue", "ｆ",      "\u212B", "K",       "\u212A"};
    // The fixed seed makes every run draw the same texts, so a failure can be reproduced.
    QRandomGenerator random(20240501);
    const auto randomText = [&](int maximumPieces) {
        QString text;
        // Each text joins between 1 and maximumPieces pieces, since bounded excludes its upper
        // limit.
        for (int i = random.bounded(1, maximumPieces + 1); i > 0; --i)
            text += pieces[random.bounded(int(pieces.size()))];
        return text;
    };
    QList<Project> projects;
    // 150 projects, every third in progress, with names of up to 6 pieces, summaries of up to 8
    // and technologies of up to 3.
    for (int i = 0; i < 150; ++i)
        projects.append(project(randomText(6), i % 3 == 0, randomText(8), randomText(3)));

    const QLocale locale(localeName);
    ProjectListFilter filter(locale);
    std::optional<PreparationHold> hold;
    if (prepared) {
        filter.setProjects(projects);
    } else {
        // The hold is placed before the list arrives, so no text can be prepared; the check on row
        // 0 confirms this.
        hold.emplace(filter.model);
        filter.model.setProjects(projects);
        QVERIFY(!filter.model.preparedTextAt(0));
    }
    // The empty search gives the display order, which the expected lists follow.
    const QList<Project> ordered = filter.visibleProjects(false, QString());
    LocalizedContainment collatorSearch(locale);
    for (int i = 0; i < 150; ++i) {
        // Half the search texts extend the one before, as typing does.
        static QString previous;
        // On odd i the new text extends the previous one by one piece, as typing does; on even i
        // it starts afresh with up to 3 pieces.
        const QString searchText = i % 2 ? previous + randomText(1) : randomText(3);
        previous = searchText;
        QStringList expected;
        for (const Project &p : ordered) {
            // A project is expected exactly when the reference search finds the search text in its
            // searchable text.
            if (collatorSearch.contains(ProjectListModel::searchableText(p), searchText))
                expected.append(p.name);
        }
        QCOMPARE(names(filter.visibleProjects(false, searchText)), expected);
    }
}

namespace {

// Four projects whose texts the worker prepared, then a list in which one of them changed and one is new;
// the worker is held before it reaches those two.
QList<Project> preparedList()
{
    QList<Project> projects = {project("Orbit", false, "Builds a résumé from notes", "Swift"),
                               project("Kest Beacon", true, "Lights up", "Vulkan, Metal"),
                               project("Marlow", false, "Ledger for the Hauptstraße shop", "SwiftUI"),
                               project("Plain", false, "nothing here", "C")};
    // Ids come from the name through a name-based UUID, so preparedList and listWithChanges give
    // the same id to the same name, and the model can recognise unchanged projects across lists.
    for (qsizetype i = 0; i < projects.size(); ++i)
        projects[i].id = QUuid::createUuidV5(QUuid(), projects[i].name);
    return projects;
}

QList<Project> listWithChanges()
{
    QList<Project> projects = preparedList();
    // Kest Beacon at index 1 changes its technologies, so the text prepared for it no longer fits.
    projects[1].techStack = QStringLiteral("Vulkan, Zig"); // Metal is gone
    Project added = project("Æther Tools", false, "ﬁle manager for the Strasse office", "Rust");
    added.id = QUuid::createUuidV5(QUuid(), added.name);
    // Inserting at the front moves every other project one row down.
    projects.insert(0, added);
    return projects;
}

} // namespace

void TestProjectListFilter::searchWhilePreparationIsPartial_data()
{
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<bool>("currentOnly");
    QTest::addColumn<QStringList>("found");

    // Prepared: Orbit, Marlow, Plain. Not prepared: Kest Beacon (changed), Æther Tools (new).
    QTest::newRow("only in a prepared text") << "resume" << false << QStringList{"Orbit"};
    QTest::newRow("only in a changed text") << "zig" << false << QStringList{"Kest Beacon"};
    QTest::newRow("what the changed text lost") << "metal" << false << QStringList{};
    // Æther Tools holds "Strasse" in an unprepared text and Marlow holds "Hauptstraße" in a
    // prepared one, so this one answer needs both kinds of text.
    QTest::newRow("in both kinds (sharp s)") << "strasse" << false << QStringList{"Æther Tools", "Marlow"};
    QTest::newRow("ligature in a new text") << "file" << false << QStringList{"Æther Tools"};
    QTest::newRow("Æ in a new text") << "aether" << false << QStringList{"Æther Tools"};
    // Kest Beacon leads as the only project in progress; the rest follow by name, with Æ sorting
    // among the A's.
    QTest::newRow("a blank finds all")
        << " " << false << QStringList{"Kest Beacon", "Æther Tools", "Marlow", "Orbit", "Plain"};
    // Only Kest Beacon is in progress, and its "v" lies in the unprepared "Vulkan, Zig".
    QTest::newRow("filter with an unprepared text") << "v" << true << QStringList{"Kest Beacon"};
    QTest::newRow("nothing") << "kotlin" << false << QStringList{};
}

// A search that comes before the worker has prepared every text reads the rest itself, with the same
// answers as when all are prepared; typing on narrows the candidates correctly too.
void TestProjectListFilter::searchWhilePreparationIsPartial()
{
    QFETCH(QString, searchText);
    QFETCH(bool, currentOnly);
    QFETCH(QStringList, found);

    ProjectListFilter filter(QLocale(QLocale::English, QLocale::UnitedStates));
    // The first list is fully prepared before the hold, so in the second list only the projects
    // that differ lack a prepared text.
    filter.setProjects(preparedList());
    PreparationHold hold(filter.model);
    filter.model.setProjects(listWithChanges());
    for (int row = 0; row < filter.model.rowCount(); ++row) {
        const QString name = filter.model.projectAt(row).name;
        const bool changed = name == QStringLiteral("Kest Beacon") || name == QStringLiteral("Æther Tools");
        // Rows are found by name because the insertion shifted them; exactly the changed project
        // and the new one have no prepared text.
        QCOMPARE(filter.model.preparedTextAt(row) == nullptr, changed);
    }
    QVERIFY(!filter.model.searchTextsPrepared());
    // Typed letter by letter, as the search field gives it.
    for (qsizetype length = 1; length < searchText.size(); ++length)
        filter.visibleProjects(currentOnly, searchText.left(length));
    // The shorter prefixes run first, as the search field gives them; only the answer for the full
    // text is compared.
    QCOMPARE(names(filter.visibleProjects(currentOnly, searchText)), found);

    hold.release();
    QVERIFY(preparationCompletes(filter.model));
    // An empty search comes in between, so the last search starts from a cleared filter rather
    // than repeating the same text.
    filter.visibleProjects(currentOnly, QString());
    QCOMPARE(names(filter.visibleProjects(currentOnly, searchText)), found);
}

void TestProjectListFilter::changedProjectIsSearchedByItsNewText_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("held"); // the worker is held before it prepares the newer list

    for (const bool held : {false, true}) {
        const char *suffix = held ? ", newer list not prepared" : ", newer list prepared";
        QTest::addRow("in place%s", suffix) << "in place" << held;
        QTest::addRow("rows moved by an insertion%s", suffix) << "insertion" << held;
        QTest::addRow("repeated ids%s", suffix) << "repeated id" << held;
    }
}

// Searches have read the prepared texts of a list; then Kest Beacon's technologies change ("Metal"
// gives way to "Zig"). The search under way, and every later one, answers by the new text, whether
// its row stays, moves, or the model starts over, and whether the worker has prepared it yet.
void TestProjectListFilter::changedProjectIsSearchedByItsNewText()
{
    QFETCH(QString, change);
    QFETCH(bool, held);

    ProjectListFilter filter(QLocale(QLocale::English, QLocale::UnitedStates));
    filter.setProjects(preparedList());
    // The first list is prepared and searched; the last search leaves "zig" as the proxy's filter,
    // which finds nothing yet.
    QCOMPARE(names(filter.visibleProjects(false, QStringLiteral("metal"))), QStringList{"Kest Beacon"});
    QCOMPARE(names(filter.visibleProjects(false, QStringLiteral("zig"))), QStringList{});

    QList<Project> newer = preparedList();
    newer[1].techStack = QStringLiteral("Vulkan, Zig");
    QStringList plain{"Plain"};
    // In the insertion case a new first project moves every row down; its summary also holds
    // "nothing", so the answer for "nothing" gains it, sorted before Plain.
    if (change == QLatin1String("insertion")) {
        newer.prepend(project("Æther Tools", false, "nothing at all", "Rust"));
        plain.prepend(QStringLiteral("Æther Tools"));
    } else if (change == QLatin1String("repeated id")) {
        newer.append(newer[3]);
        plain.append(QStringLiteral("Plain"));
    }
    std::optional<PreparationHold> hold;
    if (held)
        hold.emplace(filter.model);
    // The proxy still holds the filter "zig" from before this list.
    filter.model.setProjects(newer);

    const auto searches = [&] {
        // Without a new setFilter call, the filter already set must now find Kest Beacon by its
        // new text.
        QCOMPARE(names(filter.visible.visibleProjects()), QStringList{"Kest Beacon"}); // still "zig"
        QCOMPARE(names(filter.visibleProjects(false, QStringLiteral("metal"))), QStringList{});
        QCOMPARE(names(filter.visibleProjects(false, QStringLiteral("lights"))), QStringList{"Kest Beacon"});
        // "nothing" matches Plain's summary "nothing here", which checks that unchanged projects
        // are still searched correctly after their rows moved or the model reset.
        QCOMPARE(names(filter.visibleProjects(false, QStringLiteral("nothing"))), plain);
        QCOMPARE(names(filter.visibleProjects(false, QStringLiteral("zig"))), QStringList{"Kest Beacon"});
    };
    // The searches run both before and after the worker finishes, so unprepared and prepared texts
    // must each give the new text's answer.
    searches();
    if (hold)
        hold->release();
    QVERIFY(preparationCompletes(filter.model));
    searches();
}

// A model made to prepare when asked prepares nothing before (its searches read the texts themselves),
// then the newest list only, and every later list at once.
void TestProjectListFilter::preparationWhenAskedStartsThen()
{
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    // whenAsked leaves preparation waiting until startSearchTextPreparation is called.
    ProjectListModel model(nullptr, nullptr, locale, ProjectListModel::PreparationStart::whenAsked);
    ProjectListProxyModel visible(&model);
    QSignalSpy ready(&model, &ProjectListModel::searchTextsReady);
    model.setProjects(preparedList());
    model.setProjects(listWithChanges());
    // After 100 ms of handled events, nothing is prepared and no searchTextsReady has been
    // emitted.
    QTest::qWait(100);
    QVERIFY(!model.searchTextsPrepared());
    QCOMPARE(ready.size(), 0);
    visible.setFilter(false, QStringLiteral("zig"));
    // The search reads the unprepared texts itself and still finds the changed project.
    QCOMPARE(names(visible.visibleProjects()), QStringList{"Kest Beacon"});

    model.startSearchTextPreparation();
    QVERIFY(preparationCompletes(model));
    // Only one signal: the two lists given before the start lead to one completed preparation, the
    // newer list's.
    QTRY_COMPARE(ready.size(), 1);
    visible.setFilter(false, QStringLiteral("strasse"));
    // Both texts are prepared now: Æther Tools holds "Strasse" and Marlow "Hauptstraße".
    QCOMPARE(names(visible.visibleProjects()), (QStringList{"Æther Tools", "Marlow"}));

    QList<Project> later = listWithChanges();
    later[0].summary = QStringLiteral("now about a harbour");
    // Once started, a later list is prepared without another start call, which brings the signal
    // count to 2.
    model.setProjects(later);
    QVERIFY(preparationCompletes(model));
    QTRY_COMPARE(ready.size(), 2);
}

void TestProjectListFilter::supersededPreparationNeverAppliesToTheNewerList_data()
{
    QTest::addColumn<bool>("olderFinished"); // the older list's preparation finished before the newer came

    QTest::newRow("older preparation cancelled before it ran") << false;
    QTest::newRow("older preparation finished before the newer list") << true;
}

// A newer list that changes projects and shifts every row never searches with texts prepared for the
// older one: whatever the worker did with the older list, the answers are the newer texts'.
void TestProjectListFilter::supersededPreparationNeverAppliesToTheNewerList()
{
    QFETCH(bool, olderFinished);

    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    QList<Project> older;
    // Two thousand projects named p0 to p1999 with summaries "alpha 0" onwards, their ids derived
    // from their names.
    for (int i = 0; i < 2000; ++i) {
        Project p = project(QStringLiteral("p%1").arg(i), false, QStringLiteral("alpha %1").arg(i));
        p.id = QUuid::createUuidV5(QUuid(), p.name);
        older.append(p);
    }
    // Every other summary changes; one project is inserted at the front, so every row moves down.
    QList<Project> newer = older;
    // Even rows change, so p10's summary becomes "beta 10": a text prepared for the older list
    // would wrongly keep it under "alpha 10".
    for (qsizetype i = 0; i < newer.size(); i += 2)
        newer[i].summary = QStringLiteral("beta %1").arg(i);
    Project first = project(QStringLiteral("first"), false, QStringLiteral("alpha beta"));
    // The prepended project shifts every row, so an older text applied by row number would land on
    // a different project.
    newer.prepend(first);

    ProjectListModel model(nullptr, nullptr, locale);
    ProjectListProxyModel visible(&model);
    QSignalSpy ready(&model, &ProjectListModel::searchTextsReady);
    {
        std::optional<PreparationHold> hold;
        // With the hold, the older list's preparation cannot run before the newer list replaces
        // it.
        if (!olderFinished)
            hold.emplace(model);
        model.setProjects(older);
        if (olderFinished) {
            // Finished on the worker, with no event of this thread handled in between.
            QDeadlineTimer deadline(20000);
            // msleep handles no events of this thread, so if the finished older batch reports by
            // event, that report is still pending when the newer list is set.
            while (!model.searchTextsPrepared() && !deadline.hasExpired())
                QThread::msleep(5);
            QVERIFY(model.searchTextsPrepared());
        }
        model.setProjects(newer);
    }
    QVERIFY(preparationCompletes(model));
    // Only the newer batch may report completion, even when the older one finished first.
    QTRY_COMPARE(ready.size(), 1); // a superseded batch never reports completion
    // Processing events once more confirms that no late report from the older batch follows the
    // first one.
    QCoreApplication::processEvents();
    QCOMPARE(ready.size(), 1);

    LocalizedContainment collatorSearch(locale);
    for (const QString &searchText : {QStringLiteral("alpha"), QStringLiteral("beta"),
                                      QStringLiteral("alpha 10"), QStringLiteral("beta 10")}) {
        // Each search is checked twice: the row count against the reference run over the newer
        // list, and every visible row against its own newer text.
        visible.setFilter(false, searchText);
        int expected = 0;
        for (const Project &p : newer)
            expected += collatorSearch.contains(ProjectListModel::searchableText(p), searchText);
        QCOMPARE(visible.rowCount(), expected);
        for (int row = 0; row < visible.rowCount(); ++row)
            QVERIFY(collatorSearch.contains(ProjectListModel::searchableText(*visible.projectAt(row)),
                                            searchText));
    }
}

namespace {

// "name" or "name=summary"; the id follows from the name, so the same name is the same project.
QList<Project> describedProjects(const QStringList &descriptions)
{
    QList<Project> projects;
    for (const QString &description : descriptions) {
        // section splits at the first '=': "b=x" gives name b and summary x, and "a" gives an
        // empty summary.
        const QString name = description.section(QLatin1Char('='), 0, 0);
        Project p = project(name, false, description.section(QLatin1Char('='), 1));
        // The same name gives the same id, so a name repeated within one list makes duplicate ids.
        p.id = QUuid::createUuidV5(QUuid(), name);
        projects.append(p);
    }
    return projects;
}

QStringList numbered(int count, bool reversed = false)
{
    QStringList list;
    // With reversed set, numbered(3, true) gives p2, p1, p0.
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("p%1").arg(reversed ? count - 1 - i : i));
    return list;
}

} // namespace

void TestProjectListFilter::applyingAListChangesOnlyWhatDiffers_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // Signals: resets, insertions, removals, moves, layout changes, data changes.
    QTest::addColumn<QList<int>>("emitted");

    // An identical list emits no signal at all.
    QTest::newRow("same list") << QStringList{"a", "b=x", "c"} << QStringList{"a", "b=x", "c"}
                               << QList<int>{0, 0, 0, 0, 0, 0};
    QTest::newRow("one summary changed")
        << QStringList{"a", "b=x", "c"} << QStringList{"a", "b=y", "c"} << QList<int>{0, 0, 0, 0, 0, 1};
    QTest::newRow("two removed in one run")
        << QStringList{"a", "b", "c", "d"} << QStringList{"a", "d"} << QList<int>{0, 0, 1, 0, 0, 0};
    // a and c go in separate runs, hence two removals, where b and c on the row above leave as one
    // run.
    QTest::newRow("two removed apart")
        << QStringList{"a", "b", "c", "d"} << QStringList{"b", "d"} << QList<int>{0, 0, 2, 0, 0, 0};
    QTest::newRow("inserted at both ends")
        << QStringList{"b", "c"} << QStringList{"a", "b", "c", "d", "e"} << QList<int>{0, 2, 0, 0, 0, 0};
    QTest::newRow("last moved first")
        << QStringList{"a", "b", "c", "d"} << QStringList{"d", "a", "b", "c"} << QList<int>{0, 0, 0, 1, 0, 0};
    // Moving the first row to the end is expected as three moves, while moving the last row to the
    // front is one.
    QTest::newRow("first moved last")
        << QStringList{"a", "b", "c", "d"} << QStringList{"b", "c", "d", "a"} << QList<int>{0, 0, 0, 3, 0, 0};
    // Reversing 30 rows is expected as a single layout change rather than a move per row.
    QTest::newRow("reversed: one change of layout")
        << numbered(30) << numbered(30, true) << QList<int>{0, 0, 0, 0, 1, 0};
    // Worked trace: c and d leave as one run (1 removal), x and y arrive at two separate places (2
    // insertions), a moves behind b (1 move), and b's summary changes from 1 to 2 (1 data change).
    QTest::newRow("all at once") << QStringList{"a", "b=1", "c", "d", "e"}
                                 << QStringList{"x", "b=2", "a", "e", "y"} << QList<int>{0, 2, 1, 1, 0, 1};
    // A repeated id makes the model reset once instead of applying changes.
    QTest::newRow("duplicate ids: reset")
        << QStringList{"a", "b"} << QStringList{"a", "a", "b"} << QList<int>{1, 0, 0, 0, 0, 0};
}

void TestProjectListFilter::applyingAListChangesOnlyWhatDiffers()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QList<int>, emitted);

    ProjectListModel model;
    model.setProjects(describedProjects(before));
    // The proxy is attached after the first list, so it observes only the change under test.
    ProjectListProxyModel visible(&model); // follows along; its own checks run on every change
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    const QList<Project> target = describedProjects(after);
    model.setProjects(target);
    QCOMPARE((QList<int>{int(resets.size()), int(inserted.size()), int(removed.size()), int(moved.size()),
                         int(layouts.size()), int(changed.size())}),
             emitted);
    // Whatever signals were emitted, the final rows must equal the target list in order, with each
    // summary readable through SummaryRole.
    QCOMPARE(model.rowCount(), int(target.size()));
    for (int row = 0; row < model.rowCount(); ++row) {
        QCOMPARE(model.projectAt(row), target[row]);
        QCOMPARE(model.index(row).data(ProjectListModel::SummaryRole).toString(), target[row].summary);
    }
    // No filter is set, so the proxy must show every row the model has.
    QCOMPARE(visible.rowCount(), model.rowCount());
}

void TestProjectListFilter::selectionFollowsItsProjectThroughChanges()
{
    ProjectListModel model(nullptr, nullptr, QLocale(QLocale::English, QLocale::UnitedStates));
    // Sixty projects p0 to p59, their ids derived from their names.
    QList<Project> projects = describedProjects(numbered(60));
    model.setProjects(projects);
    ProjectListProxyModel visible(&model);
    QItemSelectionModel selection(&visible);
    const auto selectedName = [&] {
        const QModelIndexList rows = selection.selectedRows();
        return rows.isEmpty() ? QString() : rows.first().data(ProjectListModel::NameRole).toString();
    };
    // rowOf maps p17's id to its proxy row, so the selection starts on p17.
    selection.select(visible.index(visible.rowOf(projects[17].id), 0), QItemSelectionModel::ClearAndSelect);
    QCOMPARE(selectedName(), QStringLiteral("p17"));

    // A search that keeps it (few runs of rows go, then many), then a refresh that moves it.
    visible.setFilter(false, QStringLiteral("p1"));
    // "p1" keeps p1 and p10 to p19, dropping few runs of rows; "7" keeps p7, p17, p27 and so on,
    // dropping many short runs; the selection must survive both.
    QCOMPARE(selectedName(), QStringLiteral("p17"));
    visible.setFilter(false, QStringLiteral("7"));
    QCOMPARE(selectedName(), QStringLiteral("p17"));
    visible.setFilter(false, QString());
    QCOMPARE(selectedName(), QStringLiteral("p17"));
    // The reversal moves p17 to another row, and projects[0], now p59, gets a new summary in the
    // same list.
    std::reverse(projects.begin(), projects.end());
    projects[0].summary = QStringLiteral("changed");
    model.setProjects(projects);
    QCOMPARE(selectedName(), QStringLiteral("p17"));

    // A changed summary reaches the proxy as changed data of one row, nothing else.
    QSignalSpy layouts(&visible, &QAbstractItemModel::layoutChanged);
    QSignalSpy changed(&visible, &QAbstractItemModel::dataChanged);
    // projects[5] is p54 after the reversal; its new summary must reach the proxy as one
    // dataChanged and no layout change.
    projects[5].summary = QStringLiteral("also changed");
    model.setProjects(projects);
    QCOMPARE(layouts.size(), 0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toModelIndex().data(ProjectListModel::SummaryRole).toString(),
             QStringLiteral("also changed"));

    // A search that hides it drops it for good.
    visible.setFilter(false, QStringLiteral("p2"));
    // p17 does not contain "p2", so it is hidden and the selection empties; clearing the filter
    // brings the row back but not the selection.
    QCOMPARE(selectedName(), QString());
    visible.setFilter(false, QString());
    QCOMPARE(selectedName(), QString());
}

QTEST_GUILESS_MAIN(TestProjectListFilter)
#include "tst_project_list_model.moc"
