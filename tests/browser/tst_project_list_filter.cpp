/*
 * Checks how ProjectListFilter orders and searches a list of projects, and how the locale-aware
 * comparator and containment search behind it answer on their own. Each test builds projects with
 * the local helpers, gives them to a filter through setProjects, and compares the names that
 * visibleProjects returns with the expected display order. Each data-driven test pairs a _data
 * function that adds rows with a test function that fetches the columns, so QTest runs the second
 * once per row.
 */
#include "browser/LocalizedText.h"
#include "browser/ProjectListFilter.h"

#include <QTest>

namespace {

// Gives each project a fresh random id, so two calls with the same name still make two distinct
// projects; url and the other optional fields stay unset.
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

// Reduces a list to its names so QCOMPARE prints a readable difference when an order or a search
// result is wrong.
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
    // A leading '*' marks the project in progress and is stripped from the name, so "*beta"
    // becomes an in-progress project named beta.
    for (const QString &description : descriptions)
        projects.append(description.startsWith(QLatin1Char('*')) ? project(description.mid(1), true)
                                                                 : project(description));
    return projects;
}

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
};

void TestProjectListFilter::ordering_data()
{
    QTest::addColumn<QStringList>("apiOrder");
    QTest::addColumn<QStringList>("displayOrder");

    // Worked trace: beta comes first as the only project in progress; among the rest "Alpha" sorts
    // before "alpha 9", and "alpha 9" before "alpha 10" because the digit run 9 compares as a
    // number below 10.
    QTest::newRow("in progress first, case-insensitive, numeric")
        << QStringList{"Alpha", "alpha 10", "*beta", "alpha 9"}
        << QStringList{"beta", "Alpha", "alpha 9", "alpha 10"};
    // Alpha and alpha compare equal when case is ignored, so their order is the order they were
    // given; the next row swaps the input to show this holds both ways.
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
    // ordering still apply: "alpha 9" sorts before "alpha 10", and "Alpha" compares equal to
    // "alpha".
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
    // A blank occurs in each of the three projects' searched texts, so all three are found, listed
    // in display order by name.
    QTest::newRow("a single blank matches every project")
        << " " << QStringList{"Kest Beacon", "Marlow", "Orbit"};
    // "Metal" ends Kest Beacon's searched text, so "metal " fails; " metal" on the next row
    // matches the blank after the comma in "Vulkan, Metal".
    QTest::newRow("not trimmed: trailing blank") << "metal " << QStringList{};
    QTest::newRow("not trimmed: leading blank") << " metal" << QStringList{"Kest Beacon"};
    // "Beacon" ends the name and "Lights" starts the summary, so this match shows that the
    // searched text joins name and summary with a blank.
    QTest::newRow("across the joining blank") << "beacon lights" << QStringList{"Kest Beacon"};
}

void TestProjectListFilter::search()
{
    QFETCH(QString, searchText);
    QFETCH(QStringList, found);

    ProjectListFilter filter(QLocale(QLocale::English, QLocale::UnitedStates));
    // These three projects serve every row of search_data; none is in progress, so results come
    // back sorted by name alone.
    filter.setProjects({project("Orbit", false, "Builds a résumé from notes", "Swift"),
                        project("Kest Beacon", false, "Lights up", "Vulkan, Metal"),
                        project("Marlow", false, "Ledger for the Hauptstraße shop", "SwiftUI")});
    QCOMPARE(names(filter.visibleProjects(false, searchText)), found);
}

void TestProjectListFilter::filterAndSearchApplyTogether()
{
    // Default-constructed, so this test runs under the default locale; its names are plain ASCII,
    // so the answers do not depend on it.
    ProjectListFilter filter;
    filter.setProjects({project("Done app", false, "", "Qt"), project("Live app", true, "", "Qt"),
                        project("Live tool", true, "", "Rust")});
    QCOMPARE(names(filter.visibleProjects(true, QString())), (QStringList{"Live app", "Live tool"}));
    QCOMPARE(names(filter.visibleProjects(true, QStringLiteral("qt"))), QStringList{"Live app"});
    // With currentOnly false the done project reappears, after the in-progress one, because
    // in-progress projects sort first.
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
    // The searcher is static, so it carries over from every earlier data row; the unrelated query
    // between two identical ones shows that a previous call leaves nothing behind that changes the
    // next answer.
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
    // Only that this call returns matters; its result is ignored, and the two checks after it show
    // the same searcher still answers ordinary queries correctly.
    containment.contains(QStringLiteral("Rocket 🚀 launch"), pattern);
    QVERIFY(containment.contains(QStringLiteral("Rocket launch"), QStringLiteral("launch")));
    QVERIFY(!containment.contains(QStringLiteral("Rocket launch"), QStringLiteral("orbit")));
}

QTEST_GUILESS_MAIN(TestProjectListFilter)
#include "tst_project_list_filter.moc"
