/*
 * Checks that LazyHTTPClient loads its network transport from a separate module only when the
 * first request arrives, then keeps using it, against a ScriptedHTTPServer on loopback. init()
 * gives each test a fresh server and each test builds its own client. start() sends one request,
 * either streamed into a sink or with the body kept in memory, and caughtAs() names which of the
 * executable's exception types a failure matches, so the tests show that failures raised inside
 * the module keep their types. RecordingSink is defined in the test executable and takes streamed
 * bodies, and a module that cannot be found must fail every request with a TransportError while
 * warning only once.
 */
#include "async/Failure.h"
#include "network/LazyHTTPClient.h"
#include "network/TransportError.h"

#include "support/ScriptedHTTPServer.h"
#include "support/TaskOutcome.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Takes a streamed body here, in the executable, while the transport in the module drives it; refuses
// the head with an error of the executable's own when told to.
class RecordingSink : public HTTPBodySink {
public:
    QCoro::Task<void> begin(HTTPResponse head, std::stop_token) override
    {
        status = head.statusCode;
        if (refuse)
            throw std::invalid_argument("refused at the head");
        co_return;
    }
    // Pieces are appended in arrival order, so after a full transfer the body equals the served
    // bytes, whatever their size.
    QCoro::Task<void> write(QByteArray piece, std::stop_token) override
    {
        body.append(piece);
        co_return;
    }

    std::optional<int> status;
    QByteArray body;
    // Off by default; only the second call in streamsIntoASinkOfTheExecutable turns it on.
    bool refuse = false;
};

// Starts one request: streamed into `sink` when there is one, otherwise with the body in memory.
std::shared_ptr<Outcome<HTTPResponse>> start(HTTPClient &client, HTTPRequest request, std::stop_token token = {},
                                             HTTPBodySink *sink = nullptr)
{
    // The client is captured by reference and the sink by pointer, so both must outlive the task;
    // the request is moved into the lambda so it lives as long as the coroutine.
    return startTask<HTTPResponse>([&client, request = std::move(request), token, sink] {
        if (sink)
            return client.stream(request, *sink, token);
        return client.data(request, token);
    });
}

// The most derived of the failure types the executable knows that the failure is caught as.
QString caughtAs(const std::exception_ptr &failure)
{
    if (!failure)
        return QStringLiteral("none");
    // Handlers are tried from top to bottom, so a type listed earlier wins over any base of it
    // listed later; the order here decides which name a failure gets.
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError &) {
        return QStringLiteral("CancellationError");
    } catch (const BodyTooLargeError &) {
        return QStringLiteral("BodyTooLargeError");
    } catch (const TransportError &) {
        return QStringLiteral("TransportError");
    } catch (const std::invalid_argument &) {
        return QStringLiteral("std::invalid_argument");
    } catch (...) {
    }
    // Reached only through the catch-all, for a failure of none of the listed types.
    return QStringLiteral("something else");
}

QStringList transportModule()
{
    return {QStringLiteral(DUVAZUDA_TRANSPORT_MODULE)};
}

} // namespace

class TestLazyHTTPClient : public QObject {
    Q_OBJECT
private slots:
    void init();
    void loadsTheModuleOnTheFirstRequestAndFetches();
    void failuresFromTheModuleAreCaughtByType_data();
    void failuresFromTheModuleAreCaughtByType();
    void streamsIntoASinkOfTheExecutable();
    void aMissingModuleFailsEveryRequestWithATransportError();

private:
    // Replaced by init() before every test function and every data row, so requests() and
    // heldCount() count only the current test's traffic.
    std::unique_ptr<ScriptedHTTPServer> m_server;
};

void TestLazyHTTPClient::init()
{
    m_server = std::make_unique<ScriptedHTTPServer>();
    QVERIFY(m_server->listen());
}

void TestLazyHTTPClient::loadsTheModuleOnTheFirstRequestAndFetches()
{
    m_server->setResponse(QStringLiteral("/projects"), ScriptedResponse::json("[1,2,3]"));
    LazyHTTPClient client(transportModule());
    // Building the client does not load the module; only a request does.
    QVERIFY(!client.isLoaded());

    HTTPRequest request;
    request.url = m_server->url(QStringLiteral("/projects"));
    request.headers = {{"Accept", "application/json"}};
    auto call = start(client, request);
    QTRY_VERIFY(call->finished);
    QCOMPARE(caughtAs(call->failure), QStringLiteral("none"));
    QVERIFY(client.isLoaded());
    QCOMPARE(call->value->statusCode, std::optional<int>(200));
    QCOMPARE(call->value->body, QByteArray("[1,2,3]"));
    QCOMPARE(call->value->mediaType, QStringLiteral("application/json"));
    QCOMPARE(m_server->requests().size(), 1);
    // The Accept header reaches the server unchanged through the module.
    QCOMPARE(m_server->requests().first().header("Accept"), std::optional<QByteArray>("application/json"));

    // The loaded transport serves the next request too.
    auto second = start(client, request);
    QTRY_VERIFY(second->finished);
    QCOMPARE(caughtAs(second->failure), QStringLiteral("none"));
    // The count rises to 2 only because the already loaded transport served the second request as
    // well.
    QCOMPARE(m_server->requests().size(), 2);
}

void TestLazyHTTPClient::failuresFromTheModuleAreCaughtByType_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("caught");
    QTest::newRow("body over the ceiling") << "tooLarge"
                                           << "BodyTooLargeError";
    QTest::newRow("connection refused") << "refused"
                                        << "TransportError";
    QTest::newRow("stopped while waiting") << "stopped"
                                           << "CancellationError";
}

void TestLazyHTTPClient::failuresFromTheModuleAreCaughtByType()
{
    QFETCH(QString, failure);
    QFETCH(QString, caught);
    // Both scripted paths are set up for every row, though each row uses only one of them.
    ScriptedResponse big;
    big.body = QByteArray(5000, 'v');
    m_server->setResponse(QStringLiteral("/big"), big);
    ScriptedResponse held;
    // A held response keeps the request open without an answer, so the stop below lands while the
    // transfer is still waiting.
    held.hold = true;
    m_server->setResponse(QStringLiteral("/held"), held);
    LazyHTTPClient client(transportModule());

    std::stop_source stop;
    std::shared_ptr<Outcome<HTTPResponse>> call;
    if (failure == QLatin1String("tooLarge")) {
        call = start(client, {m_server->url(QStringLiteral("/big")), {}, 30s, 1000});
    } else if (failure == QLatin1String("refused")) {
        // A listener is opened on a free port and closed again, leaving a local port that nothing
        // listens on, so the connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        call = start(client, {QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), {}, 30s, -1});
    } else {
        call = start(client, {m_server->url(QStringLiteral("/held")), {}, 30s, -1}, stop.get_token());
        // Stopping only after the server holds the request makes the stop hit an exchange already
        // in flight instead of one not yet sent.
        QTRY_COMPARE(m_server->heldCount(), 1);
        stop.request_stop();
    }
    QTRY_VERIFY(call->finished);
    QCOMPARE(caughtAs(call->failure), caught);

    // What the executable's own failure handling reads from them.
    QCOMPARE(isCancellation(call->failure, {}), failure == QLatin1String("stopped"));
    try {
        std::rethrow_exception(call->failure);
    } catch (const BodyTooLargeError &error) {
        QCOMPARE(error.limit(), qint64(1000));
        QCOMPARE(error.code(), QNetworkReply::UnknownContentError);
        QCOMPARE(failureMessage(call->failure), error.message());
    } catch (const TransportError &error) {
        QCOMPARE(error.code(), QNetworkReply::ConnectionRefusedError);
        QVERIFY(!failureMessage(call->failure).isEmpty());
    } catch (const CancellationError &) {
    }
}

void TestLazyHTTPClient::streamsIntoASinkOfTheExecutable()
{
    ScriptedResponse scripted;
    scripted.body = QByteArray(300000, 'm');
    m_server->setResponse(QStringLiteral("/video.mp4"), scripted);
    LazyHTTPClient client(transportModule());

    RecordingSink sink;
    auto call = start(client, {m_server->url(QStringLiteral("/video.mp4")), {}, 30s, -1}, {}, &sink);
    QTRY_VERIFY(call->finished);
    QCOMPARE(caughtAs(call->failure), QStringLiteral("none"));
    QCOMPARE(sink.status, std::optional<int>(200));
    QCOMPARE(sink.body, scripted.body);
    // A streamed body goes to the sink alone; the returned response keeps an empty body.
    QVERIFY(call->value->body.isEmpty());

    // The sink's own failure passes back through the module unchanged.
    RecordingSink refusing;
    refusing.refuse = true;
    auto refused = start(client, {m_server->url(QStringLiteral("/video.mp4")), {}, 30s, -1}, {}, &refusing);
    QTRY_VERIFY(refused->finished);
    // The std::invalid_argument thrown by the executable's sink comes back through the module with
    // its type unchanged.
    QCOMPARE(caughtAs(refused->failure), QStringLiteral("std::invalid_argument"));
    QVERIFY(refusing.body.isEmpty());
}

void TestLazyHTTPClient::aMissingModuleFailsEveryRequestWithATransportError()
{
    m_server->setResponse(QStringLiteral("/projects"), ScriptedResponse::json("[]"));
    // Neither candidate path exists, so loading fails at the first request.
    LazyHTTPClient client({QStringLiteral("/nonexistent/duvazuda_transport"),
                           QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("missing"))});
    // Reported once, not at every request.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^The network transport module could not be loaded: .+")));
    // With the one expected warning taken up by ignoreMessage, any further warning, such as one
    // for a second failed load, fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));

    // Two attempts show that the failure repeats with the same message and that a later request
    // does not manage to load the module.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto call = start(client, {m_server->url(QStringLiteral("/projects")), {}, 30s, -1});
        QTRY_VERIFY(call->finished);
        QCOMPARE(caughtAs(call->failure), QStringLiteral("TransportError"));
        QVERIFY(!isCancellation(call->failure, {}));
        QCOMPARE(failureMessage(call->failure),
                 QStringLiteral("The application’s network component couldn’t be loaded."));
        QVERIFY(!client.isLoaded());
    }
    RecordingSink sink;
    auto streamed = start(client, {m_server->url(QStringLiteral("/projects")), {}, 30s, -1}, {}, &sink);
    QTRY_VERIFY(streamed->finished);
    QCOMPARE(caughtAs(streamed->failure), QStringLiteral("TransportError"));
    // The sink's begin was never called, so no status was recorded.
    QVERIFY(!sink.status);
    // No request of any kind reached the server, neither the two plain ones nor the streamed one.
    QCOMPARE(m_server->requests().size(), 0);
}

QTEST_GUILESS_MAIN(TestLazyHTTPClient)
#include "tst_lazy_http_client.moc"
