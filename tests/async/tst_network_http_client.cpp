/*
 * Tests NetworkHTTPClient against a local scripted server that records each request and plays back
 * a configured response for each path. Every case calls data() in a detached coroutine through
 * start(), which stores either the response or the thrown exception in a shared Call. The test
 * then polls finished with the QTRY macros, and failedWith rethrows the stored exception to check
 * its type. init() runs before every test, so each one gets a fresh server and client and no
 * recorded requests carry over.
 */
#include "async/Failure.h"
#include "projects/NetworkHTTPClient.h"

#include "support/ScriptedHTTPServer.h"

#include <QCoro/QCoroTask>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The outcome of one data(for:) call, filled in when the coroutine ends.
struct Call {
    // Set last, whether data() returned or threw.
    bool finished = false;
    // Empty when data() threw.
    std::optional<HTTPResponse> response;
    // Null when data() returned; otherwise whatever it threw, of any type.
    std::exception_ptr failure;
};

// A captureless coroutine lambda takes the request and token as parameters, so they live in its
// frame while it is suspended; call is returned at once and filled in later.
std::shared_ptr<Call> start(HTTPClient &client, HTTPRequest request, std::stop_token token = {})
{
    auto call = std::make_shared<Call>();
    [](HTTPClient &client, HTTPRequest request, std::stop_token token, std::shared_ptr<Call> call) -> QCoro::Task<void> {
        try {
            call->response = co_await client.data(std::move(request), token);
        } catch (...) {
            call->failure = std::current_exception();
        }
        call->finished = true;
    }(client, std::move(request), std::move(token), call);
    return call;
}

// True only when a failure is stored and it is an Error or derives from one; a null failure or any
// other type gives false.
template <typename Error>
bool failedWith(const Call &call)
{
    try {
        if (call.failure)
            std::rethrow_exception(call.failure);
    } catch (const Error &) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace

class TestNetworkHTTPClient : public QObject {
    Q_OBJECT
private slots:
    void init();
    void sendsTheRequestHeadersAndReturnsTheResponse();
    void statusAnswersAreResponsesNotFailures_data();
    void statusAnswersAreResponsesNotFailures();
    void bodyCeiling_data();
    void bodyCeiling();
    void truncatedBodyIsATransportFailure();
    void refusedConnectionIsATransportFailure();
    void stopAbortsTheTransfer();
    void inactivityTimeOutIsNotACancellation();

private:
    // Both are replaced by init() before each test, which destroys the previous instances.
    std::unique_ptr<ScriptedHTTPServer> m_server;
    std::unique_ptr<NetworkHTTPClient> m_client;
};

void TestNetworkHTTPClient::init()
{
    m_server = std::make_unique<ScriptedHTTPServer>();
    QVERIFY(m_server->listen());
    m_client = std::make_unique<NetworkHTTPClient>();
}

void TestNetworkHTTPClient::sendsTheRequestHeadersAndReturnsTheResponse()
{
    ScriptedResponse scripted;
    // A mixed-case media type with spaces and a parameter, to show mediaType comes back lowered
    // and bare as application/json.
    scripted.headers = {{"Content-Type", "Application/JSON ; charset=utf-8"}, {"X-Custom-Thing", "42"}};
    scripted.body = "[1,2,3]";
    m_server->setResponse(QStringLiteral("/projects"), scripted);

    HTTPRequest request;
    request.url = m_server->url(QStringLiteral("/projects"));
    request.headers = {{"Accept", "application/json"}};
    auto call = start(*m_client, request);
    QTRY_VERIFY(call->finished);
    QVERIFY(!call->failure);

    QCOMPARE(call->response->statusCode, std::optional<int>(200));
    QCOMPARE(call->response->body, QByteArray("[1,2,3]"));
    QCOMPARE(call->response->mediaType, QStringLiteral("application/json"));
    // Header lookup ignores case: both spellings find the same header.
    QCOMPARE(call->response->header("x-custom-thing"), std::optional<QByteArray>("42"));
    QCOMPARE(call->response->header("X-CUSTOM-THING"), std::optional<QByteArray>("42"));
    QVERIFY(!call->response->header("X-Missing"));

    QCOMPARE(m_server->requests().size(), 1);
    const RecordedRequest sent = m_server->requests().first();
    QCOMPARE(sent.method, QByteArray("GET"));
    QCOMPARE(sent.path, QByteArray("/projects"));
    QCOMPARE(sent.header("Accept"), std::optional<QByteArray>("application/json"));
    // The client must add none of these by itself: no credentials, cookies, cache validators or
    // ranges.
    for (const char *name : {"Authorization", "Cookie", "Cache-Control", "If-None-Match", "If-Modified-Since", "Range"})
        QVERIFY2(!sent.header(name), name);
}

void TestNetworkHTTPClient::statusAnswersAreResponsesNotFailures_data()
{
    QTest::addColumn<int>("status");
    // No-body statuses together with client and server errors.
    for (int status : {204, 304, 404, 429, 500, 503})
        QTest::addRow("%d", status) << status;
}

void TestNetworkHTTPClient::statusAnswersAreResponsesNotFailures()
{
    QFETCH(int, status);
    ScriptedResponse scripted;
    scripted.status = status;
    scripted.headers = {{"Retry-After", "120"}};
    m_server->setResponse(QStringLiteral("/x"), scripted);
    // Fields in order: URL, headers, time-out (150 ms in the time-out test) and body ceiling
    // (100000 in the ceiling test).
    auto call = start(*m_client, {m_server->url(QStringLiteral("/x")), {}, 30s, -1});
    QTRY_VERIFY(call->finished);
    QVERIFY(!call->failure);
    // A non-2xx status still comes back as a response carrying its code and headers.
    QCOMPARE(call->response->statusCode, std::optional<int>(status));
    QCOMPARE(call->response->header("retry-after"), std::optional<QByteArray>("120"));
}

void TestNetworkHTTPClient::bodyCeiling_data()
{
    QTest::addColumn<int>("framing");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("accepted");
    // Must equal the ceiling passed in bodyCeiling(), so "at the ceiling" means exactly that many
    // bytes.
    const qint64 limit = 100000;
    using F = ScriptedResponse::Framing;
    // The ceiling is inclusive: exactly 100000 bytes pass and 100001 fail, for declared-length and
    // chunked bodies alike.
    QTest::newRow("length, at the ceiling") << int(F::contentLength) << limit << true;
    QTest::newRow("length, one byte over") << int(F::contentLength) << limit + 1 << false;
    QTest::newRow("chunked, at the ceiling") << int(F::chunked) << limit << true;
    QTest::newRow("chunked, one byte over") << int(F::chunked) << limit + 1 << false;
    // Without a length, size is known only as bytes arrive; 2000000 bytes shows the limit holds
    // there too.
    QTest::newRow("no length, far over") << int(F::closeDelimited) << limit * 20 << false;
}

void TestNetworkHTTPClient::bodyCeiling()
{
    QFETCH(int, framing);
    QFETCH(qint64, size);
    QFETCH(bool, accepted);
    ScriptedResponse scripted;
    // The framing travels through the data table as an int and is converted back here.
    scripted.framing = ScriptedResponse::Framing(framing);
    scripted.body = QByteArray(size, 'v');
    m_server->setResponse(QStringLiteral("/big"), scripted);
    auto call = start(*m_client, {m_server->url(QStringLiteral("/big")), {}, 30s, 100000});
    QTRY_VERIFY(call->finished);
    if (accepted) {
        QVERIFY(!call->failure);
        QCOMPARE(call->response->body.size(), size);
    } else {
        QVERIFY(failedWith<BodyTooLargeError>(*call));
        // An oversized body is a real failure, not a cancellation.
        QVERIFY(!isCancellation(call->failure, {}));
    }
}

void TestNetworkHTTPClient::truncatedBodyIsATransportFailure()
{
    ScriptedResponse scripted;
    scripted.body = "[{\"id\":";
    // The body is only seven bytes while 5000 are announced.
    scripted.announcedLength = 5000;
    m_server->setResponse(QStringLiteral("/cut"), scripted);
    auto call = start(*m_client, {m_server->url(QStringLiteral("/cut")), {}, 30s, -1});
    QTRY_VERIFY(call->finished);
    QVERIFY(failedWith<TransportError>(*call));
    // No partial response is handed out along with the failure.
    QVERIFY(!call->response);

    // Framed as chunks but announcing a longer length: Qt reads the chunks and finishes without an error,
    // yet the body is not what was announced, so it must not pass for a whole one either.
    ScriptedResponse mixed;
    mixed.framing = ScriptedResponse::Framing::chunked;
    mixed.headers = {{"Content-Type", "video/mp4"}, {"Content-Length", "5000"}};
    mixed.body = QByteArray(100, 'b');
    m_server->setResponse(QStringLiteral("/mixed"), mixed);
    auto mixedCall = start(*m_client, {m_server->url(QStringLiteral("/mixed")), {}, 30s, -1});
    QTRY_VERIFY(mixedCall->finished);
    QVERIFY(failedWith<TransportError>(*mixedCall));
    QVERIFY(!mixedCall->response);
}

void TestNetworkHTTPClient::refusedConnectionIsATransportFailure()
{
    // Binding to a free port and then closing it leaves a port with no listener, so the connection
    // is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    auto call = start(*m_client, {QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), {}, 30s, -1});
    QTRY_VERIFY(call->finished);
    QVERIFY(failedWith<TransportError>(*call));
    // A refused connection is a transport failure, not a cancellation.
    QVERIFY(!isCancellation(call->failure, {}));
}

void TestNetworkHTTPClient::stopAbortsTheTransfer()
{
    ScriptedResponse scripted;
    // hold keeps the server from answering until releaseHeld(), so the request stays in flight.
    scripted.hold = true;
    m_server->setResponse(QStringLiteral("/held"), scripted);
    std::stop_source source;
    auto call = start(*m_client, {m_server->url(QStringLiteral("/held")), {}, 30s, -1}, source.get_token());
    // The stop comes only once the server holds the request, so it must abort a transfer already
    // under way.
    QTRY_COMPARE(m_server->heldCount(), 1);
    QVERIFY(!call->finished);
    source.request_stop();
    QTRY_VERIFY(call->finished);
    QVERIFY(failedWith<CancellationError>(*call));
    m_server->releaseHeld(); // answering the aborted request afterwards changes nothing
    QVERIFY(!call->response);

    // Already stopped: nothing is sent.
    const int before = int(m_server->requests().size());
    auto second = start(*m_client, {m_server->url(QStringLiteral("/held")), {}, 30s, -1}, source.get_token());
    QTRY_VERIFY(second->finished);
    QVERIFY(failedWith<CancellationError>(*second));
    // An unchanged request count shows an already stopped token ends the call before anything is
    // sent.
    QCOMPARE(int(m_server->requests().size()), before);
}

void TestNetworkHTTPClient::inactivityTimeOutIsNotACancellation()
{
    ScriptedResponse scripted;
    scripted.hold = true;
    m_server->setResponse(QStringLiteral("/slow"), scripted);
    // 150 ms of silence from the held server triggers the inactivity time-out.
    auto call = start(*m_client, {m_server->url(QStringLiteral("/slow")), {}, 150ms, -1});
    QTRY_VERIFY(call->finished);
    QVERIFY(failedWith<TransportError>(*call));
    QVERIFY(!isCancellation(call->failure, {}));
    // The failure must carry the time-out code specifically, not just any transport error.
    try {
        std::rethrow_exception(call->failure);
    } catch (const TransportError &error) {
        QCOMPARE(error.code(), QNetworkReply::TimeoutError);
    }
}

// Generates main() with a QCoreApplication, whose event loop the QTRY waits spin.
QTEST_GUILESS_MAIN(TestNetworkHTTPClient)
#include "tst_network_http_client.moc"
