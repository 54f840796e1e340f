// How long the sidebar takes to order and search a large project list (10,000 projects), and how
// long decoding a project list of that size takes. QBENCHMARK repeats each body until the timing
// is stable; run with -callgrind for instruction counts that do not depend on the machine's load.
#include "browser/ProjectListFilter.h"
#include "projects/Project.h"

#include <QTest>
#include <QUuid>

namespace {

// Names cycle through the word list at two different rates and end with the index, so all names
// are distinct. For example, i = 8 gives words[8] and words[(8 / 7) % 9] = words[1], which is
// "Harbour Øresund 8".
QList<Project> sampleProjects(int count)
{
    // Accented letters and ß give the filter non-ASCII text to order and match.
    static const QStringList words = {
        QStringLiteral("Résumé"), QStringLiteral("Øresund"), QStringLiteral("Alpha"),
        QStringLiteral("Kest"),   QStringLiteral("Beacon"),  QStringLiteral("Straße"),
        QStringLiteral("Ledger"), QStringLiteral("Tessera"), QStringLiteral("Harbour")};
    QList<Project> projects;
    projects.reserve(count);
    for (int i = 0; i < count; ++i) {
        Project project;
        project.id = QUuid::createUuid();
        project.name =
            QStringLiteral("%1 %2 %3").arg(words[i % words.size()], words[(i / 7) % words.size()]).arg(i);
        project.summary =
            QStringLiteral("A project about %1 and %2, number %3, with a summary of a few sentences "
                           "so that searching has realistic text to read.")
                .arg(words[(i / 3) % words.size()], words[(i / 5) % words.size()])
                .arg(i);
        project.techStack = QStringLiteral("Swift, SwiftUI, Metal, C++");
        // Every fourth project is current, so 2,500 of the 10,000.
        project.isCurrent = i % 4 == 0;
        projects.append(project);
    }
    return projects;
}

} // namespace

class BenchProjectList : public QObject {
    Q_OBJECT
private slots:
    void orderTenThousand();
    void searchTenThousand_data();
    void searchTenThousand();
    void decodeTenThousand();
};

void BenchProjectList::orderTenThousand()
{
    // The projects are generated outside QBENCHMARK, so building them is not timed.
    const QList<Project> projects = sampleProjects(10000);
    // The filter is created and given the projects inside the loop, so each iteration times
    // setProjects as well as ordering. The check confirms that no project is dropped when the
    // search is empty and current-only is off.
    QBENCHMARK
    {
        ProjectListFilter filter(QLocale(QLocale::English, QLocale::UnitedStates));
        filter.setProjects(projects);
        QCOMPARE(filter.visibleProjects(false, QString()).size(), 10000);
    }
}

void BenchProjectList::searchTenThousand_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("one letter") << QStringLiteral("a");
    QTest::newRow("diacritics folded") << QStringLiteral("resume");
    QTest::newRow("no match") << QStringLiteral("zzzz");
}

void BenchProjectList::searchTenThousand()
{
    QFETCH(QString, text);
    ProjectListFilter filter(QLocale(QLocale::English, QLocale::UnitedStates));
    filter.setProjects(sampleProjects(10000));
    // A first call outside QBENCHMARK keeps whatever that call alone costs out of the timed
    // searches.
    filter.visibleProjects(false, QString());
    QBENCHMARK
    {
        filter.visibleProjects(false, text);
    }
}

void BenchProjectList::decodeTenThousand()
{
    // The list is encoded once, outside the timing, so only decoding is measured.
    const QByteArray json = encodeProjects(sampleProjects(10000));
    QBENCHMARK
    {
        QCOMPARE(decodeProjects(json).size(), 10000);
    }
}

QTEST_MAIN(BenchProjectList)
#include "bench_project_list.moc"
