/*
 * Checks how the project view model decides between its cached list and a fetch, using fake
 * fetching and caching back ends and a test clock the test can move. Each test gets a fresh model
 * from init. A test may first put a list of a chosen age into the fake cache. It then drives
 * refreshProjects or loadCache through startTask and polls the returned Outcome with the QTRY
 * macros. The fakes can hold a cache load or a fetch, so a test can inspect the model in the
 * middle of a pass and then release it. The assertions cover the 24-hour freshness window, the
 * 60-second spacing between requests, rate-limit back-off, cache warnings, one pass shared by
 * concurrent callers, cancellation and how many signals are emitted.
 */
#include "async/Failure.h"
#include "network/TransportError.h"
#include "projects/ProjectCache.h"
#include "projects/ProjectViewModel.h"

#include "ProjectTestSupport.h"
#include "support/FakeProjectCaching.h"
#include "support/FakeProjectFetching.h"
#include "support/TestClock.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The expected texts of cacheWarning(). They are compared exactly, so any change to the model's
// wording must be copied here.
const QString kReadWarning = QStringLiteral("Saved projects couldn’t be read. Reloading from the server.");
const QString kSaveWarning =
    QStringLiteral("Projects are up to date, but couldn’t be saved for your next visit.");

// The two lists differ in length and in contents, so comparing projects() against either one shows
// whether the model is showing the cached list or the fetched list.
const QList<Project> kCachedList = {sampleProject(1), sampleProject(2)};
const QList<Project> kFetchedList = {sampleProject(3), sampleProject(4), sampleProject(5)};

} // namespace

// These registrations let QFETCH carry optional values and exception pointers through the data
// tables below.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::exception_ptr)

class TestProjectViewModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void constructionDoesNothing();
    void freshness_data();
    void freshness();
    void successfulFetchIsShownAndSaved();
    void cacheIsReadOncePerRun();
    void cacheReadFailureWarnsAndFetches_data();
    void cacheReadFailureWarnsAndFetches();
    void cancelledCacheReadIsRepeated_data();
    void cancelledCacheReadIsRepeated();
    void readAheadShowsTheSavedListAndRefreshWaitsForIt();
    void readAheadReadsOnlyWhenNothingElseDoes();
    void failedFetchKeepsTheListAndSpacesRequests_data();
    void failedFetchKeepsTheListAndSpacesRequests();
    void rateLimitBackOff_data();
    void rateLimitBackOff();
    void saveFailureKeepsTheList();
    void concurrentCallersShareOneFetch();
    void cancelledWaiterReturnsWithoutAPass();
    void cancelledFetchRestoresTheSpacing();
    void cancelledCallerDoesNothing();
    void signalsOnlyOnRealChanges();
    void destructionDuringAPassWakesEveryone();

private:
    // Builds a new model on the current fakes and clock. Tests call it after changing the fakes so
    // that the model starts with no in-memory state.
    void makeModel();
    // Puts kCachedList into the fake cache, dated ageSeconds before the test clock's current time.
    void storeCache(double ageSeconds);
    // Starts a refresh without waiting for it, so the test can inspect the model while the pass is
    // still held.
    std::shared_ptr<Outcome<void>> start(std::stop_token token = {});
    // Same as start, but calls loadCache, which only reads the cache ahead of time.
    std::shared_ptr<Outcome<void>> startReadAhead(std::stop_token token = {});
    // Runs a refresh to the end. It asserts that the refresh finished without failure and that the
    // model is no longer loading.
    void refresh(std::stop_token token = {});

    // The model gets only m_clock->function(). The tests rely on set and advance changing what the
    // model sees as the current time.
    std::unique_ptr<TestClock> m_clock;
    // The fakes are shared with the model, so the test can read their call counts and saved data
    // after each pass.
    std::shared_ptr<FakeProjectFetching> m_fetcher;
    std::shared_ptr<FakeProjectCaching> m_cache;
    std::unique_ptr<ProjectViewModel> m_model;
};

void TestProjectViewModel::init()
{
    // The fakes and the clock must exist before makeModel, because the model's constructor takes
    // them.
    m_clock = std::make_unique<TestClock>();
    m_fetcher = std::make_shared<FakeProjectFetching>();
    // By default every fetch succeeds with kFetchedList. Tests that need a failure override this.
    m_fetcher->setResult(kFetchedList);
    m_cache = std::make_shared<FakeProjectCaching>();
    makeModel();
}

void TestProjectViewModel::cleanup()
{
    // The model is destroyed before the next init replaces the fakes it holds. reset is harmless
    // if a test has already destroyed the model.
    m_model.reset();
}

void TestProjectViewModel::makeModel()
{
    m_model = std::make_unique<ProjectViewModel>(m_fetcher, m_cache, m_clock->function());
}

void TestProjectViewModel::storeCache(double ageSeconds)
{
    CachedProjects cached;
    cached.projects = kCachedList;
    // A negative age puts fetchedAt in the future. For example, an age of 60 gives now minus 60000
    // ms, and an age of -3600 gives now plus one hour.
    cached.fetchedAt = m_clock->now().addMSecs(qint64(-ageSeconds * 1000));
    m_cache->stored = cached;
}

std::shared_ptr<Outcome<void>> TestProjectViewModel::start(std::stop_token token)
{
    ProjectViewModel *model = m_model.get();
    // The lambda captures the raw model pointer and the token by value. The task therefore does
    // not read the test's members once it is started.
    return startTask<void>([model, token] { return model->refreshProjects(token); });
}

std::shared_ptr<Outcome<void>> TestProjectViewModel::startReadAhead(std::stop_token token)
{
    ProjectViewModel *model = m_model.get();
    return startTask<void>([model, token] { return model->loadCache(token); });
}

void TestProjectViewModel::refresh(std::stop_token token)
{
    auto outcome = start(token);
    // QTRY_VERIFY runs the event loop until the task reports finished or the timeout expires.
    QTRY_VERIFY(outcome->finished);
    QVERIFY(!outcome->failure);
    QVERIFY(!m_model->isLoading());
}

void TestProjectViewModel::constructionDoesNothing()
{
    // Building the model must not read the cache or fetch, and every property must start out
    // empty.
    QCOMPARE(m_cache->loadCount(), 0);
    QCOMPARE(m_fetcher->callCount(), 0);
    QCOMPARE(m_model->projects(), QList<Project>());
    QVERIFY(!m_model->isLoading());
    QVERIFY(!m_model->errorMessage());
    QVERIFY(!m_model->lastUpdated());
    QVERIFY(!m_model->cacheWarning());
    QVERIFY(!m_model->nextRequestDate());
}

void TestProjectViewModel::freshness_data()
{
    QTest::addColumn<std::optional<double>>("age"); // of the cached list, seconds; none: no cache
    QTest::addColumn<bool>("fetches");
    using Age = std::optional<double>;
    // A cached list counts as fresh only if its age is from 0 up to just under 86400 s. An age of
    // exactly 24 h, or any date in the future, causes a fetch.
    QTest::newRow("no cache") << Age() << true;
    QTest::newRow("just fetched") << Age(0) << false;
    QTest::newRow("23 h 59 min") << Age(86400 - 60) << false;
    QTest::newRow("one millisecond short of 24 h") << Age(86400 - 0.001) << false;
    QTest::newRow("exactly 24 h") << Age(86400) << true;
    QTest::newRow("30 h") << Age(30 * 3600) << true;
    QTest::newRow("one hour in the future") << Age(-3600) << true;
    QTest::newRow("one millisecond in the future") << Age(-0.001) << true;
}

void TestProjectViewModel::freshness()
{
    QFETCH(std::optional<double>, age);
    QFETCH(bool, fetches);
    // When age is empty, the fake cache stays empty. The pass still reads the cache once and then
    // fetches.
    if (age)
        storeCache(*age);
    // The clock does not move during this refresh, so the fetch's completion time and its start
    // time are both equal to start.
    const QDateTime start = m_clock->now();

    refresh();

    QCOMPARE(m_cache->loadCount(), 1);
    QCOMPARE(m_fetcher->callCount(), fetches ? 1 : 0);
    if (fetches) {
        QCOMPARE(m_model->projects(), kFetchedList);
        QCOMPARE(m_model->lastUpdated(), std::optional<QDateTime>(start));
        // Each request that is sent reserves the next allowed request time: the request's start
        // plus 60 s.
        QCOMPARE(m_model->nextRequestDate(), std::optional<QDateTime>(start.addSecs(60)));
    } else {
        QCOMPARE(m_model->projects(), kCachedList);
        QCOMPARE(m_model->lastUpdated(), std::optional<QDateTime>(m_cache->stored->fetchedAt));
        // When no request is sent, no spacing is set, so nextRequestDate stays empty.
        QVERIFY(!m_model->nextRequestDate());
    }
    QVERIFY(!m_model->errorMessage());
    QVERIFY(!m_model->cacheWarning());
}

void TestProjectViewModel::successfulFetchIsShownAndSaved()
{
    // 30 h is older than the freshness window, so the pass shows the cached list first and then
    // fetches.
    storeCache(30 * 3600);
    m_fetcher->setHeld(true);
    const QDateTime requestStart = m_clock->now();
    auto outcome = start();
    // A waitingCount of 1 means the request is in flight and held by the fake.
    QTRY_COMPARE(m_fetcher->waitingCount(), 1);
    // The cached list is shown while the request runs.
    QVERIFY(m_model->isLoading());
    QCOMPARE(m_model->projects(), kCachedList);

    // Moving the clock 2.5 s before the release separates the two times: lastUpdated gets the
    // completion time, while the 60 s spacing counts from the request's start.
    m_clock->advance(2.5);
    m_fetcher->release();
    QTRY_VERIFY(outcome->finished);

    const QDateTime completion = requestStart.addMSecs(2500);
    QCOMPARE(m_model->projects(), kFetchedList);
    QCOMPARE(m_model->lastUpdated(), std::optional<QDateTime>(completion)); // the completion time
    QCOMPARE(m_model->nextRequestDate(), std::optional<QDateTime>(requestStart.addSecs(60)));
    QCOMPARE(m_cache->saved.size(), 1);
    // Each save writes schema version 1 together with the fetched list and its completion time.
    QCOMPARE(m_cache->saved.first().schemaVersion, 1);
    QCOMPARE(m_cache->saved.first().projects, kFetchedList);
    QCOMPARE(m_cache->saved.first().fetchedAt, completion);
    QVERIFY(!m_model->isLoading());
    QVERIFY(!m_model->cacheWarning());
}

void TestProjectViewModel::cacheIsReadOncePerRun()
{
    // At 60 s and then 3660 s old, the list is fresh. After another 86400 s it is stale.
    storeCache(60);
    refresh();
    m_clock->advance(3600);
    refresh();
    QCOMPARE(m_cache->loadCount(), 1);
    QCOMPARE(m_fetcher->callCount(), 0);

    // Once stale, the in-memory list decides: the next call fetches without reading the cache again.
    m_clock->advance(86400);
    refresh();
    QCOMPARE(m_cache->loadCount(), 1);
    QCOMPARE(m_fetcher->callCount(), 1);
}

void TestProjectViewModel::cacheReadFailureWarnsAndFetches_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    // Each kind of read failure (decoding, file system, unsupported schema version) should produce
    // the same warning followed by a fetch.
    QTest::newRow("decoding") << std::make_exception_ptr(DecodingError("truncated"));
    QTest::newRow("file system") << std::make_exception_ptr(FileSystemError("/x", "Permission denied"));
    QTest::newRow("unsupported version") << std::make_exception_ptr(ProjectCache::CacheError(2));
}

void TestProjectViewModel::cacheReadFailureWarnsAndFetches()
{
    QFETCH(std::exception_ptr, failure);
    // The fake cache's load throws this failure.
    m_cache->loadFailure = failure;
    m_fetcher->setHeld(true);
    auto outcome = start();
    QTRY_COMPARE(m_fetcher->waitingCount(), 1);
    // The read warning is visible while the fetch is still held. The list and its date stay empty
    // because nothing was read.
    QCOMPARE(m_model->cacheWarning(), std::optional<QString>(kReadWarning));
    QCOMPARE(m_model->projects(), QList<Project>());
    QVERIFY(!m_model->lastUpdated());
    // A read that failed still counts as done, so later passes do not read the cache again.
    QVERIFY(m_model->didLoadCache());

    m_fetcher->release();
    QTRY_VERIFY(outcome->finished);
    QCOMPARE(m_model->projects(), kFetchedList);
    // The warning is cleared only because the save after this fetch succeeded.
    QVERIFY(!m_model->cacheWarning()); // cleared by the successful save
    QCOMPARE(m_cache->saved.size(), 1);

    // A failed read is not repeated.
    refresh();
    QCOMPARE(m_cache->loadCount(), 1);
}

void TestProjectViewModel::cancelledCacheReadIsRepeated_data()
{
    QTest::addColumn<bool>("readAhead");
    QTest::newRow("refresh") << false;
    QTest::newRow("read ahead") << true;
}

void TestProjectViewModel::cancelledCacheReadIsRepeated()
{
    QFETCH(bool, readAhead);
    storeCache(60);
    // The load is held, so the pass stays inside the cache read until the stop request arrives.
    m_cache->setLoadHeld(true);
    std::stop_source source;
    auto outcome = readAhead ? startReadAhead(source.get_token()) : start(source.get_token());
    QTRY_VERIFY(m_model->isLoading());
    source.request_stop();
    QTRY_VERIFY(outcome->finished);

    QVERIFY(!m_model->isLoading());
    // A read that was cancelled does not count as done and leaves no warning, so the next pass
    // reads the cache again. That is why loadCount reaches 2 below.
    QVERIFY(!m_model->didLoadCache());
    QVERIFY(!m_model->cacheWarning());
    QCOMPARE(m_model->projects(), QList<Project>());
    QCOMPARE(m_fetcher->callCount(), 0);

    // The held-load setting is switched off, so the second read returns at once with the fresh
    // cached list and no fetch is needed.
    m_cache->setLoadHeld(false);
    refresh();
    QCOMPARE(m_cache->loadCount(), 2);
    QCOMPARE(m_model->projects(), kCachedList);
    QCOMPARE(m_fetcher->callCount(), 0);
}

void TestProjectViewModel::readAheadShowsTheSavedListAndRefreshWaitsForIt()
{
    storeCache(2 * 86400); // stale: the refresh after the read goes on to fetch
    m_cache->setLoadHeld(true);
    m_fetcher->setHeld(true);
    auto read = startReadAhead();
    QTRY_VERIFY(m_model->isLoading());
    auto refreshing = start();
    // The refresh finds the read ahead still in progress and queues as a waiter instead of
    // starting its own read.
    QTRY_COMPARE(m_model->refreshWaiterCount(), 1);

    // The hold is switched off before the release, so the released load returns and any later load
    // is not held.
    m_cache->setLoadHeld(false);
    m_cache->releaseLoads();
    QTRY_VERIFY(read->finished);
    QVERIFY(!read->failure);
    QCOMPARE(m_model->projects(), kCachedList);
    QVERIFY(m_model->didLoadCache());
    QVERIFY(m_model->lastUpdated());

    // The waiting refresh applies the policy itself, without reading the cache a second time.
    QTRY_COMPARE(m_fetcher->waitingCount(), 1);
    m_fetcher->release();
    QTRY_VERIFY(refreshing->finished);
    QCOMPARE(m_model->projects(), kFetchedList);
    QCOMPARE(m_cache->loadCount(), 1);
    QCOMPARE(m_fetcher->callCount(), 1);
    QVERIFY(!m_model->isLoading());
}

void TestProjectViewModel::readAheadReadsOnlyWhenNothingElseDoes()
{
    storeCache(60);

    // While a refresh pass reads the cache, a read ahead leaves it to that pass.
    m_cache->setLoadHeld(true);
    auto refreshing = start();
    // Once the count reaches 1, the refresh pass is known to be inside its cache read before the
    // read ahead starts.
    QTRY_COMPARE(m_cache->loadCount(), 1);
    auto during = startReadAhead();
    // The read ahead finishes while the refresh's read is still held. It does not wait for that
    // read and does not start a second one.
    QTRY_VERIFY(during->finished);
    m_cache->setLoadHeld(false);
    m_cache->releaseLoads();
    QTRY_VERIFY(refreshing->finished);
    QCOMPARE(m_model->projects(), kCachedList);

    // Once read, the cache is never read ahead again.
    auto after = startReadAhead();
    QTRY_VERIFY(after->finished);
    QCOMPARE(m_cache->loadCount(), 1);
    QCOMPARE(m_fetcher->callCount(), 0);
}

void TestProjectViewModel::failedFetchKeepsTheListAndSpacesRequests_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<QString>("message");
    QTest::newRow("server status 500")
        << std::make_exception_ptr(ProjectServiceError::unexpectedStatus(500))
        << "Projects couldn’t be loaded (server status 500). Please try again later.";
    QTest::newRow("invalid response") << std::make_exception_ptr(ProjectServiceError::invalidResponse())
                                      << "The server returned an invalid response. Projects will be checked "
                                         "again when you return to the app.";
    QTest::newRow("transport") << std::make_exception_ptr(TransportError(
                                      QNetworkReply::HostNotFoundError, "Host api.velmora.example not found"))
                               << "Host api.velmora.example not found";
    QTest::newRow("decoding") << std::make_exception_ptr(DecodingError("project 0: key \"id\" is missing"))
                              << DecodingError("").message();
}

void TestProjectViewModel::failedFetchKeepsTheListAndSpacesRequests()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(QString, message);
    // The cached list is stale, so the pass fetches. On failure it keeps showing the cached list
    // with its original date.
    storeCache(30 * 3600);
    const QDateTime t = m_clock->now();
    const std::optional<QDateTime> cachedDate = m_cache->stored->fetchedAt;
    m_fetcher->setFailure(failure);
    refresh();
    QCOMPARE(m_fetcher->callCount(), 1);
    QCOMPARE(m_model->errorMessage(), std::optional<QString>(message));
    QCOMPARE(m_model->projects(), kCachedList);
    QCOMPARE(m_model->lastUpdated(), cachedDate);
    // The spacing counts from the failed request's start time, t. A failure does not lift it.
    QCOMPARE(m_model->nextRequestDate(), std::optional<QDateTime>(t.addSecs(60)));
    QVERIFY(m_cache->saved.isEmpty());

    // At t + 59 s the spacing still blocks a request. The pass sends nothing and the old message
    // stays.
    m_clock->set(t.addSecs(59));
    refresh();
    QCOMPARE(m_fetcher->callCount(), 1);
    QCOMPARE(m_model->errorMessage(), std::optional<QString>(message));

    // At T + 60 s the next request starts and clears the message as it starts.
    m_clock->set(t.addSecs(60));
    m_fetcher->setHeld(true);
    auto outcome = start();
    QTRY_COMPARE(m_fetcher->waitingCount(), 1);
    QCOMPARE(m_fetcher->callCount(), 2);
    QVERIFY(!m_model->errorMessage());
    // The new attempt starts at t + 60 s, so it reserves t + 120 s as the next allowed time.
    QCOMPARE(m_model->nextRequestDate(), std::optional<QDateTime>(t.addSecs(120)));
    m_fetcher->release();
    QTRY_VERIFY(outcome->finished);
    // The fake still fails, so the same message comes back after the attempt ends.
    QCOMPARE(m_model->errorMessage(), std::optional<QString>(message));
}

void TestProjectViewModel::rateLimitBackOff_data()
{
    // The allowed time is the server's retry date, raised to at least the 60 s spacing and limited
    // to at most 86400 s. For example, 10 s becomes 60 s and ten years becomes 86400 s.
    QTest::addColumn<std::optional<int>>("retryAfter"); // seconds after T; none: no date
    QTest::addColumn<int>("allowedAfter");              // seconds after T
    QTest::newRow("retry date 600 s") << std::optional<int>(600) << 600;
    QTest::newRow("no retry date") << std::optional<int>() << 60;
    QTest::newRow("retry date before the spacing") << std::optional<int>(10) << 60;
    QTest::newRow("retry date in the past") << std::optional<int>(-3600) << 60;
    // The server's wait counts for at most the freshness window.
    QTest::newRow("retry date exactly 24 h") << std::optional<int>(86400) << 86400;
    QTest::newRow("retry date ten years ahead: 24 h") << std::optional<int>(10 * 365 * 86400) << 86400;
}

void TestProjectViewModel::rateLimitBackOff()
{
    QFETCH(std::optional<int>, retryAfter);
    QFETCH(int, allowedAfter);
    const QDateTime t = m_clock->now();
    std::optional<QDateTime> retryDate;
    if (retryAfter)
        retryDate = t.addSecs(*retryAfter);
    // The cache is empty, so the first refresh fetches at once and gets the 429 failure.
    m_fetcher->setFailure(ProjectServiceError::rateLimited(retryDate));
    refresh();
    QCOMPARE(m_fetcher->callCount(), 1);
    // The message does not depend on whether a retry date was given.
    QCOMPARE(m_model->errorMessage(), std::optional<QString>(ProjectServiceError::rateLimited({}).message()));
    QCOMPARE(m_model->nextRequestDate(), std::optional<QDateTime>(t.addSecs(allowedAfter)));

    // One millisecond before the allowed time, the refresh must not send a request.
    m_clock->set(t.addMSecs(allowedAfter * 1000 - 1));
    refresh();
    QCOMPARE(m_fetcher->callCount(), 1);

    // The fake is switched back to success so that the request at the allowed time completes.
    m_fetcher->setResult(kFetchedList);
    m_clock->set(t.addSecs(allowedAfter));
    refresh();
    QCOMPARE(m_fetcher->callCount(), 2);
    QCOMPARE(m_model->projects(), kFetchedList);
    QVERIFY(!m_model->errorMessage());
}

void TestProjectViewModel::saveFailureKeepsTheList()
{
    m_cache->saveFailure = std::make_exception_ptr(FileSystemError("/x", "No space left on device"));
    refresh();
    QCOMPARE(m_model->projects(), kFetchedList);
    // The save failure does not undo the fetch: the list and its completion date are shown, and
    // only the warning is added.
    QCOMPARE(m_model->lastUpdated(), std::optional<QDateTime>(m_clock->now()));
    QCOMPARE(m_model->cacheWarning(), std::optional<QString>(kSaveWarning));
    QVERIFY(!m_model->errorMessage());

    // The next successful save clears the warning.
    m_cache->saveFailure = nullptr;
    // Moving the clock 24 h makes the list stale, so the next refresh fetches and saves again.
    m_clock->advance(86400);
    refresh();
    QCOMPARE(m_fetcher->callCount(), 2);
    QVERIFY(!m_model->cacheWarning());
}

void TestProjectViewModel::concurrentCallersShareOneFetch()
{
    m_fetcher->setHeld(true);
    auto first = start();
    QTRY_COMPARE(m_fetcher->waitingCount(), 1);
    // Both later calls find a pass already running and become waiters, which gives a waiter count
    // of 2.
    auto second = start();
    auto third = start();
    QTRY_COMPARE(m_model->refreshWaiterCount(), 2);
    QVERIFY(!first->finished && !second->finished && !third->finished);

    m_fetcher->release();
    QTRY_VERIFY(first->finished && second->finished && third->finished);
    QCOMPARE(m_fetcher->callCount(), 1);
    // All three callers finish after one cache read and one fetch.
    QCOMPARE(m_cache->loadCount(), 1);
    QCOMPARE(m_model->refreshWaiterCount(), 0);
    QVERIFY(!m_model->isLoading());
    QCOMPARE(m_model->projects(), kFetchedList);
}

void TestProjectViewModel::cancelledWaiterReturnsWithoutAPass()
{
    m_fetcher->setHeld(true);
    auto running = start();
    QTRY_COMPARE(m_fetcher->waitingCount(), 1);
    std::stop_source source;
    auto waiter = start(source.get_token());
    QTRY_COMPARE(m_model->refreshWaiterCount(), 1);

    // Only the waiter's token is stopped. It leaves the queue, while the running pass and its held
    // fetch continue.
    source.request_stop();
    QTRY_VERIFY(waiter->finished);
    QCOMPARE(m_model->refreshWaiterCount(), 0);
    QVERIFY(!running->finished);
    QVERIFY(m_model->isLoading());

    m_fetcher->release();
    QTRY_VERIFY(running->finished);
    QCOMPARE(m_fetcher->callCount(), 1);
}

void TestProjectViewModel::cancelledFetchRestoresTheSpacing()
{
    storeCache(30 * 3600);
    const QDateTime t = m_clock->now();
    // The 503 failure at time t sets the next allowed time to t + 60 s.
    m_fetcher->setFailure(ProjectServiceError::unexpectedStatus(503));
    refresh();
    QCOMPARE(m_model->nextRequestDate(), std::optional<QDateTime>(t.addSecs(60)));
    QVERIFY(m_model->errorMessage());

    // t + 90 s is past the spacing, so the new attempt may start. It moves the next allowed time
    // to t + 150 s.
    m_clock->set(t.addSecs(90));
    m_fetcher->setResult(kFetchedList);
    m_fetcher->setHeld(true);
    std::stop_source source;
    auto outcome = start(source.get_token());
    QTRY_COMPARE(m_fetcher->waitingCount(), 1);
    QCOMPARE(m_model->nextRequestDate(), std::optional<QDateTime>(t.addSecs(150)));
    QVERIFY(!m_model->errorMessage());

    source.request_stop();
    QTRY_VERIFY(outcome->finished);
    QVERIFY(!m_model->errorMessage());
    // A cancelled fetch puts back the spacing and message state from before the attempt, except
    // that the message stays cleared.
    QCOMPARE(m_model->nextRequestDate(), std::optional<QDateTime>(t.addSecs(60))); // as before the attempt
    QCOMPARE(m_model->projects(), kCachedList);
    QVERIFY(!m_model->isLoading());
    QVERIFY(m_cache->saved.isEmpty());

    // The aborted attempt does not count: a new call may fetch at once.
    m_fetcher->setHeld(false);
    refresh();
    // The third call is made because the restored time, t + 60 s, has already passed at t + 90 s.
    QCOMPARE(m_fetcher->callCount(), 3);
    QCOMPARE(m_model->projects(), kFetchedList);
}

void TestProjectViewModel::cancelledCallerDoesNothing()
{
    QSignalSpy loading(m_model.get(), &ProjectViewModel::isLoadingChanged);
    std::stop_source source;
    // The token is stopped before the call, so the model must not even switch isLoading, read the
    // cache or fetch.
    source.request_stop();
    refresh(source.get_token());
    QCOMPARE(loading.count(), 0);
    QCOMPARE(m_cache->loadCount(), 0);
    QCOMPARE(m_fetcher->callCount(), 0);

    // A first fetch cancelled: no message, and no spacing left behind.
    std::stop_source second;
    m_fetcher->setHeld(true);
    auto outcome = start(second.get_token());
    QTRY_COMPARE(m_fetcher->waitingCount(), 1);
    second.request_stop();
    QTRY_VERIFY(outcome->finished);
    // A cancelled first fetch leaves no spacing, no message and no date, as if it had never
    // started.
    QVERIFY(!m_model->nextRequestDate());
    QVERIFY(!m_model->errorMessage());
    QVERIFY(!m_model->lastUpdated());
}

void TestProjectViewModel::signalsOnlyOnRealChanges()
{
    storeCache(30 * 3600);
    // The server returns the list that the cache already provided, so only the date changes.
    m_fetcher->setResult(kCachedList); // the server answers with the list already shown
    QSignalSpy projects(m_model.get(), &ProjectViewModel::projectsChanged);
    QSignalSpy loading(m_model.get(), &ProjectViewModel::isLoadingChanged);
    QSignalSpy error(m_model.get(), &ProjectViewModel::errorMessageChanged);
    QSignalSpy updated(m_model.get(), &ProjectViewModel::lastUpdatedChanged);
    QSignalSpy warning(m_model.get(), &ProjectViewModel::cacheWarningChanged);

    refresh();
    QCOMPARE(projects.count(), 1); // from the cache; the same list fetched again changes nothing
    // Each pass switches isLoading twice: on at the start and off at the end.
    QCOMPARE(loading.count(), 2);
    QCOMPARE(error.count(), 0);
    QCOMPARE(updated.count(), 2); // the cache's date, then the fetch's
    QCOMPARE(warning.count(), 0);

    // The list is fresh now, so this pass only switches isLoading.
    refresh(); // fresh now: nothing but the pass itself
    QCOMPARE(projects.count(), 1);
    QCOMPARE(loading.count(), 4);
    QCOMPARE(updated.count(), 2);

    m_clock->advance(86400);
    m_fetcher->setFailure(ProjectServiceError::unexpectedStatus(500));
    refresh();
    QCOMPARE(error.count(), 1);
    // +60 s passes the spacing after the failed request, so this pass fetches and fails again.
    m_clock->advance(60);
    refresh(); // cleared at the start, then the same message again
    // Three signals in total: the first failure sets the message, the new attempt clears it, and
    // the new failure sets it again.
    QCOMPARE(error.count(), 3);
    QCOMPARE(projects.count(), 1);
}

void TestProjectViewModel::destructionDuringAPassWakesEveryone()
{
    m_fetcher->setHeld(true);
    auto running = start();
    QTRY_COMPARE(m_fetcher->waitingCount(), 1);
    auto waiting = start();
    QTRY_COMPARE(m_model->refreshWaiterCount(), 1);

    // The model is destroyed while one pass is held and another caller waits. The waiter must wake
    // at once without a failure.
    m_model.reset();
    QTRY_VERIFY(waiting->finished);
    m_fetcher->release();
    QTRY_VERIFY(running->finished);
    QVERIFY(!running->failure);
    QVERIFY(!waiting->failure);
    // The held fetch completes after the model is gone, and nothing is saved for it.
    QVERIFY(m_cache->saved.isEmpty()); // nothing is done on behalf of a model that is gone
}

QTEST_GUILESS_MAIN(TestProjectViewModel)
#include "tst_project_view_model.moc"
