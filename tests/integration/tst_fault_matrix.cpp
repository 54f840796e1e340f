// Every fault the development website can inject, for each of the three things the application
// fetches (the project list, a demo video, the release feed), driven through the production
// transport, clients and owners. Each row checks the outcome the client gives and that nothing on
// disk was lost, added or half-written: the project cache keeps its file, the video cache its
// folder, and an older copy of the video or an earlier release stays usable.

#include "IntegrationSupport.h"
#include "network/TransportError.h"
#include "support/LoopbackSite.h"
#include "support/MemoryKeyValueStore.h"
#include "support/TestClock.h"

#include "async/OneShotSignal.h"
#include "async/Sleep.h"
#include "network/Endpoints.h"
#include "network/NetworkHTTPClient.h"
#include "projects/CachedProjects.h"
#include "projects/ProjectCache.h"
#include "projects/ProjectViewModel.h"
#include "projects/ReferenceDate.h"
#include "projects/VelmoraBackendService.h"
#include "updates/AppUpdateService.h"
#include "updates/AppUpdateStore.h"
#include "video/ProjectVideoCache.h"
#include "video/TemporaryRecording.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace integration;
using namespace std::chrono_literals;

namespace {

enum class Target { projects, video, feed };

struct TargetInfo {
    const char *name;
    QString path;
    qint64 ceiling;
    std::chrono::milliseconds timeout;
    std::chrono::milliseconds deadline;
    bool onApi; // served by the API origin (else by the website origin)
    // The placeholder the site replaces with the origin that does not serve this target.
    QString otherOrigin() const
    {
        return onApi ? QStringLiteral("{{websiteOrigin}}") : QStringLiteral("{{apiOrigin}}");
    }
};

TargetInfo info(Target target)
{
    switch (target) {
    case Target::projects:
        return {"project list",
                QStringLiteral("/projects"),
                VelmoraBackendService::maxResponseSize,
                VelmoraBackendService::requestTimeout,
                VelmoraBackendService::requestDeadline,
                true};
    case Target::video:
        return {"video",
                QStringLiteral("/videos/Tessera.mp4"),
                ProjectVideoCache::maximumVideoSize,
                ProjectVideoCache::requestTimeout,
                ProjectVideoCache::requestDeadline,
                false};
    case Target::feed:
        break;
    }
    return {"release feed",
            ReleaseFeed::native().path,
            AppUpdateService::maximumFeedSize,
            AppUpdateService::requestTimeout,
            AppUpdateService::requestDeadline,
            false};
}

QString faultFile(const char *name)
{
    return QStringLiteral(DUVAZUDA_SOURCE_DIR "/tests/integration/faults/") + QLatin1String(name);
}

// A fault: the site switches for a path and what each client makes of it ("-": not a case for
// that client).
struct Fault {
    const char *name;
    std::function<QStringList(const TargetInfo &)> switches;
    QString projects;
    QString video;
    QString feed;
    bool refused = false;       // nothing listens at the origins
    bool slow = false;          // the answer comes after the (shortened) time-out
    bool pastDeadline = false;  // the answer takes longer than the (shortened) deadline
    int maxRequestsPerCall = 1; // requests at the path for each call of the client
};

QStringList statusSwitch(const TargetInfo &t, int status)
{
    return {QStringLiteral("--status"), t.path + QLatin1Char('=') + QString::number(status)};
}

QList<Fault> faultTable()
{
    const auto status = [](int code) {
        return [code](const TargetInfo &t) { return statusSwitch(t, code); };
    };
    const QString closed = QStringLiteral("TransportError(RemoteHostClosedError)");
    const QString packed = QStringLiteral("TransportError(ProtocolFailure)");
    const QString elsewhere = QStringLiteral("TransportError(InsecureRedirectError)");
    const QString loop = QStringLiteral("TransportError(TooManyRedirectsError)");
    const QString unframed = QStringLiteral("TransportError(ProtocolFailure)");
    QList<Fault> list = {
        {"200 with a body of the wrong shape",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--body"),
                                t.path + QLatin1Char('=') + faultFile("not-a-list.json")};
         },
         "DecodingError", "invalidVideo", "DecodingError"},
        {"200 with a release for another host",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--body"),
                                t.path + QLatin1Char('=') + faultFile("foreign-release.json")};
         },
         "-", "-", "invalidRelease"},
        {"204", status(204), "unexpectedStatus(204)", "invalidResponse", "unexpectedStatus(204)"},
        {"301 without a location", status(301), "unexpectedStatus(301)", "invalidResponse",
         "unexpectedStatus(301)"},
        {"304", status(304), "unexpectedStatus(304)", "invalidResponse", "unexpectedStatus(304)"},
        {"404", status(404), "unexpectedStatus(404)", "invalidResponse", "unexpectedStatus(404)"},
        {"429 with Retry-After",
         [](const TargetInfo &t) {
             return statusSwitch(t, 429) + QStringList{QStringLiteral("--retry-after"), t.path + "=120"};
         },
         "rateLimited", "invalidResponse", "unexpectedStatus(429)"},
        {"500", status(500), "unexpectedStatus(500)", "invalidResponse", "unexpectedStatus(500)"},
        {"503", status(503), "unexpectedStatus(503)", "invalidResponse", "unexpectedStatus(503)"},
        {"body cut short",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--truncate"), t.path + "=100"};
         },
         closed, closed, closed},
        {"body over the ceiling with its length",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--oversize"),
                                t.path + QLatin1Char('=') + QString::number(t.ceiling + 1)};
         },
         "invalidResponse", "invalidVideo", "responseTooLarge"},
        {"body over the ceiling without a length",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--oversize-chunked"),
                                t.path + QLatin1Char('=') + QString::number(t.ceiling + 1)};
         },
         "invalidResponse", "invalidVideo", "responseTooLarge"},
        {"wrong media type",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--media-type"), t.path + "=text/html"};
         },
         "ok", "invalidVideo", "ok"},
        {"slow server",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--delay"), t.path + "=60000"};
         },
         "TransportError(TimeoutError)", "TransportError(TimeoutError)", "TransportError(TimeoutError)",
         false, true},
        {"connection refused", [](const TargetInfo &) { return QStringList(); },
         "TransportError(ConnectionRefusedError)", "TransportError(ConnectionRefusedError)",
         "TransportError(ConnectionRefusedError)", true},
        // Compressed answers, though only the identity encoding was asked for: never unpacked, never
        // taken for data, however they end.
        {"compressed body cut short",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--content-encoding"), t.path + "=gzip",
                                QStringLiteral("--truncate"), t.path + "=100"};
         },
         packed, packed, packed},
        {"truncated gzip stream",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--content-encoding"), t.path + "=gzip-truncated"};
         },
         packed, packed, packed},
        {"gzip bomb",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--gzip-bomb"),
                                t.path + "=" + QString::number(64 * 1024 * 1024)};
         },
         packed, packed, packed},
        // A redirect elsewhere is never followed (the site log shows no request at the other origin).
        {"redirect to the other origin",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--redirect"),
                                t.path + QLatin1Char('=') + t.otherOrigin() + t.path};
         },
         elsewhere, elsewhere, elsewhere},
        {"redirect loop",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--redirect"), t.path + QLatin1Char('=') + t.path};
         },
         loop, loop, loop, false, false, false, 6},
        {"drip past the deadline",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--drip"), t.path + "=50"};
         },
         "TransportError(TimeoutError)", "TransportError(TimeoutError)", "TransportError(TimeoutError)",
         false, false, true},
        // A successful body whose end is not announced in exactly one way: it could be cut short on
        // the way without anyone noticing, so it is never taken, whatever arrived. When the body runs
        // until the connection closes (no length Qt can read), Qt's HTTP stack itself sometimes sends
        // the request again on a new connection (at most twice), with or without the refusal.
        {"no length, closed after 1,500 bytes",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--framing"), t.path + "=none", QStringLiteral("--truncate"),
                                t.path + "=1500"};
         },
         unframed, unframed, unframed, false, false, false, 3},
        {"whole body without a length",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--framing"), t.path + "=none"};
         },
         unframed, unframed, unframed, false, false, false, 3},
        {"length with a letter",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--framing"), t.path + "=letter"};
         },
         unframed, unframed, unframed, false, false, false, 3},
        {"two conflicting lengths",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--framing"), t.path + "=conflicting"};
         },
         unframed, unframed, unframed},
        {"the same length twice",
         [](const TargetInfo &t) {
             return QStringList{QStringLiteral("--framing"), t.path + "=repeated"};
         },
         unframed, unframed, unframed},
    };
    return list;
}

// A sample content file as the site serves it, with the running origins filled in.
QByteArray servedContent(const QUrl &apiOrigin, const QUrl &websiteOrigin, const QString &relativePath)
{
    QByteArray bytes = readFile(QDir(LoopbackSite::sampleContentDirectory()).filePath(relativePath));
    return bytes.replace("{{apiOrigin}}", apiOrigin.toString().toUtf8())
        .replace("{{websiteOrigin}}", websiteOrigin.toString().toUtf8())
        .replace("{{websiteHost}}", websiteOrigin.host().toUtf8());
}

Project oldProject(int n)
{
    Project project;
    project.id =
        QUuid(QStringLiteral("0b6f0c8e-2f55-4a57-9d0e-5d0a4c7a3e%1").arg(n, 2, 10, QLatin1Char('0')));
    project.name = QStringLiteral("Saved project %1").arg(n);
    project.summary = QStringLiteral("From the last good fetch.");
    project.techStack = QStringLiteral("C++, Qt");
    project.isCurrent = n == 1;
    return project;
}

void writeBytes(const QString &path, const QByteArray &bytes, const QDateTime &modified)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    QVERIFY(file.flush()); // before dating it: a later flush would date it now
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// What lies at the project cache file's name instead of a regular file.
enum class CacheItem { linkElsewhere, fifo };

// ---- The video cache's own files under faults: a folder it cannot use, other items at a
// recording's name, temporary recordings left behind, a download failing beside another. ----

enum class VideoFiles { folderUnusable, fifoAtName, linkAtName, staleTemporary, failsBesideAnother };

// Forwards to the real transport; the body of each held path stops once its first 64 bytes are
// handed over, until its gate is released (the transport reads no further meanwhile).
class HoldingHTTPClient : public HTTPClient {
public:
    struct Gate {
        async::OneShotSignal release;
        int heldPieces = 0;
    };

    explicit HoldingHTTPClient(HTTPClient &inner) : m_inner(inner) {}

    std::shared_ptr<Gate> hold(const QString &path)
    {
        std::shared_ptr<Gate> &gate = m_gates[path];
        if (!gate)
            gate = std::make_shared<Gate>();
        return gate;
    }

    QCoro::Task<HTTPResponse> data(HTTPRequest request, std::stop_token token) override
    {
        return m_inner.data(std::move(request), std::move(token));
    }

    QCoro::Task<HTTPResponse> stream(HTTPRequest request, HTTPBodySink &sink, std::stop_token token) override
    {
        const std::shared_ptr<Gate> gate = m_gates.value(request.url.path());
        if (!gate)
            co_return co_await m_inner.stream(std::move(request), sink, std::move(token));
        HoldingSink holding(sink, gate);
        co_return co_await m_inner.stream(std::move(request), holding, std::move(token));
    }

private:
    class HoldingSink : public HTTPBodySink {
    public:
        HoldingSink(HTTPBodySink &inner, std::shared_ptr<Gate> gate) : m_inner(inner), m_gate(std::move(gate))
        {
        }
        QCoro::Task<void> begin(HTTPResponse head, std::stop_token token) override
        {
            co_await m_inner.begin(std::move(head), std::move(token));
        }
        QCoro::Task<void> write(QByteArray piece, std::stop_token token) override
        {
            m_received += piece.size();
            co_await m_inner.write(std::move(piece), token);
            if (m_held || m_received < 64) // past the signature: the recording's file is open
                co_return;
            m_held = true;
            ++m_gate->heldPieces;
            const async::OneShotSignal release = m_gate->release;
            co_await release.wait(token);
        }

    private:
        HTTPBodySink &m_inner;
        std::shared_ptr<Gate> m_gate;
        qint64 m_received = 0;
        bool m_held = false;
    };

    HTTPClient &m_inner;
    QHash<QString, std::shared_ptr<Gate>> m_gates;
};

} // namespace

Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(CacheItem)
Q_DECLARE_METATYPE(VideoFiles)

class FaultMatrixTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void faults_data();
    void faults();
    void projectCacheItems_data();
    void projectCacheItems();
    void videoCacheFiles_data();
    void videoCacheFiles();

private:
    void projectList(const QUrl &api, RecordingHTTPClient &client, const QString &root,
                     const QString &expected, const QUrl &websiteOrigin);
    void video(const QUrl &source, RecordingHTTPClient &client, const QString &root, const QString &expected);
    void feed(const QUrl &feedURL, RecordingHTTPClient &client, const QString &root, const QString &expected,
              const QUrl &apiOrigin, const QUrl &websiteOrigin);
};

void FaultMatrixTest::faults_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("slow");
    QTest::addColumn<bool>("pastDeadline");
    QTest::addColumn<int>("maxRequestsPerCall");

    for (const Fault &fault : faultTable()) {
        for (const Target target : {Target::projects, Target::video, Target::feed}) {
            const QString expected = target == Target::projects ? fault.projects
                                     : target == Target::video  ? fault.video
                                                                : fault.feed;
            if (expected == QLatin1String("-"))
                continue;
            const TargetInfo t = info(target);
            QTest::addRow("%s: %s", t.name, fault.name)
                << target << fault.switches(t) << expected << fault.refused << fault.slow
                << fault.pastDeadline << fault.maxRequestsPerCall;
        }
    }
}

void FaultMatrixTest::faults()
{
    QFETCH(Target, target);
    QFETCH(QStringList, switches);
    QFETCH(QString, expected);
    QFETCH(bool, refused);
    QFETCH(bool, slow);
    QFETCH(bool, pastDeadline);
    QFETCH(int, maxRequestsPerCall);

    LoopbackSite site(switches);
    QUrl api;
    QUrl website;
    if (refused) {
        const quint16 port = closedLoopbackPort();
        QVERIFY(port != 0);
        api = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
        website = QUrl(QStringLiteral("http://localhost:%1").arg(port));
    } else {
        QVERIFY2(site.start(), qPrintable(site.errorString()));
        api = site.apiOrigin();
        website = site.websiteOrigin();
    }

    QTemporaryDir root;
    QVERIFY(root.isValid());
    NetworkHTTPClient network;
    RecordingHTTPClient client(network);
    if (slow)
        client.timeoutCap = 300ms;
    if (pastDeadline)
        client.deadlineCap = 500ms;

    switch (target) {
    case Target::projects:
        projectList(api, client, root.path(), expected, website);
        break;
    case Target::video:
        video(Endpoints::videoURL(website, QStringLiteral("Tessera.mp4")), client, root.path(), expected);
        break;
    case Target::feed:
        feed(ReleaseFeed::native().url(website), client, root.path(), expected, api, website);
        break;
    }
    if (QTest::currentTestFailed())
        return;

    // Every request went out with the client's own time-out, deadline and body ceiling.
    const TargetInfo t = info(target);
    QVERIFY(!client.requests().isEmpty());
    for (const HTTPRequest &request : client.requests()) {
        QCOMPARE(request.timeout, t.timeout);
        QCOMPARE(request.deadline, t.deadline);
        QCOMPARE(request.maxBodySize, t.ceiling);
    }
    // Only the target's own origin was asked, and only as often as the client called (a redirect
    // loop ends after five hops).
    const QList<QJsonObject> log = site.requestLog();
    for (const QJsonObject &entry : log) {
        QCOMPARE(entry.value(QStringLiteral("origin")).toString(),
                 t.onApi ? QStringLiteral("api") : QStringLiteral("website"));
    }
    QVERIFY2(site.requestsFor(t.path).size() <= maxRequestsPerCall * client.requests().size(),
             qPrintable(QStringLiteral("%1 requests").arg(site.requestsFor(t.path).size())));
}

void FaultMatrixTest::projectList(const QUrl &api, RecordingHTTPClient &client, const QString &root,
                                  const QString &expected, const QUrl &websiteOrigin)
{
    // A saved list that is two days old, so the first refresh asks the server.
    TestClock clock;
    const QString folder = QDir(root).filePath(QStringLiteral("projects"));
    CachedProjects saved;
    saved.projects = {oldProject(1), oldProject(2)};
    saved.fetchedAt = clock.now().addDays(-2);
    writeBytes(QDir(folder).filePath(ProjectCache::fileName), saved.toJson(), clock.now().addDays(-2));
    const auto before = folderPicture(root);

    auto fetching = std::make_shared<RecordingProjectFetching>(
        std::make_shared<VelmoraBackendService>(api, client, clock.function()));
    auto cache = std::make_shared<ProjectCache>(folder);
    ProjectViewModel model(fetching, cache, clock.function());
    auto refresh = startTask<void>([&] { return model.refreshProjects({}); });
    QTRY_VERIFY_WITH_TIMEOUT(refresh->finished, 60000);
    QCOMPARE(fetching->calls, 1);
    QCOMPARE(describe(fetching->lastFailure()), expected);

    if (expected == QLatin1String("ok")) {
        const QList<Project> served =
            decodeProjects(servedContent(api, websiteOrigin, QStringLiteral("projects.json")));
        QCOMPARE(model.projects(), served);
        QCOMPARE(model.errorMessage(), std::nullopt);
        const CachedProjects stored = CachedProjects::fromJson(readFile(cache->fileURL()));
        QCOMPARE(stored.projects, served);
        QCOMPARE(stored.fetchedAt, clock.now());
        return;
    }
    // The failure's own message is shown over the saved list, which stays as it was on disk.
    QCOMPARE(model.errorMessage(), failureMessage(fetching->lastFailure()));
    QVERIFY(!model.errorMessage()->isEmpty());
    QCOMPARE(model.projects(), saved.projects);
    QCOMPARE(model.lastUpdated(), saved.fetchedAt);
    QCOMPARE(model.cacheWarning(), std::nullopt);
    QCOMPARE(folderPicture(root), before);
    // The attempt counts against the spacing; a rate limit pushes it to the server's date.
    const QDateTime next =
        expected == QLatin1String("rateLimited") ? clock.now().addSecs(120) : clock.now().addSecs(60);
    QCOMPARE(model.nextRequestDate(), next);
}

void FaultMatrixTest::video(const QUrl &source, RecordingHTTPClient &client, const QString &root,
                            const QString &expected)
{
    const QString folder = QDir(root).filePath(QStringLiteral("videos-v1"));
    ProjectVideoCache cache(folder, client);
    // Another recording already in the folder; it must survive whatever happens to this one.
    const QUrl otherSource =
        Endpoints::videoURL(source.adjusted(QUrl::RemovePath), QStringLiteral("Kest_beacon.mp4"));
    const QDateTime twoDaysAgo = QDateTime::currentDateTimeUtc().addDays(-2);
    writeBytes(cache.filePath(otherSource), mp4Bytes(4096, 'o'), twoDaysAgo);
    auto before = folderPicture(root);

    auto first = startTask<QUrl>([&] { return cache.prepare(source, false, {}); });
    QTRY_VERIFY_WITH_TIMEOUT(first->finished, 60000);
    QCOMPARE(describe(first->failure), expected);
    QCOMPARE(folderPicture(root), before);

    // With an older copy at hand, the same failure plays that copy instead, unchanged.
    const QByteArray older = mp4Bytes(2048, 'x');
    writeBytes(cache.filePath(source), older, twoDaysAgo);
    before = folderPicture(root);
    auto second = startTask<QUrl>([&] { return cache.prepare(source, false, {}); });
    QTRY_VERIFY_WITH_TIMEOUT(second->finished, 60000);
    QCOMPARE(describe(second->failure), QStringLiteral("ok"));
    QCOMPARE(*second->value, cache.fileURL(source));
    QCOMPARE(folderPicture(root), before);
    QCOMPARE(client.requests().size(), 2);
    QCOMPARE(cache.waiterCount(source), 0);
}

void FaultMatrixTest::feed(const QUrl &feedURL, RecordingHTTPClient &client, const QString &root,
                           const QString &expected, const QUrl &apiOrigin, const QUrl &websiteOrigin)
{
    // The store knows an earlier release from its snapshot.
    AppRelease known;
    known.schemaVersion = 1;
    known.bundleIdentifier = AppRelease::applicationBundleIdentifier();
    known.version = QStringLiteral("1.0.5");
    known.build = 5;
    known.minimumSystemVersion = QStringLiteral("1.0");
    known.downloadURL =
        QStringLiteral("https://%1/downloads/Velmoras-Duvazuda-1.0.5").arg(websiteOrigin.host()) +
        ReleaseFeed::native().downloadSuffix;
    QVERIFY(known.isValid(ReleaseFeed::native(), AppRelease::websiteHost(websiteOrigin)));
    TestClock clock;
    const double twoDaysAgo = ReferenceDate::secondsSinceReference(clock.now().addDays(-2));
    QJsonObject snapshot{
        {"lastCheckedAt", twoDaysAgo}, {"lastAttemptAt", twoDaysAgo}, {"release", known.toJson()}};
    auto defaults = std::make_shared<MemoryKeyValueStore>();
    defaults->setBytes(AppUpdateStore::snapshotKey, QJsonDocument(snapshot).toJson(QJsonDocument::Compact));
    const auto before = folderPicture(root);

    auto fetching = std::make_shared<RecordingUpdateFetching>(
        std::make_shared<AppUpdateService>(client, feedURL, AppRelease::websiteHost(websiteOrigin)));
    AppUpdateStore store(fetching, defaults, clock.function(), QStringLiteral("1.0"), 1,
                         QStringLiteral("14.4.1"), async::sleepFor, AppRelease::websiteHost(websiteOrigin));
    QCOMPARE(store.latestRelease(), known);
    auto check = startTask<void>([&] { return store.checkForUpdates(false, {}); });
    QTRY_VERIFY_WITH_TIMEOUT(check->finished, 60000);
    QCOMPARE(fetching->calls, 1);
    QCOMPARE(describe(fetching->lastFailure()), expected);
    QVERIFY(!store.isChecking());
    QCOMPARE(folderPicture(root), before);

    const QJsonObject stored =
        QJsonDocument::fromJson(*defaults->bytes(AppUpdateStore::snapshotKey)).object();
    const double now = ReferenceDate::secondsSinceReference(clock.now());
    QCOMPARE(stored.value(QStringLiteral("lastAttemptAt")).toDouble(), now);
    if (expected == QLatin1String("ok")) {
        const AppRelease served =
            AppRelease::decode(servedContent(apiOrigin, websiteOrigin, ReleaseFeed::native().path.mid(1)));
        QCOMPARE(store.latestRelease(), served);
        QCOMPARE(store.errorMessage(), std::nullopt);
        QCOMPARE(
            AppRelease::decode(QJsonDocument(stored.value(QStringLiteral("release")).toObject()).toJson()),
            served);
        return;
    }
    // A failed check keeps the earlier release, shows the one failure text and records the attempt.
    QCOMPARE(store.latestRelease(), known);
    QCOMPARE(store.errorMessage(), AppUpdateStore::checkFailedMessage());
    QCOMPARE(stored.value(QStringLiteral("lastCheckedAt")).toDouble(), twoDaysAgo);
    QCOMPARE(AppRelease::decode(QJsonDocument(stored.value(QStringLiteral("release")).toObject()).toJson()),
             known);
}

void FaultMatrixTest::projectCacheItems_data()
{
    QTest::addColumn<CacheItem>("item");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("expected");

    const QStringList serving;
    const QStringList failing = statusSwitch(info(Target::projects), 500);
    QTest::newRow("project cache linked to a file elsewhere, list served")
        << CacheItem::linkElsewhere << serving << "ok";
    QTest::newRow("project cache linked to a file elsewhere, 500")
        << CacheItem::linkElsewhere << failing << "unexpectedStatus(500)";
    QTest::newRow("project cache a FIFO, list served") << CacheItem::fifo << serving << "ok";
    QTest::newRow("project cache a FIFO, 500") << CacheItem::fifo << failing << "unexpectedStatus(500)";
}

void FaultMatrixTest::projectCacheItems()
{
    // The cache file's name holds a link to a saved list elsewhere, or a FIFO. The refresh reads
    // neither (a corrupt file's outcome: the read warning, then a fetch); a fetched list replaces
    // the item with a regular file, and nothing a link pointed to changes.
    QFETCH(CacheItem, item);
    QFETCH(QStringList, switches);
    QFETCH(QString, expected);

    LoopbackSite site(switches);
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    const QUrl api = site.apiOrigin();

    QTemporaryDir root;
    QVERIFY(root.isValid());
    TestClock clock;
    const QString folder = QDir(root.path()).filePath(QStringLiteral("projects"));
    const QString file = QDir(folder).filePath(ProjectCache::fileName);
    QVERIFY(QDir().mkpath(folder));
    if (item == CacheItem::linkElsewhere) {
        CachedProjects saved;
        saved.projects = {oldProject(1), oldProject(2)};
        saved.fetchedAt = clock.now().addDays(-2);
        const QString elsewhere = QDir(root.path()).filePath(QStringLiteral("elsewhere/kept.json"));
        writeBytes(elsewhere, saved.toJson(), clock.now().addDays(-2));
        QVERIFY(QFile::link(elsewhere, file));
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    }
    const auto before = folderPicture(root.path());

    NetworkHTTPClient network;
    RecordingHTTPClient client(network);
    auto fetching = std::make_shared<RecordingProjectFetching>(
        std::make_shared<VelmoraBackendService>(api, client, clock.function()));
    auto cache = std::make_shared<ProjectCache>(folder);
    ProjectViewModel model(fetching, cache, clock.function());
    auto refresh = startTask<void>([&] { return model.refreshProjects({}); });
    // A reader left blocked on the FIFO would keep the cache's worker, and so the test, from ending:
    // released before the cache is torn down.
    const auto releaseBlockedReader = qScopeGuard([&] {
        const int descriptor = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
        if (descriptor >= 0)
            ::close(descriptor);
    });
    QTRY_VERIFY_WITH_TIMEOUT(refresh->finished, 60000);
    QCOMPARE(fetching->calls, 1);
    QCOMPARE(describe(fetching->lastFailure()), expected);

    auto after = before;
    if (expected == QLatin1String("ok")) {
        const QList<Project> served =
            decodeProjects(servedContent(api, site.websiteOrigin(), QStringLiteral("projects.json")));
        QCOMPARE(model.projects(), served);
        QCOMPARE(model.errorMessage(), std::nullopt);
        QCOMPARE(model.cacheWarning(), std::nullopt);
        // A regular file now, with the fetched list; the link's target is as it was.
        const QFileInfo stored(file);
        QVERIFY(!stored.isSymLink());
        QVERIFY(stored.isFile());
        const CachedProjects written = CachedProjects::fromJson(readFile(file));
        QCOMPARE(written.projects, served);
        QCOMPARE(written.fetchedAt, clock.now());
        after.insert(QDir(root.path()).relativeFilePath(file),
                     QCryptographicHash::hash(readFile(file), QCryptographicHash::Sha256).toHex());
    } else {
        // Nothing was read and nothing written: no list, the read warning and the failure's message.
        QCOMPARE(model.projects(), QList<Project>());
        QCOMPARE(model.cacheWarning(), ProjectViewModel::cacheReadWarning());
        QCOMPARE(model.errorMessage(), failureMessage(fetching->lastFailure()));
    }
    QCOMPARE(folderPicture(root.path()), after);
}

// ---- The video cache's own files under faults (see the helpers above). Every row compares the
// whole tree (the cache folder and the system's temporary folder) before and after, and the bytes
// of each file a row acts on. ----

void FaultMatrixTest::videoCacheFiles_data()
{
    QTest::addColumn<VideoFiles>("item");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("expected");

    const TargetInfo t = info(Target::video);
    const QStringList serving;
    const QStringList failing = statusSwitch(t, 500);
    const QStringList html{QStringLiteral("--media-type"), t.path + "=text/html"};
    const QStringList oversize{QStringLiteral("--oversize"), t.path + "=" + QString::number(t.ceiling + 1)};
    const QStringList elsewhere{QStringLiteral("--redirect"), t.path + "=" + t.otherOrigin() + t.path};
    const QStringList truncated{QStringLiteral("--truncate"), t.path + "=100"};

    // The folder cannot be used: a temporary copy with every check, outside it, or nothing.
    QTest::newRow("video folder unusable, served") << VideoFiles::folderUnusable << serving << "ok";
    QTest::newRow("video folder unusable, 500") << VideoFiles::folderUnusable << failing << "invalidResponse";
    QTest::newRow("video folder unusable, HTML") << VideoFiles::folderUnusable << html << "invalidVideo";
    QTest::newRow("video folder unusable, over the ceiling")
        << VideoFiles::folderUnusable << oversize << "invalidVideo";
    QTest::newRow("video folder unusable, redirect to the other origin")
        << VideoFiles::folderUnusable << elsewhere << "TransportError(InsecureRedirectError)";
    QTest::newRow("video folder unusable, body cut short")
        << VideoFiles::folderUnusable << truncated << "TransportError(RemoteHostClosedError)";
    // Something else at the recording's name is never read; a download replaces it, a failure
    // leaves it.
    QTest::newRow("FIFO at the recording's name, served") << VideoFiles::fifoAtName << serving << "ok";
    QTest::newRow("FIFO at the recording's name, 500")
        << VideoFiles::fifoAtName << failing << "invalidResponse";
    QTest::newRow("link at the recording's name, served") << VideoFiles::linkAtName << serving << "ok";
    QTest::newRow("link at the recording's name, 500")
        << VideoFiles::linkAtName << failing << "invalidResponse";
    // A temporary recording left by a stopped process goes with the trim after a download.
    QTest::newRow("stale temporary recording, served") << VideoFiles::staleTemporary << serving << "ok";
    QTest::newRow("stale temporary recording, 500")
        << VideoFiles::staleTemporary << failing << "invalidResponse";
    // The first download made the folder and fails while another one writes into it.
    QTest::newRow("first download cut short beside another")
        << VideoFiles::failsBesideAnother << truncated + QStringList{QStringLiteral("--drip"), t.path + "=1"}
        << "TransportError(RemoteHostClosedError)";
}

void FaultMatrixTest::videoCacheFiles()
{
    QFETCH(VideoFiles, item);
    QFETCH(QStringList, switches);
    QFETCH(QString, expected);

    LoopbackSite site(switches);
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    const QUrl source = Endpoints::videoURL(site.websiteOrigin(), QStringLiteral("Tessera.mp4"));
    const QUrl otherSource = Endpoints::videoURL(site.websiteOrigin(), QStringLiteral("Kest_beacon.mp4"));
    const QByteArray served =
        readFile(QDir(LoopbackSite::sampleContentDirectory()).filePath("videos/Tessera.mp4"));
    const QByteArray otherServed =
        readFile(QDir(LoopbackSite::sampleContentDirectory()).filePath("videos/Kest_beacon.mp4"));
    QVERIFY(!served.isEmpty() && !otherServed.isEmpty());

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = QDir(root.path()).filePath(QStringLiteral("videos-v1"));
    // The system's temporary folder, inside the tree that is compared.
    const QString temporaryFolder = QDir(root.path()).filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temporaryFolder));
    const QByteArray previousTemporaryFolder = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporaryFolder));
    const auto restoreTemporaryFolder = qScopeGuard([&] { qputenv("TMPDIR", previousTemporaryFolder); });

    NetworkHTTPClient network;
    HoldingHTTPClient holding(network);
    RecordingHTTPClient client(holding);
    ProjectVideoCache cache(folder, client);
    const QString path = cache.filePath(source);
    const QDateTime twoDaysAgo = QDateTime::currentDateTimeUtc().addDays(-2);
    const QByteArray kept = mp4Bytes(4096, 'k');
    const QString keptPath =
        cache.filePath(Endpoints::videoURL(site.websiteOrigin(), QStringLiteral("Other.mp4")));
    const QString elsewherePath = QDir(root.path()).filePath(QStringLiteral("elsewhere/kept.mp4"));
    const QString stalePath = path + QStringLiteral(".AbCdEf");
    const QString recentPath = cache.filePath(otherSource) + QStringLiteral(".GhIjKl");
    if (item == VideoFiles::folderUnusable) {
        writeBytes(folder, "not a folder", twoDaysAgo);
    } else if (item != VideoFiles::failsBesideAnother) {
        writeBytes(keptPath, kept, twoDaysAgo);
    }
    if (item == VideoFiles::fifoAtName)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (item == VideoFiles::linkAtName) {
        writeBytes(elsewherePath, mp4Bytes(2048, 'e'), twoDaysAgo);
        QVERIFY(QFile::link(elsewherePath, path));
    }
    if (item == VideoFiles::staleTemporary) {
        writeBytes(stalePath, mp4Bytes(2048, 's'), twoDaysAgo);
        writeBytes(recentPath, mp4Bytes(2048, 'r'), QDateTime::currentDateTimeUtc());
    }
    const auto before = folderPicture(root.path());
    // A reader left blocked on a FIFO would keep the cache's file thread, and so the test, from ending.
    const auto releaseBlockedReader = qScopeGuard([&] {
        const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (descriptor >= 0)
            ::close(descriptor);
    });

    if (item == VideoFiles::failsBesideAnother) {
        const auto firstGate = holding.hold(source.path());
        const auto secondGate = holding.hold(otherSource.path());
        auto first = startTask<QUrl>([&] { return cache.prepare(source, false, {}); });
        QTRY_COMPARE_WITH_TIMEOUT(firstGate->heldPieces, 1, 30000);
        auto second = startTask<QUrl>([&] { return cache.prepare(otherSource, false, {}); });
        QTRY_COMPARE_WITH_TIMEOUT(secondGate->heldPieces, 1, 30000);
        firstGate->release.fire();
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, 30000);
        QCOMPARE(describe(first->failure), expected);
        secondGate->release.fire();
        QTRY_VERIFY_WITH_TIMEOUT(second->finished, 30000);
        QCOMPARE(describe(second->failure), QStringLiteral("ok"));
        // The folder holds the second recording, byte for byte, and nothing else.
        QVERIFY(readFile(cache.filePath(otherSource)) == otherServed);
        auto after = before;
        after.insert(QDir(root.path()).relativeFilePath(folder) + QLatin1Char('/'), {});
        after.insert(QDir(root.path()).relativeFilePath(cache.filePath(otherSource)),
                     QCryptographicHash::hash(otherServed, QCryptographicHash::Sha256).toHex());
        QCOMPARE(folderPicture(root.path()), after);
        return;
    }

    auto prepared = startTask<QUrl>([&] { return cache.prepare(source, false, {}); });
    QTRY_VERIFY_WITH_TIMEOUT(prepared->finished, 60000);

    if (item == VideoFiles::folderUnusable) {
        // A valid body finds the folder unusable; a fault is found before any file work.
        QCOMPARE(describe(prepared->failure),
                 expected == QLatin1String("ok") ? QStringLiteral("FileSystemError") : expected);
        QCOMPARE(folderPicture(root.path()), before);
        auto temporary = startTask<std::unique_ptr<TemporaryRecording>>(
            [&] { return cache.prepareTemporary(source, {}); });
        QTRY_VERIFY_WITH_TIMEOUT(temporary->finished, 60000);
        QCOMPARE(describe(temporary->failure), expected);
        QCOMPARE(client.requests().size(), 2);
        if (expected != QLatin1String("ok")) {
            QTRY_COMPARE(folderPicture(root.path()), before); // no temporary file stays
            return;
        }
        const QString copy = (*temporary->value)->path();
        QCOMPARE(QFileInfo(copy).absolutePath(), QFileInfo(temporaryFolder).absoluteFilePath());
        QVERIFY(readFile(copy) == served);
        QVERIFY(readFile(folder) == "not a folder");
        auto during = before;
        during.insert(QDir(root.path()).relativeFilePath(copy),
                      QCryptographicHash::hash(served, QCryptographicHash::Sha256).toHex());
        QCOMPARE(folderPicture(root.path()), during);
        temporary->value->reset(); // the overlay closes
        QTRY_COMPARE(folderPicture(root.path()), before);
        return;
    }

    QCOMPARE(describe(prepared->failure), expected);
    QVERIFY(readFile(keptPath) == kept);
    if (expected != QLatin1String("ok")) {
        QCOMPARE(folderPicture(root.path()), before);
        return;
    }
    // The recording, byte for byte, in place of whatever lay at its name; a link's target unchanged,
    // the stale temporary recording gone and the recent one kept.
    QVERIFY(readFile(path) == served);
    QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    auto after = before;
    after.insert(QDir(root.path()).relativeFilePath(path),
                 QCryptographicHash::hash(served, QCryptographicHash::Sha256).toHex());
    if (item == VideoFiles::staleTemporary) {
        after.remove(QDir(root.path()).relativeFilePath(stalePath));
        QVERIFY(readFile(recentPath) == mp4Bytes(2048, 'r'));
    }
    if (item == VideoFiles::linkAtName)
        QVERIFY(readFile(elsewherePath) == mp4Bytes(2048, 'e'));
    QCOMPARE(folderPicture(root.path()), after);
}

QTEST_GUILESS_MAIN(FaultMatrixTest)
#include "tst_fault_matrix.moc"
