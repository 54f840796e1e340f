// The website's rate limit and fault switches: each row starts its own site with the switches
// under test and checks the answer as a client sees it.

#include "SiteRequests.h"
#include "support/LoopbackSite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The size of the sample file the site serves for that path, which is 0 when the file does not
// exist.
qint64 contentSize(const QString &relativePath)
{
    return QFileInfo(QDir(LoopbackSite::sampleContentDirectory()).filePath(relativePath)).size();
}

// The file's bytes, or an empty array when it cannot be opened.
QByteArray contentFile(const QString &relativePath)
{
    QFile file(QDir(LoopbackSite::sampleContentDirectory()).filePath(relativePath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SiteFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void rateLimitAnswers429WithRetryAfter();
    void statusAndRetryAfter_data();
    void statusAndRetryAfter();
    void bodyFromFile();
    void truncatedBodyClosesEarly();
    void oversizedBody_data();
    void oversizedBody();
    void mediaType_data();
    void mediaType();
    void delayedAnswerArrives();
    void clientLeavingDuringDelayIsSurvived();
    void redirect_data();
    void redirect();
    void dripSendsOneByteAtATime();
    void compressedBodies();
    void brokenFraming_data();
    void brokenFraming();
    void clientsThatNeverReadAreCutOff();
    void helpNamesEverySwitch();

private:
    // One manager serves every test. fetch bypasses its cache, so earlier tests leave no replies
    // behind.
    QNetworkAccessManager m_network;
};

void SiteFaultsTest::rateLimitAnswers429WithRetryAfter()
{
    // Allows three API requests before limiting.
    LoopbackSite site({QStringLiteral("--rate-limit"), QStringLiteral("3")});
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    const QUrl projects = site.apiUrl(QStringLiteral("/projects"));

    // The first three requests are within the limit.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(fetch(m_network, projects).status, 200);

    const SiteReply limited = fetch(m_network, projects);
    QCOMPARE(limited.status, 429);
    bool isNumber = false;
    const int retryAfter = limited.header("Retry-After").toInt(&isNumber);
    // Retry-After must be whole seconds between 1 and 60. The failure message prints the header as
    // received.
    QVERIFY2(isNumber && retryAfter >= 1 && retryAfter <= 60, limited.header("Retry-After").constData());
    // The limited answer must not carry the project list.
    QVERIFY(!limited.body.contains("Tessera"));

    // The limit is for the API; the website keeps answering.
    QCOMPARE(fetch(m_network, site.websiteUrl(QStringLiteral("/"))).status, 200);
    // Website traffic does not lift the API limit.
    QCOMPARE(fetch(m_network, projects).status, 429);

    const auto logged = site.requestsFor(QStringLiteral("/projects"));
    // Five /projects requests were logged: three 200s, then the 429 at index 3, then the one after
    // the website request.
    QCOMPARE(logged.size(), 5);
    QCOMPARE(logged.at(3).value(QStringLiteral("status")).toInt(), 429);
}

void SiteFaultsTest::statusAndRetryAfter_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("api");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("retryAfter"); // empty: no such header

    // A fixed HTTP date that the site must pass through unchanged as Retry-After.
    const QString date = QStringLiteral("Wed, 21 Oct 2026 07:28:00 GMT");
    QTest::newRow("503 for the project list")
        << QStringList{"--status", "/projects=503"} << true << "/projects" << 503 << QByteArray();
    QTest::newRow("429 with seconds")
        << QStringList{"--status", "/projects=429", "--retry-after", "/projects=120"} << true << "/projects"
        << 429 << QByteArray("120");
    QTest::newRow("429 with an HTTP date")
        << QStringList{"--status", "/projects=429", "--retry-after", "/projects=" + date} << true
        << "/projects" << 429 << date.toLatin1();
    QTest::newRow("429 without Retry-After")
        << QStringList{"--status", "/projects=429"} << true << "/projects" << 429 << QByteArray();
    QTest::newRow("503 with Retry-After for the feed")
        << QStringList{"--status", "/downloads/latest.json=503", "--retry-after", "/downloads/latest.json=30"}
        << false << "/downloads/latest.json" << 503 << QByteArray("30");
    // A 204 answer, which the test requires to have no body.
    QTest::newRow("204 for the project list")
        << QStringList{"--status", "/projects=204"} << true << "/projects" << 204 << QByteArray();
    QTest::newRow("500 for a video") << QStringList{"--status", "/videos/Tessera.mp4=500"} << false
                                     << "/videos/Tessera.mp4" << 500 << QByteArray();
    // A status switch touches only its own path.
    QTest::newRow("other paths untouched") << QStringList{"--status", "/projects=503"} << false
                                           << "/downloads/latest.json" << 200 << QByteArray();
    QTest::newRow("a video's fault leaves the others alone")
        << QStringList{"--status", "/videos/Tessera.mp4=404"} << false << "/videos/Kest_beacon.mp4" << 200
        << QByteArray();
}

void SiteFaultsTest::statusAndRetryAfter()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, api);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, retryAfter);

    LoopbackSite site(arguments);
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    // api selects the API origin; otherwise the website origin is used.
    const SiteReply reply = fetch(m_network, api ? site.apiUrl(path) : site.websiteUrl(path));
    QVERIFY(reply.finished);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.header("Retry-After"), retryAfter);
    // Presence is checked separately, since header() returns empty both for a missing header and
    // an empty one.
    QCOMPARE(reply.hasHeader("Retry-After"), !retryAfter.isEmpty());
    if (status == 204)
        QVERIFY(reply.body.isEmpty());
    // The project name, the MP4 box marker "ftyp" and the feed's schemaVersion key each show the
    // real content; a fault answer must contain none of them.
    if (status != 200) {
        // A fault status never comes with the real content.
        QVERIFY(!reply.body.contains("Tessera"));
        QVERIFY(!reply.body.contains("ftyp"));
        QVERIFY(!reply.body.contains("schemaVersion"));
    }
}

void SiteFaultsTest::bodyFromFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString feedPath = folder.filePath(QStringLiteral("other-host.json"));
    QFile feed(feedPath);
    QVERIFY(feed.open(QIODevice::WriteOnly));
    // The feed points at another host and holds a placeholder, which the site fills in just as it
    // does for its own content.
    feed.write(R"({"downloadURL":"https://elsewhere.example/downloads/x.dmg","origin":"{{websiteOrigin}}"})");
    feed.close();
    const QString listPath = folder.filePath(QStringLiteral("broken.json"));
    QFile list(listPath);
    QVERIFY(list.open(QIODevice::WriteOnly));
    // Not valid JSON, so the site must serve the bytes without parsing them.
    list.write(R"([{"id": "not a uuid")");
    list.close();

    // One file can back several paths; here the feed file serves both the latest feed and a new
    // beta path.
    LoopbackSite site({QStringLiteral("--body"), QStringLiteral("/downloads/latest.json=") + feedPath,
                       QStringLiteral("--body"), QStringLiteral("/projects=") + listPath,
                       QStringLiteral("--body"), QStringLiteral("/downloads/beta.json=") + feedPath});
    QVERIFY2(site.start(), qPrintable(site.errorString()));

    const SiteReply replaced = fetch(m_network, site.websiteUrl(QStringLiteral("/downloads/latest.json")));
    QCOMPARE(replaced.status, 200);
    // The replaced body keeps the JSON media type.
    QCOMPARE(replaced.mediaType(), QByteArray("application/json"));
    QVERIFY(replaced.body.contains("elsewhere.example"));
    QVERIFY(replaced.body.contains(site.websiteOrigin().toString().toUtf8())); // placeholders still apply

    const SiteReply broken = fetch(m_network, site.apiUrl(QStringLiteral("/projects")));
    QCOMPARE(broken.status, 200);
    // Served byte for byte, with no parsing or rewriting.
    QCOMPARE(broken.body, QByteArray(R"([{"id": "not a uuid")"));

    // A body switch also gives a path that otherwise does not exist.
    const SiteReply added = fetch(m_network, site.websiteUrl(QStringLiteral("/downloads/beta.json")));
    // The added path answers 200 with the JSON type, like the existing one.
    QCOMPARE(added.status, 200);
    QCOMPARE(added.mediaType(), QByteArray("application/json"));
}

void SiteFaultsTest::truncatedBodyClosesEarly()
{
    // Read before the site starts, for comparison with the announced length.
    const qint64 fullSize = contentSize(QStringLiteral("videos/Tessera.mp4"));
    // Sends only the first 1000 bytes of the video.
    LoopbackSite site({QStringLiteral("--truncate"), QStringLiteral("/videos/Tessera.mp4=1000")});
    QVERIFY2(site.start(), qPrintable(site.errorString()));

    // A raw exchange shows exactly what was sent, before any client library interprets it.
    const RawAnswer raw = rawExchange(quint16(site.websiteOrigin().port()),
                                      "GET /videos/Tessera.mp4 HTTP/1.1\r\nHost: localhost\r\n\r\n");
    QVERIFY(raw.closed);
    QCOMPARE(raw.status, 200);
    // The head still announces the full size, so the body ends short of its Content-Length.
    QVERIFY(raw.head.contains("\r\nContent-Length: " + QByteArray::number(fullSize)));
    QCOMPARE(raw.body.size(), 1000);
    // The bytes that do arrive are the file's true start, not filler.
    QCOMPARE(raw.body, contentFile(QStringLiteral("videos/Tessera.mp4")).left(1000));

    const SiteReply reply = fetch(m_network, site.websiteUrl(QStringLiteral("/videos/Tessera.mp4")));
    QVERIFY(reply.finished);
    // The network manager must flag the short body as an error.
    QVERIFY2(reply.error != QNetworkReply::NoError, "a cut-off body was reported as complete");
    QVERIFY(reply.body.size() <= 1000);

    const auto logged = site.requestsFor(QStringLiteral("/videos/Tessera.mp4"));
    // Both requests were logged: the raw one first, recording the 1000 bytes it was sent.
    QCOMPARE(logged.size(), 2);
    QCOMPARE(logged.constFirst().value(QStringLiteral("bytes")).toInteger(), 1000);
}

void SiteFaultsTest::oversizedBody_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<qint64>("size");

    // One byte over the feed's 64 KiB ceiling and over the video's 20 MiB ceiling.
    QTest::newRow("feed with length") << "/downloads/latest.json"
                                      << "downloads/latest.json" << false << qint64(65537);
    QTest::newRow("feed chunked") << "/downloads/latest.json"
                                  << "downloads/latest.json" << true << qint64(65537);
    QTest::newRow("video with length") << "/videos/Tessera.mp4"
                                       << "videos/Tessera.mp4" << false << qint64(20971521);
    QTest::newRow("video chunked") << "/videos/Tessera.mp4"
                                   << "videos/Tessera.mp4" << true << qint64(20971521);
}

void SiteFaultsTest::oversizedBody()
{
    QFETCH(QString, path);
    QFETCH(QString, file);
    QFETCH(bool, chunked);
    QFETCH(qint64, size);

    // Picks the switch by framing: with a Content-Length, or chunked without one.
    LoopbackSite site({chunked ? QStringLiteral("--oversize-chunked") : QStringLiteral("--oversize"),
                       path + QLatin1Char('=') + QString::number(size)});
    QVERIFY2(site.start(), qPrintable(site.errorString()));

    const SiteReply reply = fetch(m_network, site.websiteUrl(path));
    QVERIFY(reply.finished);
    // The transfer itself succeeds; only the body is too large.
    QCOMPARE(reply.error, QNetworkReply::NoError);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body.size(), size);
    // A length header appears only in the non-chunked rows.
    QCOMPARE(reply.hasHeader("Content-Length"), !chunked);
    if (chunked)
        QCOMPARE(reply.header("Transfer-Encoding").toLower(), QByteArray("chunked"));
    else
        QCOMPARE(reply.header("Content-Length").toLongLong(), size);
    // The normal content, repeated: a video keeps its signature, so only the size is wrong.
    const QByteArray original = contentFile(file)
                                    .replace("{{websiteHost}}", site.websiteOrigin().host().toUtf8())
                                    .replace("{{websiteOrigin}}", site.websiteOrigin().toString().toUtf8());
    QVERIFY(reply.body.startsWith(original));
    // The next 16 bytes after the first copy start again with the file's opening bytes, which
    // shows the content is repeated.
    QCOMPARE(reply.body.mid(original.size(), 16), original.left(16));
}

void SiteFaultsTest::mediaType_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("type");

    QTest::newRow("video as HTML") << "/videos/Tessera.mp4"
                                   << "text/html";
    QTest::newRow("video as octet stream") << "/videos/Kest_beacon.mp4"
                                           << "application/octet-stream";
    QTest::newRow("video in capitals") << "/videos/Tessera.mp4"
                                       << "Video/MP4";
    // An empty type means the site sends no Content-Type at all.
    QTest::newRow("video without type") << "/videos/Tessera.mp4"
                                        << "";
    QTest::newRow("feed as plain text") << "/downloads/latest.json"
                                        << "text/plain; charset=utf-8";
}

void SiteFaultsTest::mediaType()
{
    QFETCH(QString, path);
    QFETCH(QString, type);

    LoopbackSite site({QStringLiteral("--media-type"), path + QLatin1Char('=') + type});
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    const SiteReply reply = fetch(m_network, site.websiteUrl(path));
    QCOMPARE(reply.status, 200);
    // The header is present exactly when a type was set, and its value is sent as given, case and
    // parameters included.
    QCOMPARE(reply.hasHeader("Content-Type"), !type.isEmpty());
    QCOMPARE(reply.header("Content-Type"), type.toLatin1());
    // Only the type changes: the body is the usual one.
    if (path.startsWith(QLatin1String("/videos/")))
        QCOMPARE(reply.body, contentFile(path.mid(1)));
    else
        QVERIFY(reply.body.contains("schemaVersion"));
}

void SiteFaultsTest::delayedAnswerArrives()
{
    // Holds the project list back by the given time before answering.
    LoopbackSite site({QStringLiteral("--delay"), QStringLiteral("/projects=300")});
    QVERIFY2(site.start(), qPrintable(site.errorString()));

    const SiteReply reply = fetch(m_network, site.apiUrl(QStringLiteral("/projects")));
    QCOMPARE(reply.error, QNetworkReply::NoError);
    QCOMPARE(reply.status, 200);
    // The body is still the full project list after the delay.
    QVERIFY(QJsonDocument::fromJson(reply.body).isArray());
    QVERIFY(reply.body.contains("Tessera"));
    const auto logged = site.requestsFor(QStringLiteral("/projects"));
    QCOMPARE(logged.size(), 1);
    // The log records the delay that was applied.
    QCOMPARE(logged.constFirst().value(QStringLiteral("delayMs")).toInt(), 300);
    // The client stayed, so its entry carries no clientGone mark.
    QVERIFY(!logged.constFirst().contains(QStringLiteral("clientGone")));
}

void SiteFaultsTest::clientLeavingDuringDelayIsSurvived()
{
    // The delay is long enough to hang up during it.
    LoopbackSite site({QStringLiteral("--delay"), QStringLiteral("/videos/Tessera.mp4=1500")});
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    const quint16 port = quint16(site.websiteOrigin().port());

    // Ask for the delayed video, make sure the request has been taken in (an answer on a later
    // connection comes after it), then hang up before the delay ends.
    QTcpSocket leaving;
    QSignalSpy connected(&leaving, &QTcpSocket::connected);
    leaving.connectToHost(QStringLiteral("127.0.0.1"), port);
    QVERIFY(connected.wait(5000));
    leaving.write("GET /videos/Tessera.mp4 HTTP/1.1\r\nHost: localhost\r\n\r\n");
    QSignalSpy written(&leaving, &QTcpSocket::bytesWritten);
    // Waits until the request has left the socket, unless it already had.
    QVERIFY(leaving.bytesToWrite() == 0 || written.wait(5000));
    QCOMPARE(rawExchange(port, "GET /contact HTTP/1.1\r\nHost: localhost\r\n\r\n").status, 200);
    // abort drops the connection at once, without a graceful close.
    leaving.abort();

    // Polls until the abandoned request shows up in the log.
    QTRY_VERIFY_WITH_TIMEOUT(!site.requestsFor(QStringLiteral("/videos/Tessera.mp4")).isEmpty(), 10000);
    const QJsonObject entry = site.requestsFor(QStringLiteral("/videos/Tessera.mp4")).constFirst();
    QCOMPARE(entry.value(QStringLiteral("clientGone")).toBool(), true);
    // Nothing was sent to the client that left.
    QCOMPARE(entry.value(QStringLiteral("bytes")).toInteger(), 0);

    // The server is still there and still answers the same path.
    QVERIFY(site.isRunning());
    const SiteReply reply = fetch(m_network, site.websiteUrl(QStringLiteral("/videos/Tessera.mp4")));
    QCOMPARE(reply.status, 200);
    // A later request gets the whole file.
    QCOMPARE(reply.body.size(), contentSize(QStringLiteral("videos/Tessera.mp4")));
}

void SiteFaultsTest::redirect_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("location"); // placeholders as the site replaces them
    const QString contact = QStringLiteral("/contact");
    QTest::newRow("a path") << QStringList{"--redirect", "/contact=/videos/Tessera.mp4"} << 302
                            << "/videos/Tessera.mp4";
    // The site fills in the {{apiOrigin}} placeholder, so the redirect can lead to the other
    // origin.
    QTest::newRow("the other origin")
        << QStringList{"--redirect", "/contact={{apiOrigin}}/projects"} << 302 << "{{apiOrigin}}/projects";
    // A status switch given with the redirect sets the redirect's status.
    QTest::newRow("itself, 307") << QStringList{"--redirect", "/contact=/contact", "--status", "/contact=307"}
                                 << 307 << "/contact";
    // 500 is not a redirect status, so the redirect keeps 302.
    QTest::newRow("a status that is no redirect")
        << QStringList{"--redirect", "/contact=/", "--status", "/contact=500"} << 302 << "/";
}

void SiteFaultsTest::redirect()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, location);
    LoopbackSite site(arguments);
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    const quint16 port = quint16(site.websiteOrigin().port());
    const RawAnswer raw = rawExchange(
        port, "GET /contact HTTP/1.1\r\nHost: localhost:" + QByteArray::number(port) + "\r\n\r\n");
    QCOMPARE(raw.status, status);
    // Fills in the placeholder the same way the site does before comparing.
    location.replace(QLatin1String("{{apiOrigin}}"), site.apiOrigin().toString());
    // The Location header must match as a whole line. The failure message prints the head.
    QVERIFY2(raw.head.contains("\r\nLocation: " + location.toUtf8() + "\r\n"), raw.head.constData());
    // A redirect comes without an HTML page.
    QVERIFY(!raw.body.contains("<html"));
}

void SiteFaultsTest::dripSendsOneByteAtATime()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString bodyPath = folder.filePath(QStringLiteral("small.json"));
    QFile body(bodyPath);
    QVERIFY(body.open(QIODevice::WriteOnly));
    // A 9-byte body, which matches the Content-Length checked below.
    body.write("[1,2,3,4]");
    body.close();
    // The body switch gives a known small body and the drip switch slows it. Its value is passed
    // as given.
    LoopbackSite site({QStringLiteral("--body"), QStringLiteral("/projects=") + bodyPath,
                       QStringLiteral("--drip"), QStringLiteral("/projects=200")});
    QVERIFY2(site.start(), qPrintable(site.errorString()));

    // The head comes at once with the full length; the body follows a byte at a time.
    QTcpSocket socket;
    QByteArray received;
    connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(site.apiOrigin().port()));
    QVERIFY(socket.waitForConnected(5000));
    socket.write("GET /projects HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(site.apiOrigin().port()) +
                 "\r\n\r\n");
    // Waits until the head and at least the first body byte have arrived.
    QTRY_VERIFY(received.contains("\r\n\r\n["));
    QVERIFY(received.contains("\r\nContent-Length: 9\r\n"));
    // Checked right after the first byte, so the body must not be complete yet.
    QVERIFY(!received.endsWith("[1,2,3,4]"));
    // The rest arrives within 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(received.endsWith("\r\n\r\n[1,2,3,4]"), 10000);
    // The server closes the connection once the body is out.
    QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
}

void SiteFaultsTest::compressedBodies()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString bodyPath = folder.filePath(QStringLiteral("list.json"));
    QByteArray content;
    // 2000 entries of a repeating pattern, which compress well.
    for (int i = 0; i < 2000; ++i)
        content += "{\"n\":" + QByteArray::number(i) + "},";
    QFile body(bodyPath);
    QVERIFY(body.open(QIODevice::WriteOnly));
    body.write(content);
    body.close();
    const qint64 bomb = 64 * 1024 * 1024;
    // Three paths: /full gives the file gzip-compressed, /half gives a cut gzip stream, and /bomb
    // gives a small gzip stream that unpacks to the bomb size.
    LoopbackSite site({"--body", "/full=" + bodyPath, "--content-encoding", "/full=gzip", "--body",
                       "/half=" + bodyPath, "--content-encoding", "/half=gzip-truncated", "--gzip-bomb",
                       "/bomb=" + QString::number(bomb)});
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    const quint16 port = quint16(site.websiteOrigin().port());
    // Asks for identity encoding, so that compressed answers show that the site ignores the
    // request.
    const auto get = [port](const QByteArray &path) {
        return rawExchange(port, "GET " + path + " HTTP/1.1\r\nHost: localhost:" + QByteArray::number(port) +
                                     "\r\nAccept-Encoding: identity\r\n\r\n");
    };
    // True when the head says gzip and its Content-Length equals the body actually received, i.e.
    // the compressed length.
    const auto announces = [](const RawAnswer &raw) {
        return raw.head.contains("\r\nContent-Encoding: gzip\r\n") &&
               raw.head.contains("\r\nContent-Length: " + QByteArray::number(raw.body.size()) + "\r\n");
    };

    // Sent compressed whatever the request asked for, with the compressed length.
    const RawAnswer full = get("/full");
    QCOMPARE(full.status, 200);
    QVERIFY2(announces(full), full.head.constData());
    // The body starts with the gzip signature bytes.
    QVERIFY(full.body.startsWith("\x1f\x8b"));
    // Under a quarter of the plain size, which shows real compression took place.
    QVERIFY(full.body.size() < content.size() / 4);
    // A client that unpacks gets the content back.
    const SiteReply unpacked = fetch(m_network, site.websiteUrl(QStringLiteral("/full")));
    QCOMPARE(unpacked.error, QNetworkReply::NoError);
    QCOMPARE(unpacked.body, content);

    // The first half of the same stream, announced as the whole body.
    const RawAnswer half = get("/half");
    QCOMPARE(half.status, 200);
    QVERIFY2(announces(half), half.head.constData());
    // Exactly the first half of the full compressed body.
    QCOMPARE(half.body, full.body.left(full.body.size() / 2));

    // A few hundred kilobytes that unpack to 64 MiB.
    const RawAnswer packed = get("/bomb");
    QCOMPARE(packed.status, 200);
    QVERIFY2(announces(packed), packed.head.constData());
    QVERIFY(packed.body.startsWith("\x1f\x8b"));
    // Under a hundredth of the unpacked size.
    QVERIFY(packed.body.size() < bomb / 100);
}

void SiteFaultsTest::brokenFraming_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("fields"); // the framing fields of the head, in order
    QTest::addColumn<qint64>("sent");
    // Without any framing field, the body is cut at 1500 bytes and the connection closes.
    QTest::newRow("none, cut") << "none" << QByteArray() << qint64(1500);
    // A length value with a letter in it.
    QTest::newRow("letter") << "letter" << QByteArray("Content-Length: 4000x\r\n") << qint64(4000);
    // Two lengths that disagree. The site still sends all 4000 bytes.
    QTest::newRow("conflicting") << "conflicting"
                                 << QByteArray("Content-Length: 4000\r\nContent-Length: 8000\r\n")
                                 << qint64(4000);
    // The same length twice.
    QTest::newRow("repeated") << "repeated" << QByteArray("Content-Length: 4000\r\nContent-Length: 4000\r\n")
                              << qint64(4000);
}

void SiteFaultsTest::brokenFraming()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, fields);
    QFETCH(qint64, sent);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString bodyPath = folder.filePath(QStringLiteral("body.bin"));
    QFile body(bodyPath);
    QVERIFY(body.open(QIODevice::WriteOnly));
    // 4000 bytes of 'f', so the expected body can be built with QByteArray(sent, 'f').
    body.write(QByteArray(4000, 'f'));
    body.close();
    QStringList switches{"--body", "/f=" + bodyPath, "--framing", "/f=" + mode};
    // Truncation is added only when the row expects fewer than 4000 bytes, i.e. the "none" row.
    if (sent < 4000)
        switches += {"--truncate", "/f=" + QString::number(sent)};
    LoopbackSite site(switches);
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    const quint16 port = quint16(site.websiteOrigin().port());
    const RawAnswer raw =
        rawExchange(port, "GET /f HTTP/1.1\r\nHost: localhost:" + QByteArray::number(port) + "\r\n\r\n");
    QCOMPARE(raw.status, 200);
    QByteArray framing;
    // Splitting on '\n' leaves each header line ending in '\r'. Adding '\n' rebuilds "\r\n" so the
    // result matches the expected fields.
    for (const QByteArray &line : raw.head.split('\n')) {
        if (line.startsWith("Content-Length:") || line.startsWith("Transfer-Encoding:"))
            framing += line + '\n';
    }
    QCOMPARE(framing, fields);
    // Exactly the expected number of body bytes arrived.
    QCOMPARE(raw.body, QByteArray(sent, 'f'));
}

void SiteFaultsTest::clientsThatNeverReadAreCutOff()
{
    // Twenty clients ask for a 64 MiB video and never read a byte of it. The site has to drop them
    // within its answer time-out (10 s by default), not keep them for as long as they like.
    LoopbackSite site({QStringLiteral("--oversize"), QStringLiteral("/videos/Tessera.mp4=67108864")});
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    const quint16 port = quint16(site.websiteOrigin().port());
    const QByteArray request =
        "GET /videos/Tessera.mp4 HTTP/1.1\r\nHost: localhost:" + QByteArray::number(port) + "\r\n\r\n";
    QList<int> clients;
    // The scope guard closes every socket, even when a QVERIFY or QCOMPARE returns early.
    const auto closeAll = qScopeGuard([&] {
        for (const int client : clients)
            ::close(client);
    });
    for (int i = 0; i < 20; ++i) {
        // Plain sockets let the receive buffer be set before connecting, and nothing ever reads
        // from them.
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(client >= 0);
        clients.append(client);
        const int small = 4096; // a small window, so that the site's side fills up at once
        QCOMPARE(::setsockopt(client, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(client, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        QCOMPARE(::send(client, request.constData(), size_t(request.size()), 0), ssize_t(request.size()));
    }
    // Every answer started (the request log has all twenty) ...
    QTRY_COMPARE(site.requestsFor(QStringLiteral("/videos/Tessera.mp4")).size(), 20);
    // ... and every connection is closed by the site, seen without reading.
    const auto closedBySite = [&] {
        int closed = 0;
        for (const int client : clients) {
            // A poll with zero timeout never blocks. A peer close, hang-up or error counts as
            // dropped without reading any data.
            pollfd state{client, POLLRDHUP, 0};
            if (::poll(&state, 1, 0) == 1 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR)))
                ++closed;
        }
        return closed;
    };
    // The 20 s limit leaves room for the site's default answer time-out.
    QTRY_COMPARE_WITH_TIMEOUT(closedBySite(), 20, 20000);
    // The site still answers.
    QCOMPARE(fetch(m_network, site.websiteUrl(QStringLiteral("/contact"))).status, 200);
}

void SiteFaultsTest::helpNamesEverySwitch()
{
    QProcess process;
    // Runs the site's executable directly, outside LoopbackSite.
    process.start(LoopbackSite::executablePath(), {QStringLiteral("--help")});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray help = process.readAllStandardOutput();
    // Every switch must appear in the help text, along with the two status numbers listed last.
    for (const char *name :
         {"--status", "--retry-after", "--delay", "--truncate", "--oversize", "--oversize-chunked",
          "--media-type", "--body", "--redirect", "--drip", "--content-encoding", "--gzip-bomb", "--framing",
          "--answer-timeout", "413", "421"})
        QVERIFY2(help.contains(name), name);
}

// A GUI-less main is enough, because these tests need only an event loop for sockets and network
// replies.
QTEST_GUILESS_MAIN(SiteFaultsTest)
#include "tst_site_faults.moc"
