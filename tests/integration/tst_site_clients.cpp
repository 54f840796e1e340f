// The production clients against the development website over real HTTP on loopback: the project
// list through the view model and the project cache, a demo video through the video cache, the
// release feed through the feed client and the update store, and the site's rate limit.

#include "IntegrationSupport.h"
#include "network/TransportError.h"
#include "support/LoopbackSite.h"
#include "support/MemoryKeyValueStore.h"
#include "support/TestClock.h"

#include "async/Sleep.h"
#include "network/NetworkHTTPClient.h"
#include "projects/CachedProjects.h"
#include "projects/ProjectCache.h"
#include "projects/ProjectViewModel.h"
#include "projects/VelmoraBackendService.h"
#include "updates/AppUpdateService.h"
#include "updates/AppUpdateStore.h"
#include "video/ProjectVideoCache.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace integration;

namespace {

// A sample content file as the site serves it, with the running origins filled in.
QByteArray servedContent(const LoopbackSite &site, const QString &relativePath)
{
    // The sample file is read straight from the content folder; QByteArray::replace edits the
    // buffer in place and returns it, so the three replacements chain on one buffer before it is
    // returned.
    QByteArray bytes = readFile(QDir(LoopbackSite::sampleContentDirectory()).filePath(relativePath));
    // Each placeholder becomes an origin or host of this running site, so the expected values are
    // built from the same text the site serves.
    return bytes.replace("{{apiOrigin}}", site.apiOrigin().toString().toUtf8())
        .replace("{{websiteOrigin}}", site.websiteOrigin().toString().toUtf8())
        .replace("{{websiteHost}}", site.websiteOrigin().host().toUtf8());
}

// QJsonValue::toObject gives an empty object when the key is missing, so an entry without headers
// makes the absence checks pass and the equality checks fail.
QJsonObject loggedHeaders(const QJsonObject &entry)
{
    return entry.value(QStringLiteral("headers")).toObject();
}

} // namespace

// Every test function starts its own LoopbackSite and temporary folder, so no request log or
// cached file carries over from one test or data row to the next.
class SiteClientsTest : public QObject {
    Q_OBJECT

private slots:
    // Test mode moves the QStandardPaths locations to test-only folders, so nothing the clients
    // store there touches the user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void projectListIsFetchedShownAndSaved();
    void demoVideoIsDownloadedOnceAndReused();
    // Each _data slot fills rows for the slot of the same name, which QtTest then runs once per
    // row.
    void redirectedVideo_data();
    void redirectedVideo();
    void releaseFeedIsAccepted_data();
    void releaseFeedIsAccepted();
    void rateLimitAnswerSetsTheRetryDate_data();
    void rateLimitAnswerSetsTheRetryDate();
};

void SiteClientsTest::projectListIsFetchedShownAndSaved()
{
    LoopbackSite site;
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    NetworkHTTPClient client;
    // The project service talks to the API origin; the video cache and the feed client below talk
    // to the website origin.
    auto service = std::make_shared<VelmoraBackendService>(site.apiOrigin(), client);
    auto cache = std::make_shared<ProjectCache>(folder.path());
    ProjectViewModel model(service, cache);

    // startTask runs the coroutine and exposes finished, failure and value; the QTRY macro spins
    // the event loop until finished is set, here for up to 20 seconds because the request crosses
    // real sockets.
    auto refresh = startTask<void>([&] { return model.refreshProjects({}); });
    QTRY_VERIFY_WITH_TIMEOUT(refresh->finished, 20000);

    // The expected list comes from the same sample file with the origins filled in, so the
    // comparison proves the view model neither drops, changes nor reorders a project.
    const QList<Project> expected = decodeProjects(servedContent(site, QStringLiteral("projects.json")));
    // At least eight projects keep the comparison from passing on an empty or near-empty sample.
    QVERIFY(expected.size() >= 8);
    QCOMPARE(model.projects(), expected);
    QCOMPARE(model.errorMessage(), std::nullopt);
    QCOMPARE(model.cacheWarning(), std::nullopt);
    QVERIFY(model.lastUpdated());

    // What reached the disk is exactly what is shown, with the fetch time.
    const CachedProjects saved = CachedProjects::fromJson(readFile(cache->fileURL()));
    QCOMPARE(saved.schemaVersion, 1);
    QCOMPARE(saved.projects, expected);
    QCOMPARE(saved.fetchedAt, *model.lastUpdated());

    // One GET of /projects on the API origin, carrying the one header the client sets and nothing
    // that would let a cache or a proxy answer instead of the server.
    const auto logged = site.requestsFor(QStringLiteral("/projects"));
    // Exactly one logged request: the refresh sent neither a retry nor a second call.
    QCOMPARE(logged.size(), 1);
    QCOMPARE(logged.constFirst().value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    QCOMPARE(logged.constFirst().value(QStringLiteral("origin")).toString(), QStringLiteral("api"));
    const QJsonObject headers = loggedHeaders(logged.constFirst());
    QCOMPARE(headers.value(QStringLiteral("accept")).toString(), QStringLiteral("application/json"));
    // Every name is looked up in lower case; content-length is absent because the GET carries no
    // body.
    for (const char *absent : {"cache-control", "pragma", "authorization", "cookie", "content-length"})
        QVERIFY2(!headers.contains(QLatin1String(absent)), absent);
    // The logged entry has no query key, so the request went out without a query string.
    QVERIFY(!logged.constFirst().contains(QStringLiteral("query")));

    // A second pass finds the list fresh: no further request.
    auto again = startTask<void>([&] { return model.refreshProjects({}); });
    QTRY_VERIFY(again->finished);
    // The count is read again from the site's own log, so a request from the second refresh would
    // show here as 2.
    QCOMPARE(site.requestsFor(QStringLiteral("/projects")).size(), 1);
}

void SiteClientsTest::demoVideoIsDownloadedOnceAndReused()
{
    LoopbackSite site;
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The folder is only named here; the cache is handed the path, and redirectedVideo shows it is
    // not created when a download fails.
    const QString videos = QDir(folder.path()).filePath(QStringLiteral("videos-v1"));

    // The sample project "Tessera" names its demo on the running website.
    const QList<Project> projects = decodeProjects(servedContent(site, QStringLiteral("projects.json")));
    const auto tessera = std::find_if(projects.cbegin(), projects.cend(),
                                      [](const Project &p) { return p.name == QLatin1String("Tessera"); });
    QVERIFY(tessera != projects.cend());
    // video() resolves the project's demo against the website origin; an empty result would mean
    // Tessera names no demo.
    const std::optional<ProjectVideo> video = tessera->video(site.websiteOrigin());
    QVERIFY(video);
    QCOMPARE(video->url, site.websiteUrl(QStringLiteral("/videos/Tessera.mp4")));

    NetworkHTTPClient client;
    const QByteArray original =
        readFile(QDir(LoopbackSite::sampleContentDirectory()).filePath(QStringLiteral("videos/Tessera.mp4")));
    // This checks that the sample really starts like an MP4, so a rejection by the cache could not
    // be blamed on the sample.
    QVERIFY(ProjectVideoCache::hasMP4Header(original));
    QUrl file;
    {
        // The inner block destroys this cache before `later` is built, so the reuse below can only
        // come from the file on disk.
        ProjectVideoCache cache(videos, client);
        auto first = startTask<QUrl>([&] { return cache.prepare(video->url, false, {}); });
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, 20000);
        QCOMPARE(describe(first->failure), QStringLiteral("ok"));
        file = *first->value;
        // The returned location equals the one the cache derives from the video address alone.
        QCOMPARE(file, cache.fileURL(video->url));
        QCOMPARE(readFile(file.toLocalFile()), original);

        const auto logged = site.requestsFor(QStringLiteral("/videos/Tessera.mp4"));
        QCOMPARE(logged.size(), 1);
        QCOMPARE(logged.constFirst().value(QStringLiteral("origin")).toString(), QStringLiteral("website"));
        const QJsonObject headers = loggedHeaders(logged.constFirst());
        // The video request asks for video/mp4 instead of JSON and, like the project list, sends
        // no cache-control header.
        QCOMPARE(headers.value(QStringLiteral("accept")).toString(), QStringLiteral("video/mp4"));
        QVERIFY(!headers.contains(QStringLiteral("cache-control")));

        auto second = startTask<QUrl>([&] { return cache.prepare(video->url, false, {}); });
        QTRY_VERIFY(second->finished);
        QCOMPARE(describe(second->failure), QStringLiteral("ok"));
        QCOMPARE(*second->value, file);
    }
    // A later run (a new cache on the same folder) finds the copy too.
    ProjectVideoCache later(videos, client);
    auto reused = startTask<QUrl>([&] { return later.prepare(video->url, false, {}); });
    QTRY_VERIFY(reused->finished);
    QCOMPARE(describe(reused->failure), QStringLiteral("ok"));
    QCOMPARE(*reused->value, file);
    // One request in all across both caches and three prepares.
    QCOMPARE(site.requestsFor(QStringLiteral("/videos/Tessera.mp4")).size(), 1);

    // Only a forced prepare asks again.
    auto forced = startTask<QUrl>([&] { return later.prepare(video->url, true, {}); });
    QTRY_VERIFY_WITH_TIMEOUT(forced->finished, 20000);
    QCOMPARE(describe(forced->failure), QStringLiteral("ok"));
    // The forced prepare made exactly one more request to the site.
    QCOMPARE(site.requestsFor(QStringLiteral("/videos/Tessera.mp4")).size(), 2);
    // Hidden files are listed too, so a leftover temporary file from the forced download would
    // show up; the folder must hold only the one named copy.
    QCOMPARE(QDir(videos).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(file.toLocalFile()).fileName()});
}

void SiteClientsTest::redirectedVideo_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("expected");
    // Counts only requests for /videos/Moved.mp4, the address that redirects.
    QTest::addColumn<int>("requests"); // at the redirected address
    QTest::newRow("within the website") << "/videos/Tessera.mp4"
                                        << "ok" << 1;
    QTest::newRow("the same address in full") << "{{websiteOrigin}}/videos/Tessera.mp4"
                                              << "ok" << 1;
    QTest::newRow("to the API host") << "{{apiOrigin}}/videos/Tessera.mp4"
                                     << "TransportError(InsecureRedirectError)" << 1;
    // Moved.mp4 redirects to itself: the first request plus five followed hops make 6 requests
    // before the client gives up.
    QTest::newRow("to itself") << "/videos/Moved.mp4"
                               << "TransportError(TooManyRedirectsError)" << 6;
}

// A recording whose address redirects: followed within the website, stored under the name of the
// address that was asked for; refused towards any other host; a loop ends after five hops.
void SiteClientsTest::redirectedVideo()
{
    QFETCH(QString, location);
    QFETCH(QString, expected);
    QFETCH(int, requests);
    // The location is passed to the site as written, placeholders included.
    LoopbackSite site({QStringLiteral("--redirect"), QStringLiteral("/videos/Moved.mp4=") + location});
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString videos = QDir(root.path()).filePath(QStringLiteral("videos-v1"));
    NetworkHTTPClient client;
    ProjectVideoCache cache(videos, client);
    // The address asked for; it names the stored file even when the bytes come from the redirect
    // target.
    const QUrl moved = site.websiteUrl(QStringLiteral("/videos/Moved.mp4"));

    auto prepared = startTask<QUrl>([&] { return cache.prepare(moved, false, {}); });
    QTRY_VERIFY_WITH_TIMEOUT(prepared->finished, 20000);
    QCOMPARE(describe(prepared->failure), expected);
    QCOMPARE(site.requestsFor(QStringLiteral("/videos/Moved.mp4")).size(), requests);
    for (const QJsonObject &entry : site.requestLog())
        QCOMPARE(entry.value(QStringLiteral("origin")).toString(), QStringLiteral("website"));
    if (expected == QLatin1String("ok")) {
        // The file is named after the asked-for Moved.mp4 address, not the Tessera.mp4 target it
        // was redirected to.
        QCOMPARE(*prepared->value, cache.fileURL(moved));
        QCOMPARE(
            readFile(cache.filePath(moved)),
            readFile(
                QDir(LoopbackSite::sampleContentDirectory()).filePath(QStringLiteral("videos/Tessera.mp4"))));
        // AllEntries with NoDotAndDotDot counts files and folders alike but leaves out . and ..,
        // so exactly one entry may remain.
        QCOMPARE(QDir(videos).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{ProjectVideoCache::fileName(moved)});
    } else {
        // After a refused or endless redirect nothing is left behind, not even the videos folder.
        QVERIFY(!QFileInfo::exists(videos));
    }
}

void SiteClientsTest::releaseFeedIsAccepted_data()
{
    QTest::addColumn<bool>("siteIsWebsite");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("linuxFeed");
    // The site writes its own host into the feed's download address; the client accepts it only
    // when that host is the application's website host. The site serves both platforms' feeds.
    for (const bool linuxFeed : {false, true}) {
        const char *feed = linuxFeed ? "Linux feed" : "macOS feed";
        // Two feeds times two hosts make four rows; addRow formats the feed name into the row
        // name.
        QTest::addRow("%s: the site is the website", feed) << true << "ok" << linuxFeed;
        QTest::addRow("%s: the site is another host", feed) << false << "invalidRelease" << linuxFeed;
    }
}

void SiteClientsTest::releaseFeedIsAccepted()
{
    QFETCH(bool, siteIsWebsite);
    QFETCH(QString, expected);
    QFETCH(bool, linuxFeed);
    // The feed value supplies the request path, the download suffix and the URL built on an
    // origin.
    const ReleaseFeed feed = linuxFeed ? ReleaseFeed::forLinux() : ReleaseFeed::forMacOS();

    LoopbackSite site;
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    // In the second row the accepted host is an unrelated one, so the host the site writes into
    // the download address no longer matches and the release is refused.
    const QString websiteHost = AppRelease::websiteHost(
        siteIsWebsite ? site.websiteOrigin() : QUrl(QStringLiteral("https://www.duvazuda.example")));

    NetworkHTTPClient client;
    auto service =
        std::make_shared<AppUpdateService>(client, feed.url(site.websiteOrigin()), websiteHost, feed);
    auto release = startTask<AppRelease>([&] { return service->latestRelease({}); });
    QTRY_VERIFY_WITH_TIMEOUT(release->finished, 20000);
    QCOMPARE(describe(release->failure), expected);

    const auto logged = site.requestsFor(feed.path);
    // One request even when the release is refused: a rejected feed is not fetched again.
    QCOMPARE(logged.size(), 1);
    const QJsonObject headers = loggedHeaders(logged.constFirst());
    QCOMPARE(headers.value(QStringLiteral("accept")).toString(), QStringLiteral("application/json"));
    QCOMPARE(headers.value(QStringLiteral("cache-control")).toString(), QStringLiteral("no-cache"));
    QVERIFY(!headers.contains(QStringLiteral("pragma")));
    // A refused release has no value; the rest checks only an accepted one.
    if (!release->value)
        return;

    // mid(1) drops the leading slash of the request path to get the file's path relative to the
    // content folder.
    const AppRelease expectedRelease = AppRelease::decode(servedContent(site, feed.path.mid(1)));
    QVERIFY(expectedRelease.downloadURL.endsWith(feed.downloadSuffix));
    QCOMPARE(*release->value, expectedRelease);
    // The download address points at the loopback site's host, the host the site wrote into the
    // feed.
    QCOMPARE(release->value->downloadAddress().host(), QStringLiteral("localhost"));

    // The store adopts it: a newer build than this one, shown as an available update.
    auto defaults = std::make_shared<MemoryKeyValueStore>();
    // The store is built on the same service, host and feed, with the real UTC clock and
    // async::sleepFor as its sleep function.
    AppUpdateStore store(service, defaults, &QDateTime::currentDateTimeUtc, QStringLiteral("1.0"), 1,
                         QStringLiteral("14.4.1"), async::sleepFor, websiteHost, feed);
    auto check = startTask<void>([&] { return store.checkForUpdates(true, {}); });
    QTRY_VERIFY_WITH_TIMEOUT(check->finished, 20000);
    QCOMPARE(store.latestRelease(), expectedRelease);
    QCOMPARE(store.availableUpdate(), expectedRelease);
    QVERIFY(store.shouldShowNotice());
    QCOMPARE(store.errorMessage(), std::nullopt);
    // Accepting the release also writes a snapshot under snapshotKey into the in-memory store.
    QVERIFY(defaults->contains(AppUpdateStore::snapshotKey));
}

void SiteClientsTest::rateLimitAnswerSetsTheRetryDate_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("allowedRequests");
    QTest::addColumn<QDateTime>("fixedRetryDate"); // invalid: seconds from the site's own limiter

    // The site's limiter lets two requests through, so the third gets a 429 whose Retry-After is a
    // count of seconds.
    QTest::newRow("the site's rate limiter (seconds)")
        << QStringList{"--rate-limit", "2"} << 2 << QDateTime();
    // Here /projects answers 429 at once with an HTTP-date Retry-After, so no request is allowed
    // first.
    QTest::newRow("an HTTP date") << QStringList{"--status", "/projects=429", "--retry-after",
                                                 "/projects=Wed, 21 Oct 2026 07:28:00 GMT"}
                                  << 0 << QDateTime(QDate(2026, 10, 21), QTime(7, 28), Qt::UTC);
}

void SiteClientsTest::rateLimitAnswerSetsTheRetryDate()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, allowedRequests);
    QFETCH(QDateTime, fixedRetryDate);

    LoopbackSite site(arguments);
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    NetworkHTTPClient network;
    // The recording client wraps the real one and keeps the last exchange, which expectedRetryDate
    // reads.
    RecordingHTTPClient client(network);
    TestClock clock;
    // The service takes its time from the test clock, so the expected retry date can be worked out
    // from the same clock.
    VelmoraBackendService service(site.apiOrigin(), client, clock.function());

    // The allowed requests use up the limiter's budget; each one must succeed.
    for (int i = 0; i < allowedRequests; ++i) {
        auto allowed = startTask<QList<Project>>([&] { return service.loadProjects({}); });
        QTRY_VERIFY_WITH_TIMEOUT(allowed->finished, 20000);
        QCOMPARE(describe(allowed->failure), QStringLiteral("ok"));
    }

    // The date the last 429 asked for: the fixed HTTP date, or the clock plus the limiter's seconds.
    const auto expectedRetryDate = [&]() -> std::optional<QDateTime> {
        const auto exchange = client.lastExchange();
        if (!exchange || !exchange->response || exchange->response->statusCode != 429)
            return std::nullopt;
        const std::optional<QByteArray> retryAfter = exchange->response->header("retry-after");
        if (!retryAfter)
            return std::nullopt;
        if (fixedRetryDate.isValid())
            return fixedRetryDate;
        bool isNumber = false;
        const int seconds = retryAfter->toInt(&isNumber);
        // Any other answer yields no date, which fails the QVERIFY that follows.
        if (!isNumber || seconds < 1 || seconds > 60)
            return std::nullopt;
        return clock.now().addSecs(seconds);
    };

    auto limited = startTask<QList<Project>>([&] { return service.loadProjects({}); });
    QTRY_VERIFY_WITH_TIMEOUT(limited->finished, 20000);
    QCOMPARE(describe(limited->failure), QStringLiteral("rateLimited"));
    const std::optional<QDateTime> expected = expectedRetryDate();
    QVERIFY(expected);
    // Rethrowing reaches retryAfter(), which sits on ProjectServiceError; describe has already
    // confirmed the failure is rateLimited.
    try {
        std::rethrow_exception(limited->failure);
    } catch (const ProjectServiceError &error) {
        QCOMPARE(error.retryAfter(), expected);
    }

    // Through the view model the server's date becomes the earliest next request (never earlier
    // than the 60-second spacing, never later than the 24-hour freshness window) and the rate-limit
    // message is shown; nothing is saved.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // This service shares the recording client and the clock with the first, so the lambda sees
    // the view model's own 429.
    auto fetching = std::make_shared<VelmoraBackendService>(site.apiOrigin(), client, clock.function());
    ProjectViewModel model(fetching, std::make_shared<ProjectCache>(folder.path()), clock.function());
    auto refresh = startTask<void>([&] { return model.refreshProjects({}); });
    QTRY_VERIFY_WITH_TIMEOUT(refresh->finished, 20000);
    // The message is the dateless rateLimited one, so the shown text does not depend on the retry
    // date.
    QCOMPARE(model.errorMessage(), ProjectServiceError::rateLimited(std::nullopt).message());
    const std::optional<QDateTime> modelExpected = expectedRetryDate();
    QVERIFY(modelExpected);
    // Worked example: a Retry-After of 2 seconds gives now plus 2, which is raised to now plus 60;
    // a retry date beyond the freshness window is lowered to now plus freshnessSeconds.
    QCOMPARE(model.nextRequestDate(), std::min(std::max(*modelExpected, clock.now().addSecs(60)),
                                               clock.now().addSecs(ProjectViewModel::freshnessSeconds)));
    // An empty folder picture shows the cache wrote nothing after the rate-limited refresh.
    QVERIFY(folderPicture(folder.path()).isEmpty());
}

// The test runs on a QCoreApplication with no GUI; the moc include is needed because the Q_OBJECT
// class is declared in this file.
QTEST_GUILESS_MAIN(SiteClientsTest)
#include "tst_site_clients.moc"
