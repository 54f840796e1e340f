/*
 * Exercises NetworkHTTPClient through its data() and stream() calls, against a ScriptedHTTPServer
 * on a local port and, in a few tests, against hand-made QTcpServer peers. start() and
 * startStream() launch each call in a detached coroutine that records its outcome in a shared
 * Call. The tests poll that Call's finished flag with QTRY_*, which keeps the event loop running
 * the transfer meanwhile. errorName() and failedWith() turn the stored exception into something a
 * test can compare, and RecordingSink captures what stream() hands over. init() gives every test a
 * fresh server and client, so recorded requests and the client's manager start empty.
 */
#include "async/Failure.h"
#include "network/NetworkHTTPClient.h"
#include "network/TransportError.h"

#include "support/ScriptedHTTPServer.h"

#include <QCoro/QCoroTask>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// The outcome of one data(for:) call, filled in when the coroutine ends.
struct Call {
    // Set last, after response or failure, so a test that sees it true can read either one. It is
    // polled rather than awaited because the coroutine ends later, on the event loop.
    bool finished = false;
    // Filled only when data() returned normally; it stays empty whenever the call threw.
    std::optional<HTTPResponse> response;
    // Holds whatever the call threw, of any type, so the helpers below can rethrow and classify it
    // later.
    std::exception_ptr failure;
};

// Returns as soon as the coroutine has suspended, long before the transfer ends, and the caller
// then polls finished. The client is taken by reference and must outlive the call. The Call is
// shared, so it stays valid for whichever of the test and the coroutine touches it last.
std::shared_ptr<Call> start(HTTPClient &client, HTTPRequest request, std::stop_token token = {})
{
    auto call = std::make_shared<Call>();
    // The arguments are coroutine parameters, not captures. A lambda's captures live in the lambda
    // object, and that object is a temporary gone at the end of this statement, whereas parameters
    // are copied into the coroutine frame.
    [](HTTPClient &client, HTTPRequest request, std::stop_token token,
       std::shared_ptr<Call> call) -> QCoro::Task<void> {
        try {
            call->response = co_await client.data(std::move(request), token);
        } catch (...) {
            call->failure = std::current_exception();
        }
        call->finished = true;
    }(client, std::move(request), std::move(token), call);
    return call;
}

// Gives the short names the table tests expect: "none" without a failure, "cancelled" for a
// CancellationError, and "other" for anything else. A TransportError gives the key of its
// QNetworkReply::NetworkError, for example "TimeoutError" or "ProtocolFailure".
QString errorName(const Call &call)
{
    if (!call.failure)
        return QStringLiteral("none");
    try {
        std::rethrow_exception(call.failure);
    } catch (const CancellationError &) {
        return QStringLiteral("cancelled");
    } catch (const TransportError &error) {
        return QString::fromLatin1(
            QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error.code()));
    } catch (...) {
    }
    return QStringLiteral("other");
}

// Records what a streamed transfer hands over; optionally refuses at the head or at a piece.
class RecordingSink : public HTTPBodySink {
public:
    // The head is recorded before the refusal, so a refusing sink still shows that begin() ran
    // exactly once.
    QCoro::Task<void> begin(HTTPResponse head, std::stop_token) override
    {
        heads.append(head);
        if (refuseHead)
            throw std::runtime_error("refused at the head");
        co_return;
    }
    QCoro::Task<void> write(QByteArray piece, std::stop_token) override
    {
        // A piece arriving before any head becomes an "other" failure instead of passing silently.
        if (heads.isEmpty())
            throw std::logic_error("a piece before the head");
        body.append(piece);
        ++pieces;
        // The piece is stored before the check, so body ends with the piece that crossed the
        // limit. With a limit of 1,048,576, the refusal comes on the first write that takes the
        // total past it. A limit of -1 turns the check off.
        if (refuseAfterBytes >= 0 && body.size() > refuseAfterBytes)
            throw std::runtime_error("refused a piece");
        co_return;
    }

    QList<HTTPResponse> heads;
    QByteArray body;
    int pieces = 0;
    bool refuseHead = false;
    qint64 refuseAfterBytes = -1;
};

// Same as start(), but for stream() with a default stop token. The sink is taken by reference and
// must outlive the call.
std::shared_ptr<Call> startStream(HTTPClient &client, HTTPRequest request, HTTPBodySink &sink)
{
    auto call = std::make_shared<Call>();
    [](HTTPClient &client, HTTPRequest request, HTTPBodySink &sink,
       std::shared_ptr<Call> call) -> QCoro::Task<void> {
        try {
            call->response = co_await client.stream(std::move(request), sink, {});
        } catch (...) {
            call->failure = std::current_exception();
        }
        call->finished = true;
    }(client, std::move(request), sink, call);
    return call;
}

// True only when a failure is stored and it is an Error or derives from one. Without a failure it
// is false.
template <typename Error> bool failedWith(const Call &call)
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

// Qt Test runs each private slot as one test, and calls init() before every one. Each *_data slot
// builds a table, and its namesake runs once per row.
class TestNetworkHTTPClient : public QObject {
    Q_OBJECT
private slots:
    void init();
    void makesItsManagerOnTheFirstRequest();
    void sendsTheRequestHeadersAndReturnsTheResponse();
    void statusAnswersAreResponsesNotFailures_data();
    void statusAnswersAreResponsesNotFailures();
    void bodyCeiling_data();
    void bodyCeiling();
    void truncatedBodyIsATransportFailure();
    void successNeedsOneFraming_data();
    void successNeedsOneFraming();
    void refusedConnectionIsATransportFailure();
    void stopAbortsTheTransfer();
    void inactivityTimeOutIsNotACancellation();
    void compressedSuccessIsATransportFailure_data();
    void compressedSuccessIsATransportFailure();
    void redirects_data();
    void redirects();
    void deadlineEndsAnAnsweringTransfer();
    void streamHandsTheBodyOverInOrder();
    void sinkRefusalAbortsTheTransfer_data();
    void sinkRefusalAbortsTheTransfer();

private:
    // Replaced by init() for every test, which destroys the previous server and client.
    std::unique_ptr<ScriptedHTTPServer> m_server;
    std::unique_ptr<NetworkHTTPClient> m_client;
};

void TestNetworkHTTPClient::init()
{
    m_server = std::make_unique<ScriptedHTTPServer>();
    QVERIFY(m_server->listen());
    m_client = std::make_unique<NetworkHTTPClient>();
}

void TestNetworkHTTPClient::makesItsManagerOnTheFirstRequest()
{
    m_server->setResponse(QStringLiteral("/projects"), ScriptedResponse::json("[1,2,3]"));
    // Constructing the client alone does not create a manager.
    QVERIFY(!m_client->hasManager());

    // A request stopped before it starts sends nothing and sets nothing up.
    std::stop_source stopped;
    stopped.request_stop();
    auto cancelled =
        start(*m_client, {m_server->url(QStringLiteral("/projects")), {}, 30s, -1}, stopped.get_token());
    QTRY_VERIFY(cancelled->finished);
    QVERIFY(failedWith<CancellationError>(*cancelled));
    QVERIFY(!m_client->hasManager());

    auto first = start(*m_client, {m_server->url(QStringLiteral("/projects")), {}, 30s, -1});
    // The manager already exists when start() returns, before any answer has arrived.
    QVERIFY(m_client->hasManager());
    QTRY_VERIFY(first->finished);
    QCOMPARE(errorName(*first), QStringLiteral("none"));
    QCOMPARE(first->response->body, QByteArray("[1,2,3]"));

    // The same manager serves the next request.
    auto second = start(*m_client, {m_server->url(QStringLiteral("/projects")), {}, 30s, -1});
    QTRY_VERIFY(second->finished);
    QCOMPARE(errorName(*second), QStringLiteral("none"));
    // Two requests and not three, because the stopped one never reached the server.
    QCOMPARE(m_server->requests().size(), 2);
}

void TestNetworkHTTPClient::sendsTheRequestHeadersAndReturnsTheResponse()
{
    ScriptedResponse scripted;
    // The mixed-case media type with a parameter and blanks must come back below as plain
    // lower-case "application/json".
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
    // Header lookup ignores letter case, as the next line checks with the upper-case spelling.
    QCOMPARE(call->response->header("x-custom-thing"), std::optional<QByteArray>("42"));
    QCOMPARE(call->response->header("X-CUSTOM-THING"), std::optional<QByteArray>("42"));
    QVERIFY(!call->response->header("X-Missing"));

    QCOMPARE(m_server->requests().size(), 1);
    const RecordedRequest sent = m_server->requests().first();
    QCOMPARE(sent.method, QByteArray("GET"));
    QCOMPARE(sent.path, QByteArray("/projects"));
    QCOMPARE(sent.header("Accept"), std::optional<QByteArray>("application/json"));
    // Bodies must arrive as sent, so that their announced length can be checked.
    QCOMPARE(sent.header("Accept-Encoding"), std::optional<QByteArray>("identity"));
    // The request asked for none of these headers, and none of them may reach the server.
    for (const char *name :
         {"Authorization", "Cookie", "Cache-Control", "If-None-Match", "If-Modified-Since", "Range"})
        QVERIFY2(!sent.header(name), name);
}

void TestNetworkHTTPClient::statusAnswersAreResponsesNotFailures_data()
{
    QTest::addColumn<int>("status");
    // Covers no-content, not-modified, client-error and server-error answers. All of them must
    // come back as responses carrying their own headers.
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
    auto call = start(*m_client, {m_server->url(QStringLiteral("/x")), {}, 30s, -1});
    QTRY_VERIFY(call->finished);
    QVERIFY(!call->failure);
    QCOMPARE(call->response->statusCode, std::optional<int>(status));
    QCOMPARE(call->response->header("retry-after"), std::optional<QByteArray>("120"));
}

void TestNetworkHTTPClient::bodyCeiling_data()
{
    QTest::addColumn<int>("framing");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("accepted");
    // The ceiling is inclusive: 100000 bytes pass and 100001 fail, for both framings. The chunked
    // rows check the limit without a length announced in advance, and the 2,000,000-byte row
    // checks that a large excess ends in the same error.
    const qint64 limit = 100000;
    using F = ScriptedResponse::Framing;
    QTest::newRow("length, at the ceiling") << int(F::contentLength) << limit << true;
    QTest::newRow("length, one byte over") << int(F::contentLength) << limit + 1 << false;
    QTest::newRow("chunked, at the ceiling") << int(F::chunked) << limit << true;
    QTest::newRow("chunked, one byte over") << int(F::chunked) << limit + 1 << false;
    QTest::newRow("chunked, far over") << int(F::chunked) << limit * 20 << false;
}

void TestNetworkHTTPClient::bodyCeiling()
{
    QFETCH(int, framing);
    QFETCH(qint64, size);
    QFETCH(bool, accepted);
    ScriptedResponse scripted;
    scripted.framing = ScriptedResponse::Framing(framing);
    scripted.body = QByteArray(size, 'v');
    m_server->setResponse(QStringLiteral("/big"), scripted);
    // This limit must equal the one used to build the rows in bodyCeiling_data().
    auto call = start(*m_client, {m_server->url(QStringLiteral("/big")), {}, 30s, 100000});
    QTRY_VERIFY(call->finished);
    if (accepted) {
        QVERIFY(!call->failure);
        QCOMPARE(call->response->body.size(), size);
    } else {
        QVERIFY(failedWith<BodyTooLargeError>(*call));
        // A body over the ceiling must never be taken for a stop requested by the caller.
        QVERIFY(!isCancellation(call->failure, {}));
        try {
            std::rethrow_exception(call->failure);
        } catch (const BodyTooLargeError &error) {
            QCOMPARE(error.limit(), qint64(100000));
            QCOMPARE(error.code(), QNetworkReply::UnknownContentError);
            QCOMPARE(failureMessage(call->failure), error.message());
        }
    }
}

void TestNetworkHTTPClient::truncatedBodyIsATransportFailure()
{
    ScriptedResponse scripted;
    scripted.body = "[{\"id\":";
    // The answer announces 5000 bytes but sends only a few, so the body ends short of its length.
    // No partial response may come back with the error.
    scripted.announcedLength = 5000;
    m_server->setResponse(QStringLiteral("/cut"), scripted);
    auto call = start(*m_client, {m_server->url(QStringLiteral("/cut")), {}, 30s, -1});
    QTRY_VERIFY(call->finished);
    QVERIFY(failedWith<TransportError>(*call));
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

void TestNetworkHTTPClient::successNeedsOneFraming_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    // cut and whole are 1500 and 4000 bytes; only whole matches the announced length of 4000.
    const QByteArray cut(1500, 'c');
    const QByteArray whole(4000, 'w');
    // Two chunks of 2000 bytes, each headed by its size in hex as chunked framing requires, then
    // the terminating zero-size chunk. That makes 4000 bytes in all.
    const QByteArray chunks =
        "7d0\r\n" + QByteArray(2000, 'w') + "\r\n7d0\r\n" + QByteArray(2000, 'w') + "\r\n0\r\n\r\n";
    // With neither a length nor chunked framing, only the closing connection marks the end, so a
    // cut-off body looks the same as a whole one.
    QTest::newRow("no length, closes after 1,500 bytes") << QByteArray() << cut << "ProtocolFailure";
    QTest::newRow("length with a letter")
        << QByteArray("Content-Length: 4000x\r\n") << cut << "ProtocolFailure";
    // A plus sign makes the length a signed number, which is refused even though the body matches
    // it.
    QTest::newRow("signed length") << QByteArray("Content-Length: +4000\r\n") << whole << "ProtocolFailure";
    QTest::newRow("empty length") << QByteArray("Content-Length: \r\n") << cut << "ProtocolFailure";
    // Qt joins repeated fields into one value and reads its first number.
    QTest::newRow("two conflicting lengths")
        << QByteArray("Content-Length: 1500\r\nContent-Length: 4000\r\n") << cut << "ProtocolFailure";
    // Refused as well: the body matches either, but a duplicated length only comes from a broken or
    // crafted answer, and Qt hands over one joined value that no longer says which field it took.
    QTest::newRow("two equal lengths")
        << QByteArray("Content-Length: 4000\r\nContent-Length: 4000\r\n") << whole << "ProtocolFailure";
    // A list in one field is refused the same way as two separate fields.
    QTest::newRow("a list in one field")
        << QByteArray("Content-Length: 4000, 4000\r\n") << whole << "ProtocolFailure";
    QTest::newRow("chunked and a length")
        << QByteArray("Transfer-Encoding: chunked\r\nContent-Length: 4000\r\n") << chunks
        << "ProtocolFailure";
    // Chunked framing is accepted only as the sole transfer coding.
    QTest::newRow("another coding before chunked")
        << QByteArray("Transfer-Encoding: gzip, chunked\r\n") << chunks << "ProtocolFailure";
    QTest::newRow("valid length") << QByteArray("Content-Length: 4000\r\n") << whole << "none";
    // A zero length with an empty body is a valid, whole answer.
    QTest::newRow("zero length") << QByteArray("Content-Length: 0\r\n") << QByteArray() << "none";
    QTest::newRow("chunked") << QByteArray("Transfer-Encoding: chunked\r\n") << chunks << "none";
    QTest::newRow("chunked, other letter case")
        << QByteArray("transfer-encoding: Chunked\r\n") << chunks << "none";
}

// A successful body is data only when the answer says where it ends; anything else could be a body cut
// off by a dropped connection and must not be taken for a whole one.
void TestNetworkHTTPClient::successNeedsOneFraming()
{
    QFETCH(QByteArray, fields);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    ScriptedResponse scripted;
    // A raw answer gives each row exact control over its header lines. Connection: close lets the
    // server end an unframed body by closing.
    scripted.raw =
        "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nConnection: close\r\n" + fields + "\r\n" + body;
    m_server->setResponse(QStringLiteral("/framed"), scripted);
    // Every row runs through both data() and stream(), and the two must agree on the error name.
    for (const bool streamed : {false, true}) {
        RecordingSink sink;
        const HTTPRequest request{m_server->url(QStringLiteral("/framed")), {}, 30s, -1};
        auto call = streamed ? startStream(*m_client, request, sink) : start(*m_client, request);
        QTRY_VERIFY(call->finished);
        QCOMPARE(errorName(*call), expected);
        if (expected == QLatin1String("none")) {
            // data() puts the body in the response, while stream() hands it to the sink. So
            // exactly one of the two holds it, and the sum is 4000 for a non-empty body and 0 for
            // the zero-length row.
            QCOMPARE(call->response->body.size() + sink.body.size(), qsizetype(4000 * !body.isEmpty()));
        } else {
            QVERIFY(!call->response);
            QVERIFY(!isCancellation(call->failure, {}));
            // The framing is judged from the head, before any piece is handed to the sink.
            QCOMPARE(sink.body, QByteArray()); // not one byte reached the sink
        }
    }
}

void TestNetworkHTTPClient::refusedConnectionIsATransportFailure()
{
    // Port 0 picks a free port. Closing it at once leaves a port with nothing listening, so the
    // connection is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    auto call = start(*m_client, {QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), {}, 30s, -1});
    QTRY_VERIFY(call->finished);
    QCOMPARE(errorName(*call), QStringLiteral("ConnectionRefusedError"));
    QVERIFY(!isCancellation(call->failure, {}));
    QVERIFY(!failureMessage(call->failure).isEmpty());
}

void TestNetworkHTTPClient::stopAbortsTheTransfer()
{
    ScriptedResponse scripted;
    // With hold set, the server records the request but leaves it unanswered until releaseHeld().
    scripted.hold = true;
    m_server->setResponse(QStringLiteral("/held"), scripted);
    std::stop_source source;
    auto call = start(*m_client, {m_server->url(QStringLiteral("/held")), {}, 30s, -1}, source.get_token());
    // Waiting until the request is held makes the stop hit a transfer in flight, not one that has
    // yet to be sent.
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
    QCOMPARE(int(m_server->requests().size()), before);
}

void TestNetworkHTTPClient::inactivityTimeOutIsNotACancellation()
{
    ScriptedResponse scripted;
    scripted.hold = true;
    m_server->setResponse(QStringLiteral("/slow"), scripted);
    // The server stays silent, so the 150 ms inactivity time-out fires. That must be a
    // TransportError with TimeoutError, and must not be a cancellation.
    auto call = start(*m_client, {m_server->url(QStringLiteral("/slow")), {}, 150ms, -1});
    QTRY_VERIFY(call->finished);
    QVERIFY(failedWith<TransportError>(*call));
    QVERIFY(!isCancellation(call->failure, {}));
    try {
        std::rethrow_exception(call->failure);
    } catch (const TransportError &error) {
        QCOMPARE(error.code(), QNetworkReply::TimeoutError);
    }
}

void TestNetworkHTTPClient::compressedSuccessIsATransportFailure_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("expected");
    QTest::newRow("200 gzip") << 200 << QByteArray("gzip") << "ProtocolFailure";
    QTest::newRow("200 br") << 200 << QByteArray("br") << "ProtocolFailure";
    // 206 counts as a success here, so a compressed body is refused for it as well.
    QTest::newRow("206 deflate") << 206 << QByteArray("deflate") << "ProtocolFailure";
    QTest::newRow("200 identity") << 200 << QByteArray("identity") << "none";
    // An error answer is an answer whatever its body looks like; nobody reads it as data.
    QTest::newRow("503 gzip") << 503 << QByteArray("gzip") << "none";
}

void TestNetworkHTTPClient::compressedSuccessIsATransportFailure()
{
    QFETCH(int, status);
    QFETCH(QByteArray, encoding);
    QFETCH(QString, expected);
    ScriptedResponse scripted;
    scripted.status = status;
    scripted.headers = {{"Content-Encoding", encoding}};
    // Not a valid stream of any encoding: a client that unpacked it would fail differently.
    scripted.body = QByteArray(4096, 'z');
    m_server->setResponse(QStringLiteral("/packed"), scripted);
    auto call = start(*m_client, {m_server->url(QStringLiteral("/packed")), {}, 30s, -1});
    QTRY_VERIFY(call->finished);
    QCOMPARE(errorName(*call), expected);
    if (expected == QLatin1String("none")) {
        QCOMPARE(call->response->statusCode, std::optional<int>(status));
        // The body comes back byte for byte, so an error answer is never decoded.
        QCOMPARE(call->response->body, scripted.body);
    }
}

void TestNetworkHTTPClient::redirects_data()
{
    QTest::addColumn<QStringList>("locations"); // Location of /r0, /r1, ...; "" ends the chain at /rN
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("requests"); // requests that reach this server
    // In redirects(), the words OTHER, SELF, HOSTNAME and HTTPS in a location are replaced with
    // URLs built from the two servers.
    const QString other = QStringLiteral("OTHER");
    QTest::newRow("relative, same origin") << QStringList{"/r1", ""} << "none" << 2;
    QTest::newRow("absolute, same origin") << QStringList{"SELF/r1", ""} << "none" << 2;
    // Five redirects from /r0 to /r5 are followed, making six requests. In the next row, the sixth
    // redirect is refused after six requests, so five is the most allowed.
    QTest::newRow("five hops") << QStringList{"/r1", "/r2", "/r3", "/r4", "/r5", ""} << "none" << 6;
    QTest::newRow("six hops") << QStringList{"/r1", "/r2", "/r3", "/r4", "/r5", "/r6", ""}
                              << "TooManyRedirectsError" << 6;
    // /r0 points at itself, so the loop stops at the same six requests as the row above.
    QTest::newRow("loop") << QStringList{"/r0"} << "TooManyRedirectsError" << 6;
    // A redirect to another origin is refused before it is followed, so only the first request
    // reaches this server.
    QTest::newRow("another port") << QStringList{other + "/r1"} << "InsecureRedirectError" << 1;
    // The same port under the name localhost counts as another origin, because the host differs
    // from the origin as written.
    QTest::newRow("another host, same port")
        << QStringList{"HOSTNAME/r1", ""} << "InsecureRedirectError" << 1;
    QTest::newRow("another scheme, same host and port")
        << QStringList{"HTTPS/r1", ""} << "InsecureRedirectError" << 1;
    QTest::newRow("within the origin, then out")
        << QStringList{"/r1", other + "/r2"} << "InsecureRedirectError" << 2;
}

void TestNetworkHTTPClient::redirects()
{
    QFETCH(QStringList, locations);
    QFETCH(QString, expected);
    QFETCH(int, requests);
    ScriptedHTTPServer otherServer;
    QVERIFY(otherServer.listen());
    const QString self = m_server->origin().toString();
    QUrl sameHostName = m_server->origin();
    // The port and path stay the same, and only the host name changes.
    sameHostName.setHost(QStringLiteral("localhost"));
    QUrl secure = m_server->origin();
    secure.setScheme(QStringLiteral("https"));
    for (int i = 0; i < locations.size(); ++i) {
        const QString path = QStringLiteral("/r%1").arg(i);
        // An empty entry ends the chain with a JSON answer.
        if (locations[i].isEmpty()) {
            m_server->setResponse(path, ScriptedResponse::json("\"arrived\""));
            continue;
        }
        QString location = locations[i];
        location.replace(QLatin1String("SELF"), self)
            .replace(QLatin1String("OTHER"), otherServer.origin().toString())
            .replace(QLatin1String("HOSTNAME"), sameHostName.toString())
            .replace(QLatin1String("HTTPS"), secure.toString());
        ScriptedResponse redirect;
        redirect.status = 302;
        redirect.headers = {{"Location", location.toUtf8()}};
        m_server->setResponse(path, redirect);
        // The other server answers every path, so a cross-origin hop that was wrongly followed
        // would show up in its request count.
        otherServer.setResponse(path, ScriptedResponse::json("\"elsewhere\""));
    }

    HTTPRequest request{m_server->url(QStringLiteral("/r0")), {{"Accept", "application/json"}}, 30s, -1};
    auto call = start(*m_client, request);
    QTRY_VERIFY(call->finished);
    QCOMPARE(errorName(*call), expected);
    if (expected == QLatin1String("none")) {
        QCOMPARE(call->response->statusCode, std::optional<int>(200));
        QCOMPARE(call->response->body, QByteArray("\"arrived\""));
    } else {
        QVERIFY(!isCancellation(call->failure, {}));
    }
    // Only the requests allowed by the row may reach this server.
    QCOMPARE(int(m_server->requests().size()), requests);
    // Nothing is ever asked of another origin.
    QCOMPARE(int(otherServer.requests().size()), 0);
}

void TestNetworkHTTPClient::deadlineEndsAnAnsweringTransfer()
{
    // Bytes keep coming well within the inactivity time-out, but the whole body takes far longer
    // than the deadline: a chunked body that is never finished.
    QTcpServer trickle;
    QVERIFY(trickle.listen(QHostAddress::LocalHost, 0));
    QList<QPointer<QTcpSocket>> sockets;
    QTimer drip;
    connect(&trickle, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *socket = trickle.nextPendingConnection();
        sockets.append(socket);
        // The head announces chunked framing, and the body that follows never ends.
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
    });
    connect(&drip, &QTimer::timeout, this, [&] {
        for (const auto &socket : sockets) {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                socket->write("1\r\n \r\n");
        }
    });
    drip.start(20);

    HTTPRequest request{
        QUrl(QStringLiteral("http://127.0.0.1:%1/slow").arg(trickle.serverPort())), {}, 1000ms, -1};
    // The deadline limits the whole transfer, unlike the time-out, which restarts with every byte
    // that arrives.
    request.deadline = 300ms;
    auto call = start(*m_client, request);
    QTRY_VERIFY_WITH_TIMEOUT(call->finished, 10000);
    QCOMPARE(errorName(*call), QStringLiteral("TimeoutError"));
    QVERIFY(!isCancellation(call->failure, {}));
    QCOMPARE(sockets.size(), 1);
    // After the deadline the client must drop the connection. QPointer turns null if the server's
    // socket was deleted meanwhile.
    QTRY_VERIFY(!sockets.first() || sockets.first()->state() != QAbstractSocket::ConnectedState);
}

void TestNetworkHTTPClient::streamHandsTheBodyOverInOrder()
{
    // 3 MiB in a changing byte pattern, so a piece that is dropped, repeated or reordered alters
    // the bytes and fails the comparison.
    QByteArray body(3 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(i * 7 % 251);
    ScriptedResponse scripted;
    scripted.headers = {{"Content-Type", "video/mp4"}};
    scripted.body = body;
    m_server->setResponse(QStringLiteral("/video"), scripted);

    RecordingSink sink;
    auto call = startStream(*m_client, {m_server->url(QStringLiteral("/video")), {}, 30s, -1}, sink);
    QTRY_VERIFY(call->finished);
    QCOMPARE(errorName(*call), QStringLiteral("none"));
    QCOMPARE(sink.heads.size(), 1);
    QCOMPARE(sink.heads.first().statusCode, std::optional<int>(200));
    QCOMPARE(sink.heads.first().mediaType, QStringLiteral("video/mp4"));
    QVERIFY(sink.body == body);
    // When streaming, the returned response carries the head only; the body went to the sink.
    QVERIFY(call->response->body.isEmpty());
    QCOMPARE(call->response->statusCode, std::optional<int>(200));
}

void TestNetworkHTTPClient::sinkRefusalAbortsTheTransfer_data()
{
    QTest::addColumn<bool>("atHead");
    QTest::newRow("at the head") << true;
    QTest::newRow("after the first megabyte") << false;
}

void TestNetworkHTTPClient::sinkRefusalAbortsTheTransfer()
{
    QFETCH(bool, atHead);
    ScriptedResponse scripted;
    // 8 MiB gives the refusal plenty of body left to cut short.
    scripted.body = QByteArray(8 * 1024 * 1024, 'b');
    m_server->setResponse(QStringLiteral("/big"), scripted);
    RecordingSink sink;
    sink.refuseHead = atHead;
    // Set in both rows; in the head row begin() throws first, so no piece is ever written.
    sink.refuseAfterBytes = 1024 * 1024;
    auto call = startStream(*m_client, {m_server->url(QStringLiteral("/big")), {}, 30s, -1}, sink);
    QTRY_VERIFY(call->finished);
    try {
        std::rethrow_exception(call->failure);
    } catch (const std::runtime_error &error) {
        QCOMPARE(QByteArray(error.what()),
                 atHead ? QByteArray("refused at the head") : QByteArray("refused a piece"));
    } catch (...) {
        // The sink's exception must reach the caller unchanged, not wrapped in a transport error.
        QFAIL("not the sink's own error");
    }
    QCOMPARE(sink.heads.size(), 1);
    // Reading stopped soon after the refusal, far before the end of the body.
    QVERIFY(sink.body.size() < 4 * 1024 * 1024);
}

// Runs without a GUI; the QCoreApplication event loop drives the coroutines whenever QTRY_* waits.
QTEST_GUILESS_MAIN(TestNetworkHTTPClient)
#include "tst_network_http_client.moc"
