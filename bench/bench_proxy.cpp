// The sidebar's filtering and ordering proxy (ProjectListProxyModel) against Qt's own
// QSortFilterProxyModel doing the same job over the same rows, prepared search texts and sort keys
// (filterAcceptsRow and lessThan), each under a list view with the sidebar's delegate: a key press
// (the proxy's filter set) until the list has repainted, for the bench_browser key sequence (a word
// typed forward and deleted, one letter, no match: "typing") and for the last character deleted
// ("clearing", every project comes back), at 10,000 and 100,000 projects, once every search text is
// prepared. Prints medians and worst cases in milliseconds. Run from a Release build, on any
// platform plugin (xvfb-run for an X server, or QT_QPA_PLATFORM=offscreen).
//   bench_proxy [--sizes 10000,100000] [--repeat N]
#include "BenchSupport.h"
#include "browser/views/ProjectListModel.h"
#include "browser/views/ProjectListProxyModel.h"
#include "browser/views/ProjectRowDelegate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPaintEvent>
#include <QSortFilterProxyModel>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Qt's proxy with the sidebar's filter and order.
class QtProjectProxy : public QSortFilterProxyModel {
public:
    // Dynamic sorting keeps the proxy reordering and refiltering on its own after each change, and
    // sort(0) turns ordering on from the start, so every later filter change comes back already
    // sorted, as the sidebar's proxy does.
    explicit QtProjectProxy(ProjectListModel *source) : m_source(source)
    {
        setSourceModel(source);
        setDynamicSortFilter(true);
        sort(0);
    }

    // The pattern is prepared once per key press rather than once per row, and invalidateFilter
    // then calls filterAcceptsRow again for every source row.
    void setFilter(bool currentOnly, const QString &searchText)
    {
        m_currentOnly = currentOnly;
        m_pattern = m_source->search().preparePattern(searchText);
        invalidateFilter();
    }

protected:
    // Rows are checked cheapest first: the current-only flag, then an empty pattern that accepts
    // everything, then the prefilter over the prepared text. Only an uncertain answer, or a row
    // whose text is not prepared yet, falls through to the exact search over the project's full
    // searchable text.
    bool filterAcceptsRow(int sourceRow, const QModelIndex &) const override
    {
        const Project &project = m_source->projectAt(sourceRow);
        if (m_currentOnly && !project.isCurrent)
            return false;
        if (m_pattern.text.isEmpty())
            return true;
        const LocalizedSearch::PreparedText *prepared = m_source->preparedTextAt(sourceRow);
        switch (prepared ? LocalizedSearch::prefilter(*prepared, m_pattern)
                         : LocalizedSearch::Match::uncertain) {
        case LocalizedSearch::Match::none:
            return false;
        case LocalizedSearch::Match::certain:
            return true;
        case LocalizedSearch::Match::uncertain:
            break;
        }
        return m_source->search().exactlyContains(ProjectListModel::searchableText(project), m_pattern.text);
    }

    // Current projects come first, then the prepared sort keys decide. Equal keys fall back to
    // source order, so rows 3 and 7 with the same key always compare as 3 before 7 and the order
    // stays stable between filter changes.
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        const int a = left.row(), b = right.row();
        const Project &first = m_source->projectAt(a);
        const Project &second = m_source->projectAt(b);
        if (first.isCurrent != second.isCurrent)
            return first.isCurrent;
        const int order = m_source->sortKeyAt(a).compare(m_source->sortKeyAt(b));
        return order != 0 ? order < 0 : a < b;
    }

private:
    ProjectListModel *m_source;
    bool m_currentOnly = false;
    LocalizedSearch::PreparedPattern m_pattern;
};

// Both proxies are driven through the same view, delegate and paint watcher, so the two timings
// differ only in the proxy.
struct Sidebar {
    Sidebar(ProjectListModel *projects, bool qtProxy)
    {
        if (qtProxy) {
            auto *proxy = new QtProjectProxy(projects);
            model.reset(proxy);
            setFilter = [proxy](const QString &text) { proxy->setFilter(false, text); };
        } else {
            auto *proxy = new ProjectListProxyModel(projects);
            model.reset(proxy);
            setFilter = [proxy](const QString &text) { proxy->setFilter(false, text); };
        }
        // Variable row heights make the view ask the delegate for each row's size. Batched layout
        // in steps of 200 spreads the layout of 100,000 rows over several event-loop rounds
        // instead of one long block.
        list.setUniformItemSizes(false);
        list.setLayoutMode(QListView::Batched);
        list.setBatchSize(200);
        list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list.setModel(model.get());
        list.setItemDelegate(new ProjectRowDelegate(&list));
        list.resize(320, 700);
        list.show();
        (void)QTest::qWaitForWindowExposed(&list);
        list.viewport()->installEventFilter(&watch);
    }

    // Events are processed until three rounds in a row paint nothing, capped at 5000 rounds. That
    // lets batched layout and repaints left over from the previous press finish before the next
    // timing starts.
    void settleIdle()
    {
        for (int quiet = 0, rounds = 0; quiet < 3 && rounds < 5000; ++rounds) {
            watch.painted = false;
            QCoreApplication::processEvents();
            quiet = watch.painted ? 0 : quiet + 1;
        }
    }

    // The timing runs from setting the filter until the viewport's next paint. If no paint comes
    // within ten event rounds, it covers only those rounds.
    double press(const QString &text)
    {
        settleIdle();
        watch.painted = false;
        QElapsedTimer timer;
        timer.start();
        setFilter(text);
        for (int i = 0; i < 10 && !watch.painted; ++i)
            QCoreApplication::processEvents();
        return double(timer.nsecsElapsed()) / 1e6;
    }

    // Members are destroyed in reverse order, so the list view goes before the model it shows.
    std::unique_ptr<QAbstractItemModel> model;
    std::function<void(const QString &)> setFilter;
    QListView list;
    Bench::PaintSeen watch;
};

void keyPresses(int size, int repeat, bool qtProxy)
{
    ProjectListModel projects;
    projects.setProjects(Bench::generatedProjects(size));
    // The search texts are prepared while events are processed, so polling every 10 ms lets that
    // work run.
    while (!projects.searchTextsPrepared())
        QTest::qWait(10);
    Sidebar sidebar(&projects, qtProxy);
    const QString word = QStringLiteral("harbour 1");
    std::vector<double> typing, clearing;
    for (int r = 0; r < repeat; ++r) {
        // Each round types "h" through "harbour 1" (9 presses), deletes back to "h" (8 presses),
        // then clears once. It then types and clears each of six single letters. That gives 23
        // typing and 7 clearing presses per round, or 69 and 21 with the default of three rounds.
        for (qsizetype length = 1; length <= word.size(); ++length)
            typing.push_back(sidebar.press(word.left(length)));
        for (qsizetype length = word.size() - 1; length >= 1; --length)
            typing.push_back(sidebar.press(word.left(length)));
        clearing.push_back(sidebar.press(QString()));
        for (const char *letter : {"o", "e", "s", "q", "j", "x"}) {
            typing.push_back(sidebar.press(QString::fromLatin1(letter)));
            clearing.push_back(sidebar.press(QString()));
        }
    }
    const char *name = qtProxy ? "QSortFilterProxyModel" : "ProjectListProxyModel";
    std::printf("%-22s typing   %7d  median %8.2f ms  worst %8.2f ms  (%zu presses)\n", name, size,
                Bench::median(typing), Bench::worst(typing), typing.size());
    std::printf("%-22s clearing %7d  median %8.2f ms  worst %8.2f ms  (%zu presses)\n", name, size,
                Bench::median(clearing), Bench::worst(clearing), clearing.size());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // The attribute has to be set before QApplication is constructed to take effect.
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    // A fixed default locale keeps ordering and matching the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QList<int> sizes = {10000, 100000};
    int repeat = 3;
    const QStringList args = app.arguments();
    // Unknown arguments are ignored. A value that is not a number becomes 0 through toInt, so
    // "--sizes 1000,x" measures 1000 and then 0 projects.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--sizes") && i + 1 < args.size()) {
            sizes.clear();
            for (const QString &s : args[++i].split(QLatin1Char(',')))
                sizes.append(s.toInt());
        } else if (args[i] == QLatin1String("--repeat") && i + 1 < args.size()) {
            repeat = args[++i].toInt();
        }
    }
    for (const int size : sizes) {
        // At each size, the sidebar's proxy runs first and Qt's proxy second, each over a freshly
        // built model.
        keyPresses(size, repeat, false);
        keyPresses(size, repeat, true);
    }
    return 0;
}
