// The browser's speed and memory, driven through the real ProjectsBrowserView on a window:
//   - a key press in the search field until the project list has repainted (a press that leaves the
//     list's rows as they were: until the events it posted have run): the first one after a new
//     list has arrived and is on screen (its search texts may still be in preparation), then, once
//     the preparation has had time to finish, the others (typed-forward word, deletion, one letter, no
//     match), at 10,000 and 100,000 projects;
//   - a refreshed list of 10,000 that differs in one project, from the refresh until the list has
//     repainted, with the height of the area repainted;
//   - decoding a list of 10,000, as the API sends it and as the cache file holds it;
//   - a project with enormous texts: the detail pane for 150,000 technologies, from its creation until
//     it has painted (at most 120 s), and one paint of a sidebar row whose summary has 8 million
//     characters;
//   - resident memory of a process showing the browser with 10 and with 10,000 projects.
// Prints medians and worst cases in milliseconds. Run from a Release build, on any platform plugin
// (xvfb-run for an X server, or QT_QPA_PLATFORM=offscreen).
//   bench_browser [--sizes 10000,100000] [--repeat N] [--only keys,refresh,decode,huge,memory]
#include "BenchSupport.h"
#include "browser/views/ProjectListModel.h"
#include "browser/views/ProjectRowPainter.h"
#include "browser/views/ProjectView.h"
#include "browser/views/ProjectsBrowserView.h"
#include "projects/CachedProjects.h"
#include "projects/ProjectViewModel.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

// Notes each paint of the list's viewport and the area it covered.
class PaintWatch : public QObject {
public:
    bool painted = false;
    QRect area;
    const bool trace = qEnvironmentVariableIsSet("BENCH_TRACE_PAINTS");

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted = true;
            area = area.united(static_cast<QPaintEvent *>(event)->rect());
            if (trace)
                std::printf("  painted %d,%d %dx%d\n", area.x(), area.y(), area.width(), area.height());
        }
        return false;
    }
    void reset()
    {
        painted = false;
        area = QRect();
    }
};

// The list's own delegate, with every row measurement noted: a list whose rows are still being
// measured (a list lays them out in batches, between events) is not at rest yet.
class CountingDelegate : public QAbstractItemDelegate {
public:
    CountingDelegate(QAbstractItemDelegate *inner, QObject *parent)
        : QAbstractItemDelegate(parent), inner(inner)
    {
        connect(inner, &QAbstractItemDelegate::sizeHintChanged, this,
                &QAbstractItemDelegate::sizeHintChanged);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        inner->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++measured;
        return inner->sizeHint(option, index);
    }
    QAbstractItemDelegate *inner;
    mutable qint64 measured = 0;
};

struct Fixture {
    explicit Fixture(const QList<Project> &projects)
        : fetching(std::make_shared<Bench::ListFetching>()), cache(std::make_shared<Bench::MemoryCaching>()),
          model(std::make_unique<ProjectViewModel>(fetching, cache, [this] { return now; }))
    {
        cache->stored = CachedProjects{CachedProjects::currentSchemaVersion, projects, now};
        QCoro::waitFor(model->refreshProjects({}));
        browser = std::make_unique<ProjectsBrowserView>(model.get(), nullptr, BrowserServices{});
        browser->resize(1200, 800);
        browser->show();
        (void)QTest::qWaitForWindowExposed(browser.get());
        field = browser->findChild<QLineEdit *>(QStringLiteral("searchField"));
        list = browser->findChild<QListView *>(QStringLiteral("projectList"));
        list->viewport()->installEventFilter(&watch);
        delegate = new CountingDelegate(list->itemDelegate(), list);
        list->setItemDelegate(delegate);
        QAbstractItemModel *rows = list->model();
        const auto changed = [this] { listChanged = true; };
        QObject::connect(rows, &QAbstractItemModel::dataChanged, changed);
        QObject::connect(rows, &QAbstractItemModel::rowsInserted, changed);
        QObject::connect(rows, &QAbstractItemModel::rowsRemoved, changed);
        QObject::connect(rows, &QAbstractItemModel::layoutChanged, changed);
        QObject::connect(rows, &QAbstractItemModel::modelReset, changed);
        settle();
    }

    // Runs the event loop until the list has painted, or a few rounds found nothing to paint.
    void settle()
    {
        for (int i = 0; i < 10 && !watch.painted; ++i)
            QCoreApplication::processEvents();
    }

    // After a timed action: runs the event loop until the list has repainted. An action that left
    // the list's rows as they were (a search text that every project contains) has nothing to repaint
    // there; it is over once the events it posted have run, one round, so that the rounds in which the
    // list goes on laying out rows of an earlier change are not counted as its own.
    void settleAfterAction()
    {
        for (int i = 0; i < 10 && !watch.painted; ++i) {
            QCoreApplication::processEvents();
            if (!listChanged)
                break;
        }
    }

    // Runs the event loop until nothing more is painted (a list lays out its rows in batches, one
    // batch per round) and, with `measuring`, no row is measured either, so that a timed action starts
    // from a list at rest. Without it the list is only seen to be on screen: it may still be measuring
    // rows it has not laid out yet.
    void settleIdle(bool measuring = true)
    {
        for (int quiet = 0, rounds = 0; quiet < 3 && rounds < 20000; ++rounds) {
            watch.painted = false;
            const qint64 measured = delegate->measured;
            QCoreApplication::processEvents();
            quiet = watch.painted || (measuring && delegate->measured != measured) ? 0 : quiet + 1;
        }
    }

    double timed(const std::function<void()> &action, bool atRest = true)
    {
        settleIdle(atRest);
        watch.reset();
        listChanged = false;
        if (watch.trace)
            std::printf("  timed action\n");
        QElapsedTimer timer;
        timer.start();
        action();
        settleAfterAction();
        return double(timer.nsecsElapsed()) / 1e6;
    }

    double press(Qt::Key key, const QString &text = QString(), bool atRest = true)
    {
        return timed(
            [&] {
                if (text.isEmpty())
                    QTest::keyClick(field, key);
                else
                    QTest::keyClick(field, text.at(0).toLatin1());
            },
            atRest);
    }

    void clearSearch()
    {
        watch.reset();
        field->clear();
        settle();
        watch.reset();
        settle();
    }

    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    std::shared_ptr<Bench::ListFetching> fetching;
    std::shared_ptr<Bench::MemoryCaching> cache;
    std::unique_ptr<ProjectViewModel> model;
    std::unique_ptr<ProjectsBrowserView> browser;
    QLineEdit *field = nullptr;
    QListView *list = nullptr;
    CountingDelegate *delegate = nullptr;
    PaintWatch watch;
    bool listChanged = false;
};

void report(const char *what, int size, const std::vector<double> &samples)
{
    if (qEnvironmentVariableIsSet("BENCH_SAMPLES")) {
        for (const double sample : samples)
            std::printf(" %.1f", sample);
        std::printf("\n");
    }
    std::printf("%-34s %7d  median %8.2f ms  worst %8.2f ms  (%zu presses)\n", what, size,
                Bench::median(samples), Bench::worst(samples), samples.size());
    std::fflush(stdout);
}

void keyPresses(int size, int repeat)
{
    Fixture fixture(Bench::generatedProjects(size));
    const QString word = QStringLiteral("harbour 1");
    std::vector<double> first, sinceArrival, measuredInFirst, forward, deletion, oneLetter, noMatch;
    // The first key press after a list of new projects has arrived: from the refresh that brings it
    // until the list is on screen and paints no more, then the press, timed until the list has
    // repainted. The list may still be measuring rows it has not laid out: that work, the same for any
    // search, falls into the press too, as it does for a user who types at once.
    for (int r = 0; r < repeat; ++r) {
        fixture.clearSearch();
        fixture.fetching->list = Bench::generatedProjects(size, uint(size) * uint(r + 1) + 1);
        fixture.now = fixture.now.addDays(2);
        QElapsedTimer arrival;
        arrival.start();
        QCoro::waitFor(fixture.model->refreshProjects({}));
        const char *letter = r % 3 == 0 ? "h" : r % 3 == 1 ? "o" : "s";
        fixture.settleIdle(false);
        const qint64 measured = fixture.delegate->measured;
        first.push_back(fixture.press(Qt::Key_unknown, QString::fromLatin1(letter), false));
        measuredInFirst.push_back(double(fixture.delegate->measured - measured));
        sinceArrival.push_back(double(arrival.nsecsElapsed()) / 1e6 - first.back());
    }
    // The rest once the last list's search texts are prepared, however they are.
    fixture.clearSearch();
    QTest::qWait(std::max(1000, size / 25));
    for (int r = 0; r < repeat; ++r) {
        fixture.clearSearch();
        for (const QChar c : word)
            forward.push_back(fixture.press(Qt::Key_unknown, QString(c)));
        for (qsizetype i = 0; i < word.size(); ++i)
            deletion.push_back(fixture.press(Qt::Key_Backspace));
        for (const char *letter : {"o", "e", "s"}) {
            fixture.clearSearch();
            oneLetter.push_back(fixture.press(Qt::Key_unknown, QString::fromLatin1(letter)));
        }
        for (const char *letter : {"q", "j", "x"}) {
            fixture.clearSearch();
            noMatch.push_back(fixture.press(Qt::Key_unknown, QString::fromLatin1(letter)));
        }
    }
    report("key press: first after a list arrives", size, first);
    std::printf("%-34s %7d  median %8.2f ms\n", "  (list arrival to that press)", size,
                Bench::median(sinceArrival));
    std::printf("%-34s %7d  median %8.0f\n", "  (rows measured in that press)", size,
                Bench::median(measuredInFirst));
    report("key press: typed-forward word", size, forward);
    report("key press: deletion", size, deletion);
    report("key press: one letter", size, oneLetter);
    report("key press: no match", size, noMatch);
}

void refresh(int size, int repeat)
{
    QList<Project> projects = Bench::generatedProjects(size);
    Fixture fixture(projects);
    std::vector<double> samples;
    QRect area;
    // The project shown in the list's second row.
    const QUuid shown = fixture.list->model()->index(1, 0).data(ProjectListModel::ProjectIDRole).toUuid();
    qsizetype changed = 0;
    while (changed < projects.size() && projects[changed].id != shown)
        ++changed;
    fixture.fetching->gate.held = true;
    fixture.cache->saveGate.held = true;
    for (int r = 0; r < repeat; ++r) {
        // A new summary of the same length, so that the row keeps its height.
        projects[changed].summary.replace(0, 9,
                                          r % 2 ? QStringLiteral("A project") : QStringLiteral("A program"));
        fixture.fetching->list = projects;
        fixture.now = fixture.now.addDays(2);
        // The refresh starts (the status strip appears under the list) and waits for the fetch; the time
        // runs from the fetched list's arrival until the list has repainted. Saving waits until after.
        QCoro::Task<void> pass = fixture.model->refreshProjects({});
        fixture.watch.reset();
        fixture.settle();
        samples.push_back(fixture.timed([&] { fixture.fetching->gate.release(); }));
        area = fixture.watch.area;
        fixture.cache->saveGate.release();
        QCoro::waitFor(std::move(pass));
    }
    std::printf("%-34s %7d  median %8.2f ms  worst %8.2f ms  repainted %dx%d of %dx%d\n",
                "refresh differing in one project", size, Bench::median(samples), Bench::worst(samples),
                area.width(), area.height(), fixture.list->viewport()->width(),
                fixture.list->viewport()->height());
    std::fflush(stdout);
}

// Times `decodeOnce(json)` `repeat` times; the decoded value is released after the clock stops.
template <typename Decode>
void timeDecoding(const char *label, const QByteArray &json, int size, int repeat, Decode decodeOnce)
{
    std::vector<double> samples;
    for (int r = 0; r < repeat; ++r) {
        QElapsedTimer timer;
        timer.start();
        const QList<Project> decoded = decodeOnce(json);
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (decoded.size() != size)
            std::printf("%s gave %lld projects\n", label, qlonglong(decoded.size()));
    }
    std::printf("%-34s %7d  median %8.2f ms  worst %8.2f ms  (%lld bytes)\n", label, size,
                Bench::median(samples), Bench::worst(samples), qlonglong(json.size()));
    std::fflush(stdout);
}

// The API's list, and the same list read back from the cache file's envelope.
void decode(int size, int repeat)
{
    const QList<Project> projects = Bench::generatedProjects(size);
    timeDecoding("decode", encodeProjects(projects), size, repeat,
                 [](const QByteArray &json) { return decodeProjects(json); });
    const CachedProjects cached{CachedProjects::currentSchemaVersion, projects,
                                QDateTime(QDate(2024, 5, 17), QTime(9, 30, 15, 250), Qt::UTC)};
    timeDecoding("decode cache file", cached.toJson(), size, repeat,
                 [](const QByteArray &json) { return CachedProjects::fromJson(json).projects; });
}

void hugeTexts(int repeat)
{
    Project summarised = Bench::generatedProjects(1).first();
    summarised.summary = QStringLiteral("A summary that goes on. ").repeated(8000000 / 24);
    QImage image(300, 120, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> rows;
    for (int r = 0; r < repeat; ++r) {
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&image);
        const int height = ProjectRowPainter::rowHeight(summarised, 300);
        ProjectRowPainter::paint(&painter, QRect(0, 0, 300, height), summarised, QPalette(), false);
        rows.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("%-34s %7lld  median %8.2f ms  worst %8.2f ms\n", "sidebar row measured and painted",
                qlonglong(summarised.summary.size()), Bench::median(rows), Bench::worst(rows));
    std::fflush(stdout);

    QStringList technologies;
    for (int i = 0; i < 150000; ++i)
        technologies.append(QStringLiteral("Tech%1").arg(i));
    Project project = Bench::generatedProjects(1).first();
    project.techStack = technologies.join(QStringLiteral(", "));
    std::vector<double> detail;
    for (int r = 0; r < repeat; ++r) {
        QElapsedTimer timer;
        timer.start();
        ProjectView view(project, false, {}, BrowserServices{});
        Bench::PaintSeen paint;
        // The grid paints once the pane is laid out and on screen.
        view.findChild<QWidget *>(QStringLiteral("technologiesGrid"))->installEventFilter(&paint);
        view.resize(900, 700);
        view.show();
        while (!paint.painted && timer.elapsed() < 120000)
            QCoreApplication::processEvents();
        detail.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("%-34s %7d  median %8.2f ms  worst %8.2f ms\n", "detail pane shown: technologies", 150000,
                Bench::median(detail), Bench::worst(detail));
    std::fflush(stdout);
}

QByteArray statusField(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(qsizetype(qstrlen(name)) + 1).simplified();
    }
    return "?";
}

// In a fresh process: shows the browser with `size` projects, searches once and clears, then prints
// the resident memory.
int resident(int size)
{
    Fixture fixture(Bench::generatedProjects(size));
    fixture.press(Qt::Key_unknown, QStringLiteral("o"));
    fixture.clearSearch();
    std::printf("%s %s\n", statusField("VmRSS:").constData(), statusField("VmHWM:").constData());
    return 0;
}

void residentInChild(const QString &program, int size)
{
    QProcess child;
    child.start(program, {QStringLiteral("--resident"), QString::number(size)});
    child.waitForFinished(120000);
    std::printf("%-34s %7d  %s", "resident memory (VmRSS VmHWM)", size,
                child.readAllStandardOutput().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    QList<int> sizes = {10000, 100000};
    int repeat = 3;
    QStringList only;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--resident") && i + 1 < args.size())
            return resident(args[i + 1].toInt());
        if (args[i] == QLatin1String("--sizes") && i + 1 < args.size()) {
            sizes.clear();
            for (const QString &s : args[++i].split(QLatin1Char(',')))
                sizes.append(s.toInt());
        } else if (args[i] == QLatin1String("--repeat") && i + 1 < args.size()) {
            repeat = args[++i].toInt();
        } else if (args[i] == QLatin1String("--only") && i + 1 < args.size()) {
            only = args[++i].split(QLatin1Char(','));
        }
    }
    const auto wanted = [&](const char *name) {
        return only.isEmpty() || only.contains(QLatin1String(name));
    };

    if (wanted("keys"))
        for (int size : sizes)
            keyPresses(size, repeat);
    if (wanted("refresh"))
        refresh(10000, 5 * repeat);
    if (wanted("decode"))
        decode(10000, 5 * repeat);
    if (wanted("huge"))
        hugeTexts(repeat);
    if (wanted("memory")) {
        residentInChild(app.applicationFilePath(), 10);
        residentInChild(app.applicationFilePath(), 10000);
    }
    return 0;
}
