// The core is gentle with the server and with the machine: a burst of refreshes makes at most one
// request, many callers for one video share one download, and a core with nothing to do keeps no
// timer that wakes more often than the update schedule asks.

#include "IntegrationSupport.h"
#include "support/LoopbackSite.h"
#include "support/MemoryKeyValueStore.h"
#include "support/TestClock.h"

#include "async/Sleep.h"
#include "network/NetworkHTTPClient.h"
#include "projects/CachedProjects.h"
#include "projects/ProjectCache.h"
#include "projects/ProjectViewModel.h"
#include "projects/VelmoraBackendService.h"
#include "updates/AppUpdateService.h"
#include "updates/AppUpdateStore.h"
#include "video/ProjectVideoCache.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

using namespace integration;
using namespace std::chrono_literals;

// Qt's hook table for tools that follow object creation (the symbol is exported by Qt Core; the
// indices are those of Qt's own hook header).
extern Q_DECL_IMPORT quintptr qtHookData[];

namespace {

enum HookIndex { hookDataVersion = 0, hookDataSize = 1, addQObjectHook = 3, removeQObjectHook = 4 };
using ObjectHook = void (*)(QObject *);

// Every QObject alive in the process, so that the test can ask the event dispatcher about the
// timers of each one. Installed before main() so that no object escapes.
class LiveObjects {
public:
    // A function-local static is built on first use, so a hook that fires during static
    // initialisation still finds a constructed instance.
    static LiveObjects &instance()
    {
        static LiveObjects objects;
        return objects;
    }

    void install()
    {
        // Qt reports the table length in slot 1; if it has no slot 4, the remove hook cannot be
        // set, so install returns with m_installed still false and the idle test then fails its
        // isInstalled check instead of reading a half-filled set.
        if (qtHookData[hookDataSize] <= removeQObjectHook)
            return;
        // Any hooks already present are kept and called after recording, so another tool that
        // follows object creation keeps working.
        m_previousAdd = reinterpret_cast<ObjectHook>(qtHookData[addQObjectHook]);
        m_previousRemove = reinterpret_cast<ObjectHook>(qtHookData[removeQObjectHook]);
        // From here on, Qt calls added for each QObject it constructs and removed for each one it
        // destroys, on whichever thread does the work.
        qtHookData[addQObjectHook] = reinterpret_cast<quintptr>(&added);
        qtHookData[removeQObjectHook] = reinterpret_cast<quintptr>(&removed);
        m_installed = true;
    }
    bool isInstalled() const { return m_installed; }

    struct Timer {
        QString owner;
        // Milliseconds, as reported by the dispatcher or by QTimer::interval.
        int interval;
    };

    // The timers registered on the main thread's dispatcher, and the active QTimers of every thread.
    QList<Timer> timers()
    {
        QList<Timer> found;
        QAbstractEventDispatcher *dispatcher =
            QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
        // The lock is taken after the dispatcher lookup and held for the whole walk, because the
        // hooks can add or remove objects from other threads at the same time.
        const QMutexLocker lock(&m_mutex);
        for (QObject *object : std::as_const(m_objects)) {
            const QString owner = QLatin1String(object->metaObject()->className());
            // The main dispatcher can only list timers of objects living in its own thread; for
            // other threads only active QTimer objects are seen, so a raw startTimer on a worker
            // thread is not reported.
            if (object->thread() == QCoreApplication::instance()->thread()) {
                for (const auto &timer : dispatcher->registeredTimers(object))
                    found.append({owner, timer.interval});
            } else if (auto *timer = qobject_cast<QTimer *>(object); timer && timer->isActive()) {
                // The suffix keeps a worker-thread QTimer apart from a main-thread timer with the
                // same class name in the failure message.
                found.append({owner + QLatin1String(" (worker thread)"), timer->interval()});
            }
        }
        return found;
    }

private:
    // Only the set is touched under the lock; the previous hook runs after the lock is released,
    // so a chained hook that creates an object cannot deadlock on m_mutex.
    static void added(QObject *object)
    {
        LiveObjects &self = instance();
        {
            const QMutexLocker lock(&self.m_mutex);
            self.m_objects.insert(object);
        }
        if (self.m_previousAdd)
            self.m_previousAdd(object);
    }
    static void removed(QObject *object)
    {
        LiveObjects &self = instance();
        {
            const QMutexLocker lock(&self.m_mutex);
            self.m_objects.remove(object);
        }
        if (self.m_previousRemove)
            self.m_previousRemove(object);
    }

    // Guards m_objects, which the hooks change from any thread and timers() reads from the main
    // thread.
    QMutex m_mutex;
    // Raw pointers are enough because the remove hook drops each object as it is destroyed.
    QSet<QObject *> m_objects;
    ObjectHook m_previousAdd = nullptr;
    ObjectHook m_previousRemove = nullptr;
    bool m_installed = false;
};

// A namespace-scope initialiser runs before main, so even the application object made by
// QTEST_GUILESS_MAIN is recorded.
const bool liveObjectsInstalled = [] {
    LiveObjects::instance().install();
    return true;
}();

// Joins the entries for a failure message, e.g. "QTimer every 86400000 ms; QTimer (worker thread)
// every 500 ms"; an empty list gives an empty string.
QString describeTimers(const QList<LiveObjects::Timer> &timers)
{
    QStringList lines;
    for (const auto &timer : timers)
        lines.append(QStringLiteral("%1 every %2 ms").arg(timer.owner).arg(timer.interval));
    return lines.join(QStringLiteral("; "));
}

// The real monotonic sleep, with every requested duration recorded first.
struct RecordingSleep {
    // Shared so that every copy of the function returned by function() appends to the one list the
    // test reads.
    std::shared_ptr<QList<std::chrono::milliseconds>> durations =
        std::make_shared<QList<std::chrono::milliseconds>>();

    // Static and given the list by value, so the coroutine frame holds its own reference and does
    // not depend on the RecordingSleep object staying alive.
    static QCoro::Task<void> sleep(std::shared_ptr<QList<std::chrono::milliseconds>> durations,
                                   std::chrono::milliseconds duration, std::stop_token token)
    {
        // Recording before the await makes the count rise as soon as a sleep begins, which lets
        // the test see a sleep that has not ended.
        durations->append(duration);
        co_await async::sleepFor(duration, token);
    }

    async::SleepFunction function() const
    {
        return [durations = durations](std::chrono::milliseconds duration, std::stop_token token) {
            return sleep(durations, duration, token);
        };
    }
};

// Returns true for an empty vector, since all_of holds vacuously.
template <typename T> bool allDone(const std::vector<std::shared_ptr<Outcome<T>>> &outcomes)
{
    return std::all_of(outcomes.cbegin(), outcomes.cend(),
                       [](const auto &outcome) { return outcome->finished; });
}

} // namespace

class IdleAndBurstsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(liveObjectsInstalled);
    }

    void burstOfRefreshesMakesAtMostOneRequest_data();
    void burstOfRefreshesMakesAtMostOneRequest();
    void concurrentPreparesShareOneDownload_data();
    void concurrentPreparesShareOneDownload();
    void idleCoreKeepsOnlyTheScheduleTimer_data();
    void idleCoreKeepsOnlyTheScheduleTimer();
};

void IdleAndBurstsTest::burstOfRefreshesMakesAtMostOneRequest_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<bool>("freshCache");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("fails");

    // The requests column is the expected number of /projects requests for the whole test, across
    // both bursts.
    QTest::newRow("nothing saved, the server answers") << QStringList() << false << 1 << false;
    QTest::newRow("nothing saved, the server fails")
        << QStringList{"--status", "/projects=503"} << false << 1 << true;
    // A saved list fetched an hour ago is expected to count as fresh, so no request is made; the
    // saved list is default-built, which is why the model ends with no projects.
    QTest::newRow("a fresh list saved") << QStringList() << true << 0 << false;
}

void IdleAndBurstsTest::burstOfRefreshesMakesAtMostOneRequest()
{
    QFETCH(QStringList, switches);
    QFETCH(bool, freshCache);
    QFETCH(int, requests);
    QFETCH(bool, fails);

    LoopbackSite site(switches);
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    auto cache = std::make_shared<ProjectCache>(folder.path());
    if (freshCache) {
        CachedProjects saved;
        // One hour old: the test depends on the cache treating this age as still fresh.
        saved.fetchedAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
        QFile file(cache->fileURL());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(saved.toJson());
    }

    NetworkHTTPClient client;
    ProjectViewModel model(std::make_shared<VelmoraBackendService>(site.apiOrigin(), client), cache);
    std::vector<std::shared_ptr<Outcome<void>>> calls;
    // A thousand refreshes are started back to back on one model, so they overlap and must be
    // joined to at most one request.
    for (int i = 0; i < 1000; ++i)
        calls.push_back(startTask<void>([&] { return model.refreshProjects({}); }));
    QTRY_VERIFY_WITH_TIMEOUT(allDone(calls), 60000);

    QCOMPARE(site.requestsFor(QStringLiteral("/projects")).size(), requests);
    QVERIFY(!model.isLoading());
    // Every waiter that joined the shared refresh must have been released once it ended.
    QCOMPARE(model.refreshWaiterCount(), 0);
    QCOMPARE(model.errorMessage().has_value(), fails);
    // Projects stay empty when the request failed or when the only source was the empty saved
    // list.
    QCOMPARE(model.projects().isEmpty(), fails || freshCache);

    // A second burst right after: the list is fresh, or the spacing holds after the failure.
    calls.clear();
    for (int i = 0; i < 1000; ++i)
        calls.push_back(startTask<void>([&] { return model.refreshProjects({}); }));
    QTRY_VERIFY_WITH_TIMEOUT(allDone(calls), 60000);
    // The count is compared with the same expected value, not double it, so the second burst adds
    // no request in any row.
    QCOMPARE(site.requestsFor(QStringLiteral("/projects")).size(), requests);
}

void IdleAndBurstsTest::concurrentPreparesShareOneDownload_data()
{
    QTest::addColumn<bool>("force");
    QTest::newRow("cached copies allowed") << false;
    QTest::newRow("forced") << true;
}

void IdleAndBurstsTest::concurrentPreparesShareOneDownload()
{
    QFETCH(bool, force);

    // A short delay keeps the download running while all callers arrive.
    LoopbackSite site({QStringLiteral("--delay"), QStringLiteral("/videos/Tessera.mp4=300")});
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    NetworkHTTPClient client;
    ProjectVideoCache cache(folder.path(), client);
    const QUrl source = site.websiteUrl(QStringLiteral("/videos/Tessera.mp4"));

    std::vector<std::shared_ptr<Outcome<QUrl>>> calls;
    // All hundred callers ask for the same URL with the same force flag; the forced row shows that
    // force does not start a second download while one is already running.
    for (int i = 0; i < 100; ++i)
        calls.push_back(startTask<QUrl>([&] { return cache.prepare(source, force, {}); }));
    QTRY_VERIFY_WITH_TIMEOUT(allDone(calls), 60000);

    for (const auto &call : calls) {
        QCOMPARE(describe(call->failure), QStringLiteral("ok"));
        // Every caller gets the same local file URL, the one the cache computes for this source.
        QCOMPARE(*call->value, cache.fileURL(source));
    }
    QCOMPARE(site.requestsFor(QStringLiteral("/videos/Tessera.mp4")).size(), 1);
    QCOMPARE(cache.waiterCount(source), 0);
    // Hidden files are counted as well, so exactly one file means no partial or temporary file is
    // left beside the video.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void IdleAndBurstsTest::idleCoreKeepsOnlyTheScheduleTimer_data()
{
    QTest::addColumn<bool>("windowActive");
    QTest::newRow("window active: the update schedule sleeps") << true;
    QTest::newRow("window inactive: nothing runs") << false;
}

void IdleAndBurstsTest::idleCoreKeepsOnlyTheScheduleTimer()
{
    QFETCH(bool, windowActive);
    QVERIFY(LiveObjects::instance().isInstalled());

    LoopbackSite site;
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    // The whole core, each part having done its work once: a refresh, a video, an update check.
    TestClock clock(QDateTime::currentDateTimeUtc());
    NetworkHTTPClient client;
    ProjectViewModel model(
        std::make_shared<VelmoraBackendService>(site.apiOrigin(), client),
        std::make_shared<ProjectCache>(QDir(folder.path()).filePath(QStringLiteral("projects"))),
        clock.function());
    auto refresh = startTask<void>([&] { return model.refreshProjects({}); });
    QTRY_VERIFY_WITH_TIMEOUT(refresh->finished, 20000);
    QVERIFY(!model.projects().isEmpty());

    ProjectVideoCache videos(QDir(folder.path()).filePath(QStringLiteral("videos-v1")), client);
    auto prepared = startTask<QUrl>([&] {
        return videos.prepare(site.websiteUrl(QStringLiteral("/videos/Kest_beacon.mp4")), false, {});
    });
    QTRY_VERIFY_WITH_TIMEOUT(prepared->finished, 20000);
    QCOMPARE(describe(prepared->failure), QStringLiteral("ok"));

    RecordingSleep sleep;
    AppUpdateStore store(
        std::make_shared<AppUpdateService>(client, ReleaseFeed::native().url(site.websiteOrigin()),
                                           AppRelease::websiteHost(site.websiteOrigin())),
        std::make_shared<MemoryKeyValueStore>(), clock.function(), QStringLiteral("1.0"), 1,
        QStringLiteral("14.4.1"), sleep.function(), AppRelease::websiteHost(site.websiteOrigin()));
    std::stop_source activity;
    // runAutomaticChecks keeps looping until the activity token is stopped.
    auto schedule = startTask<void>([&] { return store.runAutomaticChecks(activity.get_token()); });
    // The first pass checks at once and then sleeps a whole day.
    QTRY_COMPARE_WITH_TIMEOUT(sleep.durations->size(), 1, 20000);
    QVERIFY(store.latestRelease());
    // 86400 s is one day, 86 400 000 ms, the interval the timer check below expects.
    QCOMPARE(sleep.durations->constFirst(), std::chrono::milliseconds(86400s));
    if (!windowActive) {
        // Stopping the token plays the window going inactive; the schedule must then end by
        // itself.
        activity.request_stop();
        QTRY_VERIFY(schedule->finished);
    }
    // Three requests in all, matching one each for the refresh, the video and the update check.
    QCOMPARE(site.requestLog().size(), 3);
    // Let finished replies and other deferred deletions go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    const QList<LiveObjects::Timer> timers = LiveObjects::instance().timers();
    const QString found = describeTimers(timers);
    if (windowActive) {
        // With the window active, the day-long sleep of the schedule must be the only timer in the
        // process.
        QVERIFY2(timers.size() == 1, qPrintable(found));
        QVERIFY2(timers.constFirst().interval == 86400 * 1000, qPrintable(found));
    } else {
        QVERIFY2(timers.isEmpty(), qPrintable(found));
    }
    // In the active case the schedule is still sleeping, not finished.
    QVERIFY(!schedule->finished || !windowActive);
    // No second sleep began while the timers were inspected.
    QCOMPARE(sleep.durations->size(), 1);

    // Stopping the token cancels the pending sleep, after which no timer may remain in either
    // case.
    activity.request_stop();
    QTRY_VERIFY(schedule->finished);
    QVERIFY2(LiveObjects::instance().timers().isEmpty(),
             qPrintable(describeTimers(LiveObjects::instance().timers())));
}

// Builds a QCoreApplication with no GUI; it is created after the hooks, so it too is tracked.
QTEST_GUILESS_MAIN(IdleAndBurstsTest)
#include "tst_idle_and_bursts.moc"
