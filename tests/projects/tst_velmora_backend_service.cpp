/*
 * Checks the backend service that loads the project list over HTTP. The tests cover its
 * Retry-After parsing, its user-facing error texts, the exact request it builds, how each status
 * and body maps to a list or a typed failure, a 16 MiB body ceiling, and cancellation before,
 * during and after the transfer. Two setups are used. FakeHTTPClient records requests and answers
 * from an in-process handler. The real NetworkHTTPClient talks to a local ScriptedHTTPServer,
 * which init starts. The clock stays fixed at kNow, so retry dates can be compared exactly.
 * Expected and verifyOutcome turn each outcome into a single check that a data table can drive.
 */
#include "async/Failure.h"
#include "network/NetworkHTTPClient.h"
#include "network/TransportError.h"
#include "projects/ReferenceDate.h"
#include "projects/VelmoraBackendService.h"

#include "ProjectTestSupport.h"
#include "support/FakeHTTPClient.h"
#include "support/ScriptedHTTPServer.h"
#include "support/TestClock.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// 16 * 1024 * 1024 = 16777216 bytes. This is the same value buildsTheRequest expects as the
// request's maxBodySize.
constexpr qint64 kCeiling = 16 * 1024 * 1024;

// The fixed current time for every test. Delay-seconds retry values are added to it.
const QDateTime kNow(QDate(2026, 10, 21), QTime(7, 0, 0), Qt::UTC);

QByteArray twoProjectsJson()
{
    return encodeProjects({sampleProject(1), sampleProject(2)});
}

// What a load ended with, in a form a data table can hold.
struct Expected {
    enum Kind { list, serviceError, decodingError } kind = list;
    QList<Project> projects;
    ProjectServiceError::Kind errorKind = ProjectServiceError::Kind::invalidResponse;
    // The factories leave status at 0 for every service error except unexpectedStatus, and
    // verifyOutcome checks statusCode() against this value.
    int status = 0;
    std::optional<QDateTime> retryAfter;

    static Expected ok(QList<Project> projects)
    {
        Expected e;
        e.projects = std::move(projects);
        return e;
    }
    static Expected decoding()
    {
        Expected e;
        e.kind = decodingError;
        return e;
    }
    static Expected serviceFailure(ProjectServiceError::Kind errorKind, int status = 0,
                                   std::optional<QDateTime> retryAfter = std::nullopt)
    {
        Expected e;
        e.kind = serviceError;
        e.errorKind = errorKind;
        e.status = status;
        e.retryAfter = retryAfter;
        return e;
    }
    static Expected unexpected(int status)
    {
        return serviceFailure(ProjectServiceError::Kind::unexpectedStatus, status);
    }
    static Expected rateLimited(std::optional<QDateTime> retryAfter)
    {
        return serviceFailure(ProjectServiceError::Kind::rateLimited, 0, retryAfter);
    }
    static Expected invalid() { return serviceFailure(ProjectServiceError::Kind::invalidResponse); }
};

// Gives the failure text shown by QVERIFY2 when a check fails. A null pointer prints a fixed
// placeholder.
QString describe(const std::exception_ptr &failure)
{
    return failure ? failureMessage(failure) : QStringLiteral("no failure");
}

void verifyOutcome(const Outcome<QList<Project>> &outcome, const Expected &expected)
{
    QVERIFY(outcome.finished);
    switch (expected.kind) {
    case Expected::list:
        QVERIFY2(!outcome.failure, qPrintable(describe(outcome.failure)));
        // The value is dereferenced only after the previous line has shown that there is no
        // failure.
        QCOMPARE(*outcome.value, expected.projects);
        break;
    case Expected::decodingError:
        QVERIFY2(outcome.failedWith<DecodingError>(), qPrintable(describe(outcome.failure)));
        break;
    case Expected::serviceError: {
        const auto error = outcome.error<ProjectServiceError>();
        QVERIFY2(error, qPrintable(describe(outcome.failure)));
        QCOMPARE(error->kind(), expected.errorKind);
        QCOMPARE(error->statusCode(), expected.status);
        QCOMPARE(error->retryAfter(), expected.retryAfter);
        break;
    }
    }
}

} // namespace

// These registrations let the data tables hold Expected, ScriptedResponse and the optional types
// in columns.
Q_DECLARE_METATYPE(Expected)
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(ScriptedResponse)

class TestVelmoraBackendService : public QObject {
    Q_OBJECT
private slots:
    void init();

    void retryDate_data();
    void retryDate();
    void errorMessages();
    void buildsTheRequest_data();
    void buildsTheRequest();
    void sendsOnlyTheAcceptHeader();
    void answers_data();
    void answers();
    void notAnHTTPResponseIsInvalid();
    void transportFailuresPassUnchanged();
    void bodyCeiling_data();
    void bodyCeiling();
    void cancelledBeforeSending();
    void cancelledDuringTheTransfer();
    void cancelledAfterTheResponse();

private:
    // load uses runToEnd. The cancellation-during-transfer test instead uses startTask, because it
    // must act while the request is held.
    std::shared_ptr<Outcome<QList<Project>>> load(VelmoraBackendService &service, std::stop_token token = {});

    std::unique_ptr<ScriptedHTTPServer> m_server;
    std::unique_ptr<NetworkHTTPClient> m_client;
    // The clock is built at kNow and is never advanced, so each test sees the same current time.
    TestClock m_clock{kNow};
};

void TestVelmoraBackendService::init()
{
    m_server = std::make_unique<ScriptedHTTPServer>();
    // The scripted server must bind a port before any test that uses origin() can run.
    QVERIFY(m_server->listen());
    m_client = std::make_unique<NetworkHTTPClient>();
}

std::shared_ptr<Outcome<QList<Project>>> TestVelmoraBackendService::load(VelmoraBackendService &service,
                                                                         std::stop_token token)
{
    return runToEnd<QList<Project>>([&service, token] { return service.loadProjects(token); });
}

void TestVelmoraBackendService::retryDate_data()
{
    QTest::addColumn<std::optional<QByteArray>>("value");
    QTest::addColumn<std::optional<QDateTime>>("expected");
    using V = std::optional<QByteArray>;
    using D = std::optional<QDateTime>;
    const D none;

    // A delay in seconds may have a fraction, an exponent or a plus sign. It is refused if it is
    // negative, surrounded by blanks, has a unit, is hexadecimal, is not finite, or overflows a
    // double.
    QTest::newRow("no header") << V() << none;
    QTest::newRow("120 seconds") << V("120") << D(kNow.addSecs(120));
    QTest::newRow("zero") << V("0") << D(kNow);
    QTest::newRow("fraction") << V("1.5") << D(kNow.addMSecs(1500));
    QTest::newRow("exponent") << V("1e3") << D(kNow.addSecs(1000));
    QTest::newRow("plus sign") << V("+5") << D(kNow.addSecs(5));
    QTest::newRow("negative") << V("-5") << none;
    QTest::newRow("blank before") << V(" 120") << none;
    QTest::newRow("blank after") << V("120 ") << none;
    QTest::newRow("unit") << V("120s") << none;
    QTest::newRow("garbage") << V("soon") << none;
    QTest::newRow("empty") << V("") << none;
    QTest::newRow("hexadecimal") << V("0x10") << none;
    QTest::newRow("infinity") << V("inf") << none;
    QTest::newRow("not a number") << V("nan") << none;
    // 1e400 is beyond a double's range and is refused. 1e300 is finite, so it is accepted and
    // capped at ReferenceDate::distantFuture().
    QTest::newRow("overflows a double") << V("1e400") << none;
    QTest::newRow("huge") << V("1e300") << D(ReferenceDate::distantFuture());
    QTest::newRow("beyond the farthest date") << V("99999999999999") << D(ReferenceDate::distantFuture());
    // Only the fixed GMT form of an HTTP date is accepted, and a date in the past is returned
    // unchanged. Trailing blanks, a missing zone, an impossible day, the two obsolete HTTP date
    // forms and ISO 8601 are all refused.
    QTest::newRow("HTTP date") << V("Wed, 21 Oct 2026 07:28:00 GMT")
                               << D(QDateTime(QDate(2026, 10, 21), QTime(7, 28), Qt::UTC));
    QTest::newRow("HTTP date in the past")
        << V("Thu, 01 Jan 2026 00:00:00 GMT") << D(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    QTest::newRow("HTTP date, blank after") << V("Wed, 21 Oct 2026 07:28:00 GMT ") << none;
    QTest::newRow("HTTP date without zone") << V("Wed, 21 Oct 2026 07:28:00") << none;
    QTest::newRow("HTTP date, day 32") << V("Wed, 32 Oct 2026 07:28:00 GMT") << none;
    QTest::newRow("RFC 850 date") << V("Wednesday, 21-Oct-26 07:28:00 GMT") << none;
    QTest::newRow("asctime date") << V("Wed Oct 21 07:28:00 2026") << none;
    QTest::newRow("ISO date") << V("2026-10-21T07:28:00Z") << none;
    QTest::newRow("non-ASCII bytes") << V("\xff\xfe") << none;
}

void TestVelmoraBackendService::retryDate()
{
    QFETCH(std::optional<QByteArray>, value);
    QFETCH(std::optional<QDateTime>, expected);
    // retryDate is static and takes the current time as an argument, so it can be tested without a
    // service or a clock.
    const std::optional<QDateTime> date = VelmoraBackendService::retryDate(value, kNow);
    // Presence is compared first, so *date is dereferenced only when a value is expected.
    QCOMPARE(date.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*date, *expected);
}

void TestVelmoraBackendService::errorMessages()
{
    QCOMPARE(ProjectServiceError::unexpectedStatus(503).message(),
             QStringLiteral("Projects couldn’t be loaded (server status 503). Please try again later."));
    QCOMPARE(ProjectServiceError::unexpectedStatus(404).message(),
             QStringLiteral("Projects couldn’t be loaded (server status 404). Please try again later."));
    QCOMPARE(
        ProjectServiceError::rateLimited(kNow).message(),
        QStringLiteral("The server is receiving too many requests. Projects will update automatically when "
                       "you return to the app later."));
    // The rate-limit message is the same whether or not a retry date is known.
    QCOMPARE(ProjectServiceError::rateLimited(std::nullopt).message(),
             ProjectServiceError::rateLimited(kNow).message());
    QCOMPARE(
        ProjectServiceError::invalidResponse().message(),
        QStringLiteral("The server returned an invalid response. Projects will be checked again when you "
                       "return to the app."));
}

void TestVelmoraBackendService::buildsTheRequest_data()
{
    QTest::addColumn<QUrl>("baseURL");
    QTest::addColumn<QUrl>("expected");
    // The service appends /projects to the base URL's path: a trailing slash is not doubled, a
    // port is kept, and a base path is kept in front.
    QTest::newRow("origin") << QUrl("https://api.velmora.example")
                            << QUrl("https://api.velmora.example/projects");
    QTest::newRow("origin with slash")
        << QUrl("https://api.velmora.example/") << QUrl("https://api.velmora.example/projects");
    QTest::newRow("origin with port")
        << QUrl("http://127.0.0.1:8080") << QUrl("http://127.0.0.1:8080/projects");
    QTest::newRow("base with a path")
        << QUrl("https://velmora.example/api") << QUrl("https://velmora.example/api/projects");
}

void TestVelmoraBackendService::buildsTheRequest()
{
    QFETCH(QUrl, baseURL);
    QFETCH(QUrl, expected);
    FakeHTTPClient client([](const HTTPRequest &) { return FakeHTTPClient::response(200, "[]"); });
    VelmoraBackendService service(baseURL, client, m_clock.function());
    auto outcome = load(service);
    QVERIFY(outcome->finished);
    QVERIFY(!outcome->failure);

    QCOMPARE(client.requests.size(), 1);
    const HTTPRequest sent = client.requests.first();
    QCOMPARE(sent.url, expected);
    QVERIFY(!sent.url.hasQuery());
    // The headers must be exactly Accept: application/json. Any extra header makes the comparison
    // fail.
    QCOMPARE(sent.headers, (HTTPHeaders{{"Accept", "application/json"}}));
    // The service asks for a 30 s timeout and a body limit equal to kCeiling.
    QCOMPARE(sent.timeout, std::chrono::milliseconds(30000));
    QCOMPARE(sent.maxBodySize, qint64(16777216));
    // projectsRequest() must equal what was actually sent, so the request can be inspected without
    // sending it.
    QCOMPARE(sent, service.projectsRequest());
}

void TestVelmoraBackendService::sendsOnlyTheAcceptHeader()
{
    // This test goes through the real client and server, because only the wire shows headers added
    // below the HTTPRequest level.
    m_server->setResponse("/projects", ScriptedResponse::json("[]"));
    VelmoraBackendService service(m_server->origin(), *m_client, m_clock.function());
    auto outcome = load(service);
    QVERIFY(outcome->finished);
    QVERIFY(!outcome->failure);

    QCOMPARE(m_server->requests().size(), 1);
    const RecordedRequest sent = m_server->requests().first();
    QCOMPARE(sent.method, QByteArray("GET"));
    QCOMPARE(sent.path, QByteArray("/projects"));
    QCOMPARE(sent.header("Accept"), std::optional<QByteArray>("application/json"));
    // No credentials, cache validators or body headers may reach the server on this GET request.
    for (const char *name : {"Authorization", "Cookie", "Cache-Control", "Pragma", "If-None-Match",
                             "If-Modified-Since", "Content-Length", "Content-Type"})
        QVERIFY2(!sent.header(name), name);
}

void TestVelmoraBackendService::answers_data()
{
    QTest::addColumn<ScriptedResponse>("response");
    QTest::addColumn<Expected>("expected");

    // Builds a response with no Content-Type and an empty body unless they are given, unlike
    // ScriptedResponse::json.
    auto status = [](int code, HTTPHeaders headers = {}, QByteArray body = {}) {
        ScriptedResponse response;
        response.status = code;
        response.headers = std::move(headers);
        response.body = std::move(body);
        return response;
    };
    // A 429 carrying a single Retry-After header with the given raw value.
    auto retryAfter = [&](const QByteArray &value) { return status(429, {{"Retry-After", value}}); };

    QTest::newRow("200 list") << ScriptedResponse::json(twoProjectsJson())
                              << Expected::ok({sampleProject(1), sampleProject(2)});
    QTest::newRow("200 empty array") << ScriptedResponse::json("[]") << Expected::ok({});
    // The media type is not required. A 200 response with an HTML type also ends up as a decoding
    // error, so the body decides the outcome.
    QTest::newRow("200 without a media type")
        << status(200, {}, twoProjectsJson()) << Expected::ok({sampleProject(1), sampleProject(2)});
    // A top-level object instead of an array fails decoding.
    QTest::newRow("200 object") << ScriptedResponse::json("{\"projects\":[]}") << Expected::decoding();
    QJsonObject nameless = sampleProject(2).toJson();
    nameless.remove("name");
    // chopped(1) removes the closing bracket of the one-project array. Appending a comma, the
    // project without a name and a bracket then gives a two-element array whose second element
    // fails to decode.
    QTest::newRow("200 malformed project")
        << ScriptedResponse::json(encodeProjects({sampleProject(1)}).chopped(1) + "," +
                                  QJsonDocument(nameless).toJson(QJsonDocument::Compact) + "]")
        << Expected::decoding();
    QTest::newRow("200 isCurrent as text")
        << ScriptedResponse::json(twoProjectsJson().replace("\"isCurrent\":true", "\"isCurrent\":\"true\""))
        << Expected::decoding();
    QTest::newRow("200 HTML") << status(200, {{"Content-Type", "text/html"}}, "<html></html>")
                              << Expected::decoding();
    // An empty 200 body is a decoding failure, not an empty list.
    QTest::newRow("200 empty body") << status(200) << Expected::decoding();
    // Only status 200 is accepted. A 201 with a valid list, and each status in the loop below, are
    // reported as unexpectedStatus together with the code.
    QTest::newRow("201 with a list") << ScriptedResponse::json(twoProjectsJson(), 201)
                                     << Expected::unexpected(201);
    for (int code : {204, 304, 404, 500, 503})
        QTest::addRow("%d", code) << status(code, {}, twoProjectsJson()) << Expected::unexpected(code);
    // For a 429, the Retry-After header is parsed by the same rules as retryDate. An unparsable
    // value still gives rateLimited, with no date.
    QTest::newRow("429 seconds") << retryAfter("120") << Expected::rateLimited(kNow.addSecs(120));
    QTest::newRow("429 zero") << retryAfter("0") << Expected::rateLimited(kNow);
    QTest::newRow("429 HTTP date") << retryAfter("Wed, 21 Oct 2026 07:28:00 GMT")
                                   << Expected::rateLimited(
                                          QDateTime(QDate(2026, 10, 21), QTime(7, 28), Qt::UTC));
    QTest::newRow("429 negative") << retryAfter("-5") << Expected::rateLimited(std::nullopt);
    QTest::newRow("429 garbage") << retryAfter("later, please") << Expected::rateLimited(std::nullopt);
    QTest::newRow("429 huge") << retryAfter("1e300") << Expected::rateLimited(ReferenceDate::distantFuture());
    QTest::newRow("429 no header") << status(429, {}, twoProjectsJson())
                                   << Expected::rateLimited(std::nullopt);
    // The header name is matched without regard to case.
    QTest::newRow("429 header name in lower case")
        << status(429, {{"retry-after", "60"}}) << Expected::rateLimited(kNow.addSecs(60));
}

void TestVelmoraBackendService::answers()
{
    QFETCH(ScriptedResponse, response);
    QFETCH(Expected, expected);
    m_server->setResponse("/projects", response);
    VelmoraBackendService service(m_server->origin(), *m_client, m_clock.function());
    auto outcome = load(service);
    verifyOutcome(*outcome, expected);
    // Each load sends exactly one request, whatever the answer, so failures are not retried.
    QCOMPARE(m_server->requestCount("/projects"), 1);
}

void TestVelmoraBackendService::notAnHTTPResponseIsInvalid()
{
    FakeHTTPClient client([](const HTTPRequest &) {
        // The response keeps its default-constructed status, which the service must report as
        // invalidResponse rather than decode the body.
        HTTPResponse response;
        response.body = twoProjectsJson();
        return response;
    });
    VelmoraBackendService service(QUrl("https://api.velmora.example"), client, m_clock.function());
    verifyOutcome(*load(service), Expected::invalid());
}

void TestVelmoraBackendService::transportFailuresPassUnchanged()
{
    // A transport failure must come out as the client's TransportError with its code, not wrapped
    // in a ProjectServiceError.
    FakeHTTPClient client; // no handler: the connection is refused
    VelmoraBackendService service(QUrl("https://api.velmora.example"), client, m_clock.function());
    auto outcome = load(service);
    QVERIFY(outcome->finished);
    const auto error = outcome->error<TransportError>();
    QVERIFY(error);
    QCOMPARE(error->code(), QNetworkReply::ConnectionRefusedError);
    QVERIFY(!outcome->failedWith<ProjectServiceError>());
}

void TestVelmoraBackendService::bodyCeiling_data()
{
    // framing is stored as an int because the data table holds the enum that way. An announced
    // value of 1 means advertising a huge Content-Length, and -1 means the default framing.
    QTest::addColumn<int>("framing");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<bool>("accepted");
    using F = ScriptedResponse::Framing;
    // The ceiling is inclusive for both framings: kCeiling bytes are accepted and kCeiling + 1 are
    // refused.
    QTest::newRow("length at the ceiling") << int(F::contentLength) << kCeiling << qint64(-1) << true;
    QTest::newRow("length one byte over") << int(F::contentLength) << kCeiling + 1 << qint64(-1) << false;
    // Only 2 bytes are sent, but the announced length alone is enough for the response to be
    // refused.
    QTest::newRow("announced far over, little sent")
        << int(F::contentLength) << qint64(2) << qint64(1) << false;
    QTest::newRow("chunked at the ceiling") << int(F::chunked) << kCeiling << qint64(-1) << true;
    QTest::newRow("chunked one byte over") << int(F::chunked) << kCeiling + 1 << qint64(-1) << false;
    // Without a length the bytes are counted as they come (a close-delimited body is refused earlier).
    QTest::newRow("chunked far over") << int(F::chunked) << kCeiling + 4096 << qint64(-1) << false;
}

void TestVelmoraBackendService::bodyCeiling()
{
    QFETCH(int, framing);
    QFETCH(qint64, size);
    QFETCH(qint64, announced);
    QFETCH(bool, accepted);

    // A valid empty list padded with white space to the exact size.
    QByteArray body(size, ' ');
    body[0] = '[';
    body[size - 1] = ']';
    ScriptedResponse response = ScriptedResponse::json(body);
    response.framing = ScriptedResponse::Framing(framing);
    if (announced == 1)
        response.announcedLength = 1024 * kCeiling; // far more than is ever sent
    m_server->setResponse("/projects", response);

    VelmoraBackendService service(m_server->origin(), *m_client, m_clock.function());
    auto outcome = load(service);
    // A body over the ceiling is reported as invalidResponse, not as a transport or decoding
    // failure.
    verifyOutcome(*outcome, accepted ? Expected::ok({}) : Expected::invalid());
}

void TestVelmoraBackendService::cancelledBeforeSending()
{
    FakeHTTPClient client([](const HTTPRequest &) { return FakeHTTPClient::response(200, "[]"); });
    VelmoraBackendService service(QUrl("https://api.velmora.example"), client, m_clock.function());
    std::stop_source source;
    // When the token is stopped before the load, the load fails with CancellationError and sends
    // no request.
    source.request_stop();
    auto outcome = load(service, source.get_token());
    QVERIFY(outcome->finished);
    QVERIFY(outcome->failedWith<CancellationError>());
    QVERIFY(client.requests.isEmpty());
}

void TestVelmoraBackendService::cancelledDuringTheTransfer()
{
    ScriptedResponse response = ScriptedResponse::json(twoProjectsJson());
    // hold makes the server keep the request without answering until releaseHeld is called.
    response.hold = true;
    m_server->setResponse("/projects", response);
    VelmoraBackendService service(m_server->origin(), *m_client, m_clock.function());
    std::stop_source source;
    auto outcome = startTask<QList<Project>>([&] { return service.loadProjects(source.get_token()); });
    // A held count of 1 shows that the request reached the server before the stop is requested.
    QTRY_COMPARE(m_server->heldCount(), 1);
    QVERIFY(!outcome->finished);

    source.request_stop();
    QTRY_VERIFY(outcome->finished);
    QVERIFY(outcome->failedWith<CancellationError>());
    // The failure must be recognised as a cancellation caused by this particular token.
    QVERIFY(isCancellation(outcome->failure, source.get_token()));
    m_server->releaseHeld(); // the connection is gone; nothing is answered
}

void TestVelmoraBackendService::cancelledAfterTheResponse()
{
    // The response arrives complete, but the task was cancelled meanwhile: the list is dropped.
    std::stop_source source;
    // The handler stops the token while the request is being answered and still returns a full,
    // valid response. The service must check the token again after the response arrives.
    FakeHTTPClient client([&source](const HTTPRequest &) {
        source.request_stop();
        return FakeHTTPClient::response(200, twoProjectsJson(), "application/json");
    });
    VelmoraBackendService service(QUrl("https://api.velmora.example"), client, m_clock.function());
    auto outcome = load(service, source.get_token());
    QVERIFY(outcome->finished);
    QVERIFY(outcome->failedWith<CancellationError>());
    QCOMPARE(client.requests.size(), 1);

    // The same for an error status: cancellation wins over the server's answer.
    std::stop_source second;
    // The same handler setup with a 429 answer shows that cancellation also takes precedence over
    // an error status.
    client.setHandler([&second](const HTTPRequest &) {
        second.request_stop();
        return FakeHTTPClient::response(429);
    });
    outcome = load(service, second.get_token());
    QVERIFY(outcome->failedWith<CancellationError>());
}

QTEST_GUILESS_MAIN(TestVelmoraBackendService)
#include "tst_velmora_backend_service.moc"
