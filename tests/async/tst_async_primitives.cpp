/*
 * Qt Test cases for the coroutine primitives: sleeps that a stop token can cut short, a one-shot
 * signal many coroutines can await, an executor that runs jobs one after another on a worker
 * thread, a task bound to a key, and the rule that sorts failures into cancellations and real
 * errors. Each test starts a coroutine without awaiting it and lets it write into a shared Outcome
 * or into caller-owned variables. It then polls with the QTRY_ macros, which spin the event loop
 * until the condition holds or time runs out. Some checks read state straight after request_stop()
 * to show that wake-ups come only through the event loop.
 */
#include "async/BoundTask.h"
#include "async/Failure.h"
#include "async/OneShotSignal.h"
#include "async/SerialExecutor.h"
#include "async/Sleep.h"
#include "network/TransportError.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <filesystem>
#include <memory>

using namespace std::chrono_literals;

// Registers std::exception_ptr with Qt's meta-type system so the classifier test can use it as a
// QTest data column.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// Records how a coroutine ended, so a test can wait for it without blocking the event loop.
struct Outcome {
    // Set last, after the sleep or wait returns or throws CancellationError, so it is true on both
    // kinds of ending.
    bool finished = false;
    // True only when the sleep threw CancellationError, or when the token was stopped at the
    // moment the wait returned.
    bool cancelled = false;
};

// The outcome is a shared_ptr so it stays alive as long as the suspended coroutine frame, however
// long the test's own copy lives. Only CancellationError is caught, so any other exception leaves
// finished false.
QCoro::Task<void> sleepAndRecord(std::chrono::milliseconds duration, std::stop_token token,
                                 std::shared_ptr<Outcome> outcome, bool countingSuspend = false)
{
    try {
        if (countingSuspend)
            co_await async::sleepCountingSuspendFor(duration, token);
        else
            co_await async::sleepFor(duration, token);
    } catch (const CancellationError &) {
        outcome->cancelled = true;
    }
    outcome->finished = true;
}

QCoro::Task<void> waitAndRecord(async::OneShotSignal signal, std::stop_token token,
                                std::shared_ptr<Outcome> outcome)
{
    co_await signal.wait(token);
    // The wait has no catch around it and returns normally on stop, so cancellation is read back
    // from the token.
    outcome->cancelled = token.stop_requested();
    outcome->finished = true;
}

// The timers of this process that run on the clock counting suspended time (CLOCK_BOOTTIME, clock id 7)
// and have more than `atLeast` seconds left, read from the kernel's description of each timer descriptor.
int bootClockTimers(qint64 atLeast)
{
    int found = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    // Descriptor links to anonymous inodes point at nothing on disk, so QDir::System is included
    // to list those entries too.
    for (const QString &name : descriptors.entryList(QDir::Files | QDir::System)) {
        std::error_code error;
        // The error_code overload makes a descriptor that vanished between listing and reading a
        // skipped entry instead of an exception.
        const auto target = std::filesystem::read_symlink(descriptors.filePath(name).toStdString(), error);
        if (error || target.string() != "anon_inode:[timerfd]")
            continue;
        // The fdinfo text holds the timer's clock id and, on the it_value line, the seconds and
        // nanoseconds left before it fires.
        QFile info(QStringLiteral("/proc/self/fdinfo/") + name);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(info.readAll());
        const QRegularExpression clock(QStringLiteral("clockid:\\s*(\\d+)"));
        // Captures only the whole seconds of the remaining time, the first number inside the
        // parentheses.
        const QRegularExpression value(QStringLiteral("it_value:\\s*\\((\\d+),"));
        const auto clockMatch = clock.match(text);
        const auto valueMatch = value.match(text);
        if (clockMatch.hasMatch() && clockMatch.captured(1) == QLatin1String("7") && valueMatch.hasMatch() &&
            valueMatch.captured(1).toLongLong() > atLeast)
            ++found;
    }
    return found;
}

// Counts live instances, to show that a cancelled wait frees what it captured.
struct Tracked {
    // One counter shared by every instance; inline static, so it needs no separate definition.
    static inline int alive = 0;
    Tracked() { ++alive; }
    // Copies count as well, so alive equals constructions minus destructions however the object is
    // passed around.
    Tracked(const Tracked &) { ++alive; }
    ~Tracked() { --alive; }
};

} // namespace

// Qt Test runs each private slot as a test; a slot named X_data supplies the rows that X reads
// with QFETCH.
class TestAsyncPrimitives : public QObject {
    Q_OBJECT
private slots:
    void sleepFinishesAfterItsDuration_data();
    void sleepFinishesAfterItsDuration();
    void sleepWakesOnStop_data();
    void sleepWakesOnStop();
    void sleepCountsSuspendedTimeOnlyWhereAsked_data();
    void sleepCountsSuspendedTimeOnlyWhereAsked();
    void oneShotSignalWakesEveryWaiter();
    void oneShotSignalWaiterWakesOnStopAndLeavesNothing();
    void oneShotSignalFiredBeforeWaitReturnsAtOnce();
    void serialExecutorKeepsOrderOnOneWorkerThread();
    void serialExecutorPassesFailuresOn();
    void serialExecutorCallerWakesOnStopAndLaterJobsStillRun();
    void serialExecutorSkipsJobStoppedBeforeItStarts();
    void boundTaskRestartsOnlyOnKeyChange();
    void boundTaskStopsOnDestruction();
    void cancellationClassifier_data();
    void cancellationClassifier();
};

void TestAsyncPrimitives::sleepFinishesAfterItsDuration_data()
{
    QTest::addColumn<bool>("countingSuspend");
    QTest::newRow("monotonic clock") << false;
    QTest::newRow("clock counting suspended time") << true;
}

void TestAsyncPrimitives::sleepFinishesAfterItsDuration()
{
    QFETCH(bool, countingSuspend);
    auto outcome = std::make_shared<Outcome>();
    std::stop_source source;
    QElapsedTimer timer;
    timer.start();
    // The coroutine runs up to its first suspension and returns here; the rest is driven by the
    // event loop.
    sleepAndRecord(30ms, source.get_token(), outcome, countingSuspend);
    // Proves the sleep really suspended instead of finishing inside the call.
    QVERIFY(!outcome->finished);
    QTRY_VERIFY(outcome->finished);
    QVERIFY(!outcome->cancelled);
    // The 30 ms sleep must not end early; one millisecond of slack is allowed.
    QVERIFY(timer.elapsed() >= 29);
}

void TestAsyncPrimitives::sleepWakesOnStop_data()
{
    QTest::addColumn<bool>("stopFromOtherThread");
    QTest::addColumn<bool>("countingSuspend");
    QTest::newRow("stop on the main thread") << false << false;
    QTest::newRow("stop from another thread") << true << false;
    QTest::newRow("counting suspended time, stop on the main thread") << false << true;
    QTest::newRow("counting suspended time, stop from another thread") << true << true;
}

void TestAsyncPrimitives::sleepWakesOnStop()
{
    QFETCH(bool, stopFromOtherThread);
    QFETCH(bool, countingSuspend);
    auto outcome = std::make_shared<Outcome>();
    std::stop_source source;
    // A day-long sleep cannot end on its own during the test, so finishing can only come from the
    // stop.
    sleepAndRecord(std::chrono::hours(24), source.get_token(), outcome, countingSuspend);
    // One pass of the event loop lets the sleep reach its suspended state before the stop is
    // requested.
    QCoreApplication::processEvents();
    QVERIFY(!outcome->finished);
    if (stopFromOtherThread) {
        // request_stop() runs the token's stop callbacks on the calling thread, so this row checks
        // that a callback on another thread still hands the wake-up to the main loop.
        std::unique_ptr<QThread> thread(QThread::create([&] { source.request_stop(); }));
        thread->start();
        // Joining ensures the stop has been requested before the next check runs.
        thread->wait();
    } else {
        source.request_stop();
    }
    // The wake-up is delivered through the event loop, never inside request_stop().
    QVERIFY(!outcome->finished);
    QTRY_VERIFY(outcome->finished);
    QVERIFY(outcome->cancelled);

    // A sleep on a token that is already stopped fails at once.
    auto second = std::make_shared<Outcome>();
    sleepAndRecord(1ms, source.get_token(), second, countingSuspend);
    // No QTRY here: the coroutine must already have finished when the call returned.
    QVERIFY(second->finished);
    QVERIFY(second->cancelled);
}

// A day's wait of the suspend-counting sleep is a kernel timer on CLOCK_BOOTTIME (which keeps counting
// while the computer is suspended, where the monotonic clock of QTimer stops), and the timer is gone once
// the wait ends; the plain sleep arms none.
void TestAsyncPrimitives::sleepCountsSuspendedTimeOnlyWhereAsked_data()
{
    QTest::addColumn<bool>("countingSuspend");
    QTest::newRow("sleepFor") << false;
    QTest::newRow("sleepCountingSuspendFor") << true;
}

void TestAsyncPrimitives::sleepCountsSuspendedTimeOnlyWhereAsked()
{
#ifndef Q_OS_LINUX
    QSKIP("The kernel's timer descriptions are read from /proc on Linux.");
#else
    QFETCH(bool, countingSuspend);
    // A minute under a day is 86340 seconds; a freshly armed 24-hour timer shows about 86400
    // seconds left and passes, while shorter timers elsewhere in the process do not.
    const qint64 almostADay = 24 * 3600 - 60;
    // Baseline: no such timer exists beforehand, so any found later belongs to this sleep.
    QCOMPARE(bootClockTimers(almostADay), 0);
    auto outcome = std::make_shared<Outcome>();
    std::stop_source source;
    sleepAndRecord(std::chrono::hours(24), source.get_token(), outcome, countingSuspend);
    // One pass of the event loop lets the sleep arm its timer.
    QCoreApplication::processEvents();
    QVERIFY(!outcome->finished);
    QCOMPARE(bootClockTimers(almostADay), countingSuspend ? 1 : 0);

    source.request_stop();
    QTRY_VERIFY(outcome->finished);
    QVERIFY(outcome->cancelled);
    // A threshold of 0 counts every still-armed timer on that clock, showing the cancelled sleep
    // left none behind.
    QCOMPARE(bootClockTimers(0), 0);
#endif
}

void TestAsyncPrimitives::oneShotSignalWakesEveryWaiter()
{
    async::OneShotSignal signal;
    std::stop_source source;
    auto first = std::make_shared<Outcome>();
    auto second = std::make_shared<Outcome>();
    waitAndRecord(signal, source.get_token(), first);
    waitAndRecord(signal, source.get_token(), second);
    // Both copies of the signal count toward the same waiter list, so copies share their state.
    QCOMPARE(signal.waiterCount(), 2);
    signal.fire();
    signal.fire(); // a second fire changes nothing
    QTRY_VERIFY(first->finished && second->finished);
    QVERIFY(!first->cancelled && !second->cancelled);
    // Firing empties the waiter list.
    QCOMPARE(signal.waiterCount(), 0);
}

void TestAsyncPrimitives::oneShotSignalWaiterWakesOnStopAndLeavesNothing()
{
    auto outcome = std::make_shared<Outcome>();
    {
        async::OneShotSignal signal;
        std::stop_source source;
        waitAndRecord(signal, source.get_token(), outcome);
        QCOMPARE(signal.waiterCount(), 1);
        source.request_stop();
        QTRY_VERIFY(outcome->finished);
        QVERIFY(outcome->cancelled);
        // The stopped waiter removed itself rather than staying queued for a fire that never
        // comes.
        QCOMPARE(signal.waiterCount(), 0);
        // A stop affects only the waiter, not the signal.
        QVERIFY(!signal.isFired());
    }
    QCOMPARE(outcome.use_count(), 1); // the finished coroutine released what it held
}

void TestAsyncPrimitives::oneShotSignalFiredBeforeWaitReturnsAtOnce()
{
    async::OneShotSignal signal;
    signal.fire();
    auto outcome = std::make_shared<Outcome>();
    // A default stop_token has no stop state and can never be stopped.
    waitAndRecord(signal, std::stop_token(), outcome);
    // Checked at once: on a signal that has already fired, wait() completes without suspending.
    QVERIFY(outcome->finished);
}

void TestAsyncPrimitives::serialExecutorKeepsOrderOnOneWorkerThread()
{
    async::SerialExecutor executor(QStringLiteral("test"));
    std::stop_source source;
    QList<int> started;
    QList<int> results;
    QSet<QThread *> threads;
    // The jobs run off the main thread, so the list and set they write are guarded by this mutex.
    std::mutex mutex;
    for (int i = 0; i < 20; ++i) {
        // A coroutine lambda without captures takes everything as parameters, which live in its
        // frame; captures would sit in a lambda object destroyed at the end of this statement
        // while the coroutine is still suspended.
        [](async::SerialExecutor &executor, int i, std::stop_token token, QList<int> &started, QList<int> &results,
           QSet<QThread *> &threads, std::mutex &mutex) -> QCoro::Task<void> {
            // Returns i * 10 so each result can be matched to its job, e.g. job 3 yields 30.
            auto job = [&, i] {
                std::lock_guard lock(mutex);
                started.append(i);
                threads.insert(QThread::currentThread());
                return i * 10;
            };
            const int value = co_await executor.run(job, token);
            results.append(value);
        }(executor, i, source.get_token(), started, results, threads, mutex);
    }
    QTRY_COMPARE(results.size(), 20);
    QList<int> expectedStarted;
    QList<int> expectedResults;
    for (int i = 0; i < 20; ++i) {
        expectedStarted.append(i);
        expectedResults.append(i * 10);
    }
    QCOMPARE(started, expectedStarted);
    // Results in submission order show that the callers were resumed in order as well.
    QCOMPARE(results, expectedResults);
    // All 20 jobs ran on a single thread.
    QCOMPARE(threads.size(), 1);
    // That thread is not the test's own thread.
    QVERIFY(!threads.contains(QThread::currentThread()));
}

void TestAsyncPrimitives::serialExecutorPassesFailuresOn()
{
    async::SerialExecutor executor(QStringLiteral("test"));
    bool caught = false;
    QString message;
    [](async::SerialExecutor &executor, bool &caught, QString &message) -> QCoro::Task<void> {
        try {
            // Thrown on the worker thread; it must reach the awaiting coroutine with its type
            // intact for the typed catch to match.
            auto job = []() -> void { throw FileSystemError(QStringLiteral("/x"), QStringLiteral("disk full")); };
            const std::stop_token token;
            co_await executor.run(job, token);
        } catch (const FileSystemError &error) {
            message = error.message();
        }
        // Set whether or not the catch ran, so a missing exception shows up as an empty message
        // rather than as a hang.
        caught = true;
    }(executor, caught, message);
    QTRY_VERIFY(caught);
    QCOMPARE(message, QStringLiteral("disk full"));
}

void TestAsyncPrimitives::serialExecutorCallerWakesOnStopAndLaterJobsStillRun()
{
    async::SerialExecutor executor(QStringLiteral("test"));
    // Atomics, because the slow job touches these on the worker thread while the test reads them
    // on the main thread.
    std::atomic_bool release = false;
    std::atomic_bool slowStarted = false;
    std::atomic_bool slowFinished = false;
    auto outcome = std::make_shared<Outcome>();
    std::stop_source source;
    [](async::SerialExecutor &executor, std::stop_token token, std::atomic_bool &release, std::atomic_bool &slowStarted,
       std::atomic_bool &slowFinished, std::shared_ptr<Outcome> outcome) -> QCoro::Task<void> {
        try {
            auto job = [&] {
                slowStarted = true;
                // Spins in 1 ms steps until the test releases it, keeping the single worker busy.
                while (!release)
                    QThread::msleep(1);
                slowFinished = true;
            };
            co_await executor.run(job, token);
        } catch (const CancellationError &) {
            outcome->cancelled = true;
        }
        outcome->finished = true;
    }(executor, source.get_token(), release, slowStarted, slowFinished, outcome);

    // The stop comes only once the job is running, so this tests waking a caller whose job cannot
    // be interrupted.
    QTRY_VERIFY(slowStarted);
    source.request_stop();
    QTRY_VERIFY(outcome->finished); // woke while the job was still running
    QVERIFY(outcome->cancelled);
    // The job is still spinning: its caller was let go without waiting for the worker.
    QVERIFY(!slowFinished);
    // Lets the abandoned job finish; the executor must still serve later jobs.
    release = true;

    int next = 0;
    [](async::SerialExecutor &executor, int &next) -> QCoro::Task<void> {
        auto job = [] { return 7; };
        const std::stop_token token;
        next = co_await executor.run(job, token);
    }(executor, next);
    // Jobs run one at a time, so 7 arrives only after the slow job has ended.
    QTRY_COMPARE(next, 7);
    QVERIFY(slowFinished);
}

void TestAsyncPrimitives::serialExecutorSkipsJobStoppedBeforeItStarts()
{
    async::SerialExecutor executor(QStringLiteral("test"));
    std::atomic_bool release = false;
    std::atomic_bool secondRan = false;
    std::stop_source first;
    std::stop_source second;
    bool firstDone = false;
    bool secondDone = false;
    // Stored once and called for each job; the empty catch makes done mean only that the call
    // ended.
    auto run = [](async::SerialExecutor &executor, std::function<void()> job, std::stop_token token,
                  bool &done) -> QCoro::Task<void> {
        try {
            co_await executor.run(job, token);
        } catch (const CancellationError &) {
        }
        done = true;
    };
    // The first job holds the worker, so the second stays queued behind it.
    run(executor, [&] { while (!release) QThread::msleep(1); }, first.get_token(), firstDone);
    run(executor, [&] { secondRan = true; }, second.get_token(), secondDone);
    // Stopped while still waiting in the queue.
    second.request_stop();
    // The caller of the queued job wakes before the worker frees up.
    QTRY_VERIFY(secondDone);
    release = true;
    QTRY_VERIFY(firstDone);
    // A job submitted after both tells us the queue has drained.
    bool drained = false;
    run(executor, [] {}, std::stop_token(), drained);
    QTRY_VERIFY(drained);
    // Jobs run in order, so the drain job finishing means the stopped job's turn has passed;
    // secondRan being false shows it was skipped, not merely delayed.
    QVERIFY(!secondRan);
}

void TestAsyncPrimitives::boundTaskRestartsOnlyOnKeyChange()
{
    async::BoundTask task;
    int starts = 0;
    QList<std::shared_ptr<Outcome>> outcomes;
    // The lambda returns the sleepAndRecord task without awaiting it, so it is an ordinary
    // function and its captures need not outlive the call.
    auto body = [&](std::stop_token token) -> QCoro::Task<void> {
        ++starts;
        auto outcome = std::make_shared<Outcome>();
        outcomes.append(outcome);
        return sleepAndRecord(std::chrono::hours(1), token, outcome);
    };
    task.start(1, body);
    // The same key while running does not call the body again.
    task.start(1, body);
    QCOMPARE(starts, 1);
    QVERIFY(task.isRunning());
    // A different key stops the first run and starts a second.
    task.start(2, body);
    QCOMPARE(starts, 2);
    // The first run ends through its stop token.
    QTRY_VERIFY(outcomes[0]->finished);
    QVERIFY(outcomes[0]->cancelled);
    QVERIFY(!outcomes[1]->finished);
    task.stop();
    QTRY_VERIFY(outcomes[1]->finished);
    QTRY_VERIFY(!task.isRunning());
    // The same key starts again once the previous run has ended.
    task.start(2, body);
    QCOMPARE(starts, 3);
}

void TestAsyncPrimitives::boundTaskStopsOnDestruction()
{
    auto outcome = std::make_shared<Outcome>();
    // Captured by the body only to see when BoundTask lets go of the body: use_count falls back to
    // 1 once that copy is gone.
    auto tracked = std::make_shared<Tracked>();
    {
        // Destroying the task at the end of this block must stop its run.
        async::BoundTask task;
        task.start(QStringLiteral("key"), [outcome, tracked](std::stop_token token) -> QCoro::Task<void> {
            return sleepAndRecord(std::chrono::hours(1), token, outcome);
        });
    }
    QTRY_VERIFY(outcome->finished);
    QVERIFY(outcome->cancelled);
    QTRY_COMPARE(tracked.use_count(), 1L); // the body and its captures are gone
}

void TestAsyncPrimitives::cancellationClassifier_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("expected");
    // Used by two rows to show that the same time-out is classified by the token's state.
    const auto timeout = std::make_exception_ptr(TransportError(QNetworkReply::TimeoutError, QStringLiteral("t")));
    QTest::newRow("cancellation error") << std::make_exception_ptr(CancellationError()) << false << true;
    QTest::newRow("transport cancelled") << std::make_exception_ptr(TransportError(
        QNetworkReply::OperationCanceledError, QStringLiteral("c"))) << false << true;
    QTest::newRow("time-out") << timeout << false << false;
    // A stopped token makes even a time-out count as a cancellation.
    QTest::newRow("time-out on a stopped token") << timeout << true << true;
    QTest::newRow("decoding error") << std::make_exception_ptr(DecodingError(QStringLiteral("x"))) << false << false;
    // An exception outside the application's own error types is not a cancellation.
    QTest::newRow("foreign exception") << std::make_exception_ptr(std::runtime_error("x")) << false << false;
    // No exception at all, with a stopped token, still counts as a cancellation.
    QTest::newRow("no failure, stopped") << std::exception_ptr() << true << true;
}

void TestAsyncPrimitives::cancellationClassifier()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(bool, stopped);
    QFETCH(bool, expected);
    std::stop_source source;
    if (stopped)
        source.request_stop();
    QCOMPARE(isCancellation(failure, source.get_token()), expected);
}

// Generates main() with a QCoreApplication, whose event loop the QTRY waits spin.
QTEST_GUILESS_MAIN(TestAsyncPrimitives)
#include "tst_async_primitives.moc"
