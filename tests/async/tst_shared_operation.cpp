#include "async/Failure.h"
#include "async/OneShotSignal.h"
#include "async/SharedOperation.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

namespace {

using Operation = async::SharedOperation<int, QString>;

const QString waiting = QStringLiteral("waiting");

// Joins the run on `key` and writes how the join ended: "value N", "failure <message>", "again" (the
// leader was cancelled), or "cancelled" (this waiter's own token was stopped). Stays "waiting" until
// then.
QCoro::Task<void> joinAndRecord(const Operation &operation, QString key, std::stop_token token,
                                std::shared_ptr<QString> record)
{
    try {
        const std::optional<int> value = co_await operation.join(key, token);
        *record = value ? QStringLiteral("value %1").arg(*value) : QStringLiteral("again");
    } catch (const CancellationError &) {
        *record = QStringLiteral("cancelled");
    } catch (const AppError &error) {
        *record = QStringLiteral("failure ") + error.message();
    }
}

std::shared_ptr<QString> startJoin(const Operation &operation, const QString &key, std::stop_token token)
{
    auto record = std::make_shared<QString>(waiting);
    joinAndRecord(operation, key, std::move(token), record);
    return record;
}

// The whole shape of a shared call: join what runs, look again after a cancelled leader, otherwise
// lead a run of its own that waits for `gate` and returns the number of runs started so far.
QCoro::Task<int> sharedCall(Operation &operation, QString key, async::OneShotSignal gate, int &runs,
                            std::stop_token token)
{
    while (operation.isRunning(key)) {
        if (const std::optional<int> value = co_await operation.join(key, token))
            co_return *value;
    }
    Operation::Lead claim = operation.lead(key);
    const int run = ++runs;
    co_await gate.wait(token);
    async::throwIfStopped(token); // the claim ends unfinished: the waiters look again
    claim.succeed(run);
    co_return run;
}

struct CallRecord {
    bool finished = false;
    std::optional<int> value;
    bool cancelled = false;
};

QCoro::Task<void> recordCall(Operation &operation, QString key, async::OneShotSignal gate, int &runs,
                             std::stop_token token, std::shared_ptr<CallRecord> record)
{
    try {
        record->value = co_await sharedCall(operation, key, gate, runs, token);
    } catch (const CancellationError &) {
        record->cancelled = true;
    }
    record->finished = true;
}

} // namespace

class TestSharedOperation : public QObject {
    Q_OBJECT
private slots:
    void waitersFollowTheLeader_data();
    void waitersFollowTheLeader();
    void waitersOfACancelledLeaderShareTheNextRun();
    void joinWithoutARunOrOnAStoppedToken();
    void singleSlotWithoutAValue();
    void everyWaiterReceivesTheWholeValue();
};

void TestSharedOperation::waitersFollowTheLeader_data()
{
    QTest::addColumn<QString>(
        "leaderEnd");                    // succeed, fail, cancel, drop (claim destroyed), destroy (operation)
    QTest::addColumn<bool>("stopFirst"); // the first waiter's own token is stopped before the run ends
    QTest::addColumn<QString>("secondKey"); // "a": the second waiter joins the same run; "b": another run
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    const QString value = QStringLiteral("value 42");
    const QString failure = QStringLiteral("failure disk full");
    const QString again = QStringLiteral("again");
    const QString cancelled = QStringLiteral("cancelled");
    const QString otherRun = QStringLiteral("value 5");
    // clang-format off
    QTest::newRow("the result reaches every waiter")      << "succeed" << false << "a" << value << value;
    QTest::newRow("the failure reaches every waiter")     << "fail"    << false << "a" << failure << failure;
    QTest::newRow("cancelled leader: waiters try again")  << "cancel"  << false << "a" << again << again;
    QTest::newRow("leader gone without an ending")        << "drop"    << false << "a" << again << again;
    QTest::newRow("operation destroyed during the run")   << "destroy" << false << "a" << again << again;
    QTest::newRow("stopped waiter leaves, result")        << "succeed" << true  << "a" << cancelled << value;
    QTest::newRow("stopped waiter leaves, failure")       << "fail"    << true  << "a" << cancelled << failure;
    QTest::newRow("stopped waiter leaves, leader cancelled") << "cancel" << true << "a" << cancelled << again;
    QTest::newRow("another key's run: result")            << "succeed" << false << "b" << value << otherRun;
    QTest::newRow("another key's run: cancelled leader")  << "cancel"  << false << "b" << again << otherRun;
    QTest::newRow("another key's run: failure")           << "fail"    << false << "b" << failure << otherRun;
    // clang-format on
}

void TestSharedOperation::waitersFollowTheLeader()
{
    QFETCH(QString, leaderEnd);
    QFETCH(bool, stopFirst);
    QFETCH(QString, secondKey);
    QFETCH(QString, first);
    QFETCH(QString, second);
    const QString keyA = QStringLiteral("a");
    const bool sameRun = secondKey == keyA;

    auto operation = std::make_unique<Operation>();
    std::optional<Operation::Lead> claimA;
    claimA.emplace(operation->lead(keyA));
    std::optional<Operation::Lead> claimB;
    if (!sameRun)
        claimB.emplace(operation->lead(secondKey));
    QVERIFY(operation->isRunning(keyA));
    QVERIFY(!operation->isRunning(QStringLiteral("c")));

    std::stop_source firstSource;
    const auto firstRecord = startJoin(*operation, keyA, firstSource.get_token());
    const auto secondRecord = startJoin(*operation, secondKey, {});
    QCOMPARE(operation->waiterCount(keyA), sameRun ? 2 : 1);
    QCOMPARE(operation->waiterCount(secondKey), sameRun ? 2 : 1);

    if (stopFirst) {
        firstSource.request_stop();
        QTRY_COMPARE(*firstRecord, QStringLiteral("cancelled"));
        // The run and the other waiter go on.
        QCOMPARE(operation->waiterCount(keyA), 1);
        QVERIFY(operation->isRunning(keyA));
        QCOMPARE(*secondRecord, waiting);
    }

    if (leaderEnd == QLatin1String("succeed"))
        claimA->succeed(42);
    else if (leaderEnd == QLatin1String("fail"))
        claimA->fail(
            std::make_exception_ptr(FileSystemError(QStringLiteral("/x"), QStringLiteral("disk full"))));
    else if (leaderEnd == QLatin1String("cancel"))
        claimA->cancel();
    else if (leaderEnd == QLatin1String("drop"))
        claimA.reset();
    else
        operation.reset();

    if (operation) {
        QVERIFY(!operation->isRunning(keyA));
        QCOMPARE(operation->waiterCount(keyA), 0);
        // The key is free at once: a new caller may lead while the old waiters have not resumed.
        Operation::Lead next = operation->lead(keyA);
        QVERIFY(operation->isRunning(keyA));
        next.cancel();
    }
    // Waiters resume from the event loop, never inside the call that ended the run.
    if (!stopFirst)
        QCOMPARE(*firstRecord, waiting);
    QTRY_COMPARE(*firstRecord, first);

    if (!sameRun && operation) {
        QCoreApplication::processEvents();
        QCOMPARE(*secondRecord, waiting);
        QVERIFY(operation->isRunning(secondKey));
        claimB->succeed(5);
    }
    QTRY_COMPARE(*secondRecord, second);

    // A claim ends once: a later ending reaches nobody and frees no newer run.
    if (operation) {
        Operation::Lead newer = operation->lead(keyA);
        if (claimA)
            claimA->succeed(7);
        claimA.reset();
        QVERIFY(operation->isRunning(keyA));
        const auto late = startJoin(*operation, keyA, {});
        newer.succeed(8);
        QTRY_COMPARE(*late, QStringLiteral("value 8"));
    }
}

void TestSharedOperation::waitersOfACancelledLeaderShareTheNextRun()
{
    Operation operation;
    const QString key = QStringLiteral("clip");
    async::OneShotSignal gate;
    int runs = 0;
    std::stop_source leaderSource;
    auto leader = std::make_shared<CallRecord>();
    auto firstWaiter = std::make_shared<CallRecord>();
    auto secondWaiter = std::make_shared<CallRecord>();
    recordCall(operation, key, gate, runs, leaderSource.get_token(), leader);
    recordCall(operation, key, gate, runs, {}, firstWaiter);
    recordCall(operation, key, gate, runs, {}, secondWaiter);
    QCOMPARE(runs, 1);
    QCOMPARE(operation.waiterCount(key), 2);

    leaderSource.request_stop();
    QTRY_VERIFY(leader->finished);
    QVERIFY(leader->cancelled);
    // One waiter leads the second run, the other joins it.
    QTRY_COMPARE(operation.waiterCount(key), 1);
    QCOMPARE(runs, 2);
    QVERIFY(operation.isRunning(key));
    QVERIFY(!firstWaiter->finished && !secondWaiter->finished);

    gate.fire();
    QTRY_VERIFY(firstWaiter->finished && secondWaiter->finished);
    QCOMPARE(firstWaiter->value, std::optional<int>(2));
    QCOMPARE(secondWaiter->value, std::optional<int>(2));
    QCOMPARE(runs, 2);
    QVERIFY(!operation.isRunning(key));
}

void TestSharedOperation::joinWithoutARunOrOnAStoppedToken()
{
    Operation operation;
    const QString key = QStringLiteral("a");

    // Nothing runs: empty at once, so the caller leads.
    const auto idle = startJoin(operation, key, {});
    QCOMPARE(*idle, QStringLiteral("again"));

    // A stopped token: CancellationError at once, and the run never counts the caller.
    Operation::Lead claim = operation.lead(key);
    std::stop_source stopped;
    stopped.request_stop();
    const auto late = startJoin(operation, key, stopped.get_token());
    QCOMPARE(*late, QStringLiteral("cancelled"));
    QCOMPARE(operation.waiterCount(key), 0);
    QVERIFY(operation.isRunning(key));

    // The leader's own stop check.
    bool threw = false;
    try {
        async::throwIfStopped(stopped.get_token());
    } catch (const CancellationError &) {
        threw = true;
    }
    QVERIFY(threw);
    async::throwIfStopped(std::stop_token());
}

void TestSharedOperation::singleSlotWithoutAValue()
{
    async::SharedOperation<void> operation;
    QVERIFY(!operation.isRunning());

    for (const bool succeeds : {true, false}) {
        auto claim = std::make_optional(operation.lead());
        QVERIFY(operation.isRunning());
        std::optional<bool> joined;
        const auto waiter = [](const async::SharedOperation<void> &operation, std::optional<bool> &joined,
                               std::stop_token token) -> QCoro::Task<void> {
            joined = co_await operation.join(token);
        };
        waiter(operation, joined, {});
        QCOMPARE(operation.waiterCount(), 1);
        if (succeeds)
            claim->succeed();
        else
            claim.reset();
        QVERIFY(!operation.isRunning());
        QTRY_VERIFY(joined.has_value());
        QCOMPARE(*joined, succeeds); // true: the run ended; false: its leader was cancelled
    }
}

// A value that a move empties (unlike an int): the first waiter must not take it from the others.
void TestSharedOperation::everyWaiterReceivesTheWholeValue()
{
    async::SharedOperation<QString> operation;
    auto claim = operation.lead();
    std::vector<std::optional<QString>> joined(3);
    const auto waiter = [](const async::SharedOperation<QString> &operation, std::optional<QString> &joined,
                           std::stop_token token) -> QCoro::Task<void> {
        joined = co_await operation.join(token);
    };
    for (std::optional<QString> &each : joined)
        waiter(operation, each, {});
    QCOMPARE(operation.waiterCount(), 3);
    claim.succeed(QStringLiteral("/videos/clip.mp4"));
    for (const std::optional<QString> &each : joined) {
        QTRY_VERIFY(each.has_value());
        QCOMPARE(*each, QStringLiteral("/videos/clip.mp4"));
    }
}

QTEST_GUILESS_MAIN(TestSharedOperation)
#include "tst_shared_operation.moc"
