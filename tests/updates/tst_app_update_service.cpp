/*
 * Tests how the update service fetches and vets the latest release, either through the production
 * client against a local scripted server or through a fake client that records requests and
 * returns scripted answers. Each test builds a service from a client, a feed URL and the accepted
 * download host, runs latestRelease through fetch(), and compares the described failure ("ok" when
 * none) with the expected name. Together they pin down the exact request, a 65536-byte body
 * ceiling, per-feed download rules, the order of checks, pass-through of transport errors, and
 * cancellation before, during and after a transfer. init and cleanup give each test a fresh server
 * and client.
 */
#include "UpdateTestSupport.h"
#include "network/TransportError.h"

#include "network/NetworkHTTPClient.h"
#include "support/FakeHTTPClient.h"
#include "support/ScriptedHTTPServer.h"
#include "updates/AppUpdateService.h"

#include <QTest>

#include <stdexcept>

using UpdateTest::describe;
using UpdateTest::Outcome;

// Registered so Framing values can be stored in data-driven test columns.
Q_DECLARE_METATYPE(ScriptedResponse::Framing)

namespace {

// The feed of this build; the service reads it unless given another.
const QString feedPath = ReleaseFeed::native().path;

// A release that passes the rules of this build's feed on the host `host`.
AppRelease nativeRelease(const QString &host)
{
    // Build 11 with this feed's download suffix, so the release meets the native feed's rules when
    // its link points at `host`.
    return UpdateTest::validRelease(11, host, ReleaseFeed::native().downloadSuffix);
}

// A release JSON body padded with spaces to exactly `size` bytes.
QByteArray paddedRelease(const AppRelease &release, qsizetype size)
{
    QByteArray body = release.encode();
    // Spaces after the JSON keep it valid while fixing the byte count; `size` must be at least the
    // encoded length, and callers pass 65536 or more.
    body.append(QByteArray(size - body.size(), ' '));
    return body;
}

} // namespace

// The feed client against a scripted server on 127.0.0.1 with the production transport, and
// against the in-memory transport where the exact request or a response the server cannot produce
// matters.
class TestAppUpdateService : public QObject {
    Q_OBJECT

private:
    // Created in init and deleted in cleanup for each test; transportFailurePassesUnchanged
    // deletes it early and sets it to null, so cleanup's delete does nothing there.
    ScriptedHTTPServer *m_server = nullptr;
    // Has no parent, so cleanup must delete it explicitly.
    NetworkHTTPClient *m_client = nullptr;
    // Holds each outcome until the test object goes away, so a request that outlives fetch's wait
    // still writes into live memory.
    QList<std::shared_ptr<Outcome<AppRelease>>> m_outcomes;

    AppRelease releaseOnServer() const { return nativeRelease(QStringLiteral("127.0.0.1")); }

    // Starts latestRelease with `token`, has capture write its result into a shared outcome, and
    // spins the event loop for up to 10 seconds; if nothing arrives it returns a finished outcome
    // carrying a runtime_error instead of the captured one.
    Outcome<AppRelease> fetch(AppUpdateService &service, std::stop_token token = {})
    {
        // Kept alive for the whole run: a request that never ends still writes its outcome later.
        auto outcome = std::make_shared<Outcome<AppRelease>>();
        m_outcomes.append(outcome);
        UpdateTest::capture(service.latestRelease(token), outcome.get());
        if (!QTest::qWaitFor([&] { return outcome->done; }, 10000))
            return {true, std::nullopt,
                    std::make_exception_ptr(std::runtime_error("the request did not end"))};
        return *outcome;
    }

    // The feed of this build on the scripted server.
    QUrl feedURL() const { return ReleaseFeed::native().url(m_server->origin()); }
    // Download links are accepted on the website host, here the scripted server's.
    QString websiteHost() const { return AppRelease::websiteHost(m_server->origin()); }

private slots:
    void init()
    {
        // A fresh listening server per test gives each test an empty request log.
        m_server = new ScriptedHTTPServer(this);
        QVERIFY(m_server->listen());
        m_client = new NetworkHTTPClient;
    }

    void cleanup()
    {
        delete m_client;
        delete m_server;
    }

    void sendsTheFeedRequest()
    {
        // The server answers only on the feed path, so a request to any other path would not
        // return this release.
        m_server->setResponse(feedPath, ScriptedResponse::json(releaseOnServer().encode()));
        AppUpdateService service(*m_client, feedURL(), websiteHost());
        const auto outcome = fetch(service);
        // describe gives "ok" when there is no failure, so the failure is checked before the value
        // is dereferenced.
        QCOMPARE(describe(outcome.failure), QStringLiteral("ok"));
        QCOMPARE(*outcome.value, releaseOnServer());

        QCOMPARE(m_server->requests().size(), 1);
        const RecordedRequest request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, feedPath.toUtf8());
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
        // A GET with no body carries neither credentials nor a length header.
        QVERIFY(!request.header("Authorization"));
        QVERIFY(!request.header("Content-Length"));

        // A second call goes to the server again: nothing is answered from a local cache.
        fetch(service);
        QCOMPARE(m_server->requestCount(feedPath), 2);
    }

    // Uses the fake client because timeout and body ceiling are fields of the request that the
    // server cannot see.
    void preparesExactlyTheFeedRequest()
    {
        FakeHTTPClient client(
            [&](const HTTPRequest &) { return FakeHTTPClient::response(200, releaseOnServer().encode()); });
        // Never contacted: the fake client only records the request and answers from its handler.
        const QUrl feed(QStringLiteral("https://www.duvazuda.example") + feedPath);
        AppUpdateService service(client, feed, UpdateTest::websiteHost);
        fetch(service);

        QCOMPARE(client.requests.size(), 1);
        const HTTPRequest &request = client.requests.first();
        QCOMPARE(request.url, feed);
        // Compared as a whole, so an extra header would fail the test as well as a missing one.
        const HTTPHeaders expected{{"Accept", "application/json"}, {"Cache-Control", "no-cache"}};
        QCOMPARE(request.headers, expected);
        // A 20-second timeout and a 65536-byte ceiling, the limit that bodySizeCeiling probes at
        // 65536 and 65537 bytes.
        QCOMPARE(request.timeout, std::chrono::milliseconds(20000));
        QCOMPARE(request.maxBodySize, qint64(65536));
    }

    // Each framing is tried at the ceiling and one byte past it, so an off-by-one in the limit
    // shows up in both directions.
    void bodySizeCeiling_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<ScriptedResponse::Framing>("framing");
        QTest::addColumn<QString>("expected");
        using Framing = ScriptedResponse::Framing;
        QTest::newRow("65536 with length") << qsizetype(65536) << Framing::contentLength << "ok";
        QTest::newRow("65537 with length")
            << qsizetype(65537) << Framing::contentLength << "responseTooLarge";
        QTest::newRow("65536 chunked") << qsizetype(65536) << Framing::chunked << "ok";
        QTest::newRow("65537 chunked") << qsizetype(65537) << Framing::chunked << "responseTooLarge";
        // A body that ends when the connection closes could be cut short: the transport refuses it.
        QTest::newRow("65536 until close")
            << qsizetype(65536) << Framing::closeDelimited << "TransportError(399)";
        QTest::newRow("65537 until close")
            << qsizetype(65537) << Framing::closeDelimited << "TransportError(399)";
        // 2 << 20 is 2097152 bytes, 32 times the ceiling, and must still end as responseTooLarge.
        QTest::newRow("2 MiB chunked") << qsizetype(2 << 20) << Framing::chunked << "responseTooLarge";
    }

    void bodySizeCeiling()
    {
        QFETCH(qsizetype, size);
        QFETCH(ScriptedResponse::Framing, framing);
        QFETCH(QString, expected);
        // Padding makes the body exactly `size` bytes, so the ceiling is reached on the byte.
        ScriptedResponse response = ScriptedResponse::json(paddedRelease(releaseOnServer(), size));
        response.framing = framing;
        m_server->setResponse(feedPath, response);
        AppUpdateService service(*m_client, feedURL(), websiteHost());
        const auto outcome = fetch(service);
        QCOMPARE(describe(outcome.failure), expected);
        // Only rows that succeed have a release to compare.
        if (expected == QLatin1String("ok"))
            QCOMPARE(*outcome.value, releaseOnServer());
    }

    // Each platform's feed, read from its own path, accepts only its own kind of download.
    void feedRules_data()
    {
        QTest::addColumn<bool>("linuxFeed");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("macOS feed, disk image") << false << ".dmg"
                                                << "ok";
        QTest::newRow("macOS feed, Debian package") << false << ".deb"
                                                    << "invalidRelease";
        QTest::newRow("Linux feed, Debian package") << true << ".deb"
                                                    << "ok";
        QTest::newRow("Linux feed, disk image") << true << ".dmg"
                                                << "invalidRelease";
    }

    void feedRules()
    {
        QFETCH(bool, linuxFeed);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        // The service is given the feed explicitly, so the path and the suffix rule come from that
        // feed rather than from the native one.
        const ReleaseFeed feed = linuxFeed ? ReleaseFeed::forLinux() : ReleaseFeed::forMacOS();
        const AppRelease release = UpdateTest::validRelease(11, QStringLiteral("127.0.0.1"), suffix);
        m_server->setResponse(feed.path, ScriptedResponse::json(release.encode()));
        AppUpdateService service(*m_client, feed.url(m_server->origin()), websiteHost(), feed);
        const auto outcome = fetch(service);
        QCOMPARE(describe(outcome.failure), expected);
        if (outcome.value)
            QCOMPARE(*outcome.value, release);
        // One request to that feed's own path, even when the release is then refused.
        QCOMPARE(m_server->requestCount(feed.path), 1);
        QCOMPARE(m_server->requests().size(), 1);
    }

    // Every status other than 200 fails, whatever the body holds, and a 301 is reported as a
    // status rather than leading anywhere.
    void answersOtherThan200_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        const QByteArray release = releaseOnServer().encode();
        QTest::newRow("201 with a release") << 201 << release;
        QTest::newRow("204") << 204 << QByteArray();
        QTest::newRow("301 without location") << 301 << release;
        QTest::newRow("404") << 404 << QByteArray("{}");
        QTest::newRow("500 with a release") << 500 << release;
        // 65537 bytes, one past the ceiling, so this row expects responseTooLarge instead of the
        // status.
        QTest::newRow("503 with too large a body") << 503 << QByteArray(65537, 'x');
    }

    void answersOtherThan200()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->setResponse(feedPath, ScriptedResponse::json(body, status));
        AppUpdateService service(*m_client, feedURL(), websiteHost());
        const auto outcome = fetch(service);
        // The transport refuses an over-ceiling body while it arrives, before the status is looked at.
        const QString expected = body.size() > 65536 ? QStringLiteral("responseTooLarge")
                                                     : QStringLiteral("unexpectedStatus(%1)").arg(status);
        QCOMPARE(describe(outcome.failure), expected);
    }

    // Bodies that do not decode give DecodingError; well-formed releases that break the trust
    // rules, with a download on another host or another bundle identifier, give invalidRelease.
    void refusesWhatIsNotATrustedRelease_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QJsonObject withoutBuild = releaseOnServer().toJson();
        // Without the build field the JSON cannot decode into a release, so the failure comes
        // before validation.
        withoutBuild.remove(QStringLiteral("build"));
        QTest::newRow("missing build") << QJsonDocument(withoutBuild).toJson() << "DecodingError";
        QTest::newRow("HTML page") << QByteArray("<!doctype html><p>Moved</p>") << "DecodingError";
        QTest::newRow("empty body") << QByteArray() << "DecodingError";
        QTest::newRow("download on another host")
            << nativeRelease(QStringLiteral("downloads.example.net")).encode() << "invalidRelease";
        // Only the bundle identifier differs from a release the service accepts, so the refusal
        // comes from that field alone.
        AppRelease otherApp = releaseOnServer();
        otherApp.bundleIdentifier = QStringLiteral("velmora-apple.Other");
        QTest::newRow("another application") << otherApp.encode() << "invalidRelease";
    }

    void refusesWhatIsNotATrustedRelease()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        m_server->setResponse(feedPath, ScriptedResponse::json(body));
        AppUpdateService service(*m_client, feedURL(), websiteHost());
        QCOMPARE(describe(fetch(service).failure), expected);
    }

    // Checks happen in order: response type, status, size, decoding, validation. Responses the
    // scripted server cannot produce come from the in-memory transport, which has no ceiling.
    void orderOfChecks_data()
    {
        // An empty status stands for a response that is not HTTP at all.
        QTest::addColumn<std::optional<int>>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // 65537 '<' bytes fail both the size and the decoding check, so whichever error a row
        // reports shows which check ran first.
        const QByteArray tooLargeGarbage(65537, '<');
        QTest::newRow("not an HTTP response")
            << std::optional<int>() << releaseOnServer().encode() << "invalidResponse";
        // A 500 with an over-ceiling body reports the status, so the status is looked at before
        // the size.
        QTest::newRow("status before size")
            << std::optional<int>(500) << tooLargeGarbage << "unexpectedStatus(500)";
        QTest::newRow("size before decoding")
            << std::optional<int>(200) << tooLargeGarbage << "responseTooLarge";
        QTest::newRow("exact ceiling decoded")
            << std::optional<int>(200) << paddedRelease(releaseOnServer(), 65536) << "ok";
        // Parses as JSON but lacks the release fields, so decoding fails before any validation
        // rule is reached.
        QTest::newRow("decoding before validation")
            << std::optional<int>(200) << QByteArray(R"({"schemaVersion":2})") << "DecodingError";
    }

    void orderOfChecks()
    {
        QFETCH(std::optional<int>, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // The handler reads the row's body and status by reference; statusCode is overwritten
        // after building a 200 response so it can also be empty.
        FakeHTTPClient client([&](const HTTPRequest &) {
            HTTPResponse response = FakeHTTPClient::response(200, body);
            response.statusCode = status;
            return response;
        });
        AppUpdateService service(client, feedURL(), websiteHost());
        QCOMPARE(describe(fetch(service).failure), expected);
    }

    void transportFailurePassesUnchanged()
    {
        const QUrl feed = feedURL();
        const QString host = websiteHost();
        delete m_server; // nothing listens on that port any more
        m_server = nullptr;
        // A refused connection must reach the caller as a TransportError with the same code, not
        // wrapped in another error.
        AppUpdateService service(*m_client, feed, host);
        QCOMPARE(describe(fetch(service).failure),
                 QStringLiteral("TransportError(%1)").arg(int(QNetworkReply::ConnectionRefusedError)));

        // The fake client throws the timeout at once, so the test need not wait 20 seconds for a
        // real one.
        FakeHTTPClient timingOut([](const HTTPRequest &) -> HTTPResponse {
            throw TransportError(QNetworkReply::TimeoutError, QStringLiteral("The request timed out."));
        });
        AppUpdateService timedOut(timingOut, feed, host);
        QCOMPARE(describe(fetch(timedOut).failure),
                 QStringLiteral("TransportError(%1)").arg(int(QNetworkReply::TimeoutError)));
    }

    void cancellation()
    {
        // Before sending: nothing is sent.
        FakeHTTPClient client(
            [&](const HTTPRequest &) { return FakeHTTPClient::response(200, releaseOnServer().encode()); });
        AppUpdateService service(client, feedURL(), websiteHost());
        // Stopped before latestRelease starts, so the service gives CancellationError without
        // calling the handler.
        std::stop_source stopped;
        stopped.request_stop();
        QCOMPARE(describe(fetch(service, stopped.get_token()).failure), QStringLiteral("CancellationError"));
        QCOMPARE(client.requests.size(), 0);

        // After the transfer: the valid response is dropped.
        std::stop_source late;
        // The token is stopped while the valid response is produced, so the stop is only seen
        // after the transfer.
        client.setHandler([&](const HTTPRequest &) {
            late.request_stop();
            return FakeHTTPClient::response(200, releaseOnServer().encode());
        });
        QCOMPARE(describe(fetch(service, late.get_token()).failure), QStringLiteral("CancellationError"));

        // During the transfer: the request is abandoned at once.
        ScriptedResponse held = ScriptedResponse::json(releaseOnServer().encode());
        // hold keeps the server from answering, so the request stays open until it is cancelled.
        held.hold = true;
        m_server->setResponse(feedPath, held);
        AppUpdateService network(*m_client, feedURL(), websiteHost());
        std::stop_source during;
        // Not fetch(), because the token must be stopped while the request is still outstanding.
        auto outcome = std::make_shared<Outcome<AppRelease>>();
        m_outcomes.append(outcome);
        UpdateTest::capture(network.latestRelease(during.get_token()), outcome.get());
        // Waits until the server is holding the request before checking that it has not ended.
        QTRY_COMPARE(m_server->heldCount(), 1);
        QVERIFY(!outcome->done);
        during.request_stop();
        // The outcome arrives without any server reply, so the request was abandoned rather than
        // completed.
        QTRY_VERIFY(outcome->done);
        QCOMPARE(describe(outcome->failure), QStringLiteral("CancellationError"));
    }
};

QTEST_GUILESS_MAIN(TestAppUpdateService)
#include "tst_app_update_service.moc"
