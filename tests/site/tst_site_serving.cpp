// The development website with its sample content: what each origin serves, what it refuses,
// and what it writes to the request log.

#include "SiteRequests.h"
#include "support/LoopbackSite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

namespace {

QByteArray contentFile(const QString &relativePath)
{
    QFile file(QDir(LoopbackSite::sampleContentDirectory()).filePath(relativePath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The demo key the application derives from a project: its trimmed, lower-cased logo slug, or else
// its lower-cased name with every character that is not a letter or digit replaced by "-".
QString demoKey(const QJsonObject &project)
{
    const QString slug = project.value(QStringLiteral("logoSlug")).toString().trimmed();
    if (!slug.isEmpty())
        return slug.toLower();
    QString key = project.value(QStringLiteral("name")).toString().trimmed().toLower();
    for (QChar &c : key) {
        if (!c.isLetterOrNumber())
            c = QLatin1Char('-');
    }
    return key;
}

} // namespace

class SiteServingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void projectsAreAJsonArrayOfProjects();
    void sampleProjectsExerciseTheBrowser();
    void websiteServesItsFiles_data();
    void websiteServesItsFiles();
    void releaseFeedNamesTheWebsiteHost_data();
    void releaseFeedNamesTheWebsiteHost();
    void headAnswersWithoutBody();
    void unknownPathsAreNotFound_data();
    void unknownPathsAreNotFound();
    void hostilePathsAreRefused_data();
    void hostilePathsAreRefused();
    void symbolicLinksOutOfTheContentAreNotFollowed();
    void onlyGetAndHeadAreAnswered_data();
    void onlyGetAndHeadAreAnswered();
    void silentConnectionsAreClosed();
    void requestHeadsAreStrict_data();
    void requestHeadsAreStrict();
    void onlyTheFirstRequestOfAConnectionIsAnswered();
    void requestBodiesAreBounded_data();
    void requestBodiesAreBounded();
    void onlyItsOwnHostsAreAnswered_data();
    void onlyItsOwnHostsAreAnswered();
    void everyRequestIsLogged();
    void unsafeStartOptionsAreRefused_data();
    void unsafeStartOptionsAreRefused();

private:
    std::unique_ptr<LoopbackSite> m_site;
    QNetworkAccessManager m_network;
};

void SiteServingTest::initTestCase()
{
    m_site =
        std::make_unique<LoopbackSite>(QStringList{QStringLiteral("--idle-timeout"), QStringLiteral("500")});
    QVERIFY2(m_site->start(), qPrintable(m_site->errorString()));
    QCOMPARE(m_site->apiOrigin().host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(m_site->websiteOrigin().host(), QStringLiteral("localhost"));
    QVERIFY(m_site->apiOrigin().port() > 0);
    QVERIFY(m_site->websiteOrigin().port() > 0);
    QVERIFY(m_site->apiOrigin().port() != m_site->websiteOrigin().port());
}

void SiteServingTest::projectsAreAJsonArrayOfProjects()
{
    const SiteReply reply = fetch(m_network, m_site->apiUrl(QStringLiteral("/projects")), "GET",
                                  {{"Accept", "application/json"}});
    QVERIFY(reply.finished);
    QCOMPARE(reply.error, QNetworkReply::NoError);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.mediaType(), QByteArray("application/json"));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
    QCOMPARE(parseError.error, QJsonParseError::NoError);
    QVERIFY(document.isArray());
    const QJsonArray projects = document.array();
    QVERIFY2(projects.size() >= 8 && projects.size() <= 10, qPrintable(QString::number(projects.size())));
    QVERIFY2(!reply.body.contains("{{"), "a placeholder was left in the project list");

    QSet<QString> ids;
    for (const QJsonValue &value : projects) {
        QVERIFY(value.isObject());
        const QJsonObject project = value.toObject();
        const QString name = project.value(QStringLiteral("name")).toString();
        const QString id = project.value(QStringLiteral("id")).toString();
        QVERIFY2(id.size() == 36 && !QUuid::fromString(id).isNull(), qPrintable(name));
        QVERIFY2(!ids.contains(id), qPrintable(name));
        ids.insert(id);
        for (const char *key : {"name", "summary", "techStack"})
            QVERIFY2(project.value(QLatin1String(key)).isString(), qPrintable(name + QLatin1Char(' ') + key));
        QVERIFY2(project.value(QStringLiteral("isCurrent")).isBool(), qPrintable(name));
        for (const char *key : {"url", "logoSlug", "projectType"}) {
            const QJsonValue optional = project.value(QLatin1String(key));
            QVERIFY2(optional.isUndefined() || optional.isString(),
                     qPrintable(name + QLatin1Char(' ') + key));
        }
        // Links open in a browser: the local website or a reserved example host, nothing else.
        if (project.contains(QStringLiteral("url"))) {
            const QUrl url(project.value(QStringLiteral("url")).toString());
            const bool local =
                url.host() == m_site->websiteOrigin().host() && url.port() == m_site->websiteOrigin().port();
            QVERIFY2(local || url.host().endsWith(QLatin1String(".example.com")) ||
                         url.host().endsWith(QLatin1String(".example.org")) ||
                         url.host().endsWith(QLatin1String(".example.net")),
                     qPrintable(url.toString()));
        }
    }
}

void SiteServingTest::sampleProjectsExerciseTheBrowser()
{
    const QJsonArray projects = QJsonDocument::fromJson(contentFile(QStringLiteral("projects.json"))).array();
    const QHash<QString, QString> demoTable{
        {QStringLiteral("orbit-notes-app"), QStringLiteral("Tessera.mp4")},
        {QStringLiteral("tessera"), QStringLiteral("Tessera.mp4")},
        {QStringLiteral("marlow-ledger"), QStringLiteral("MarlowBySolveyVid.mp4")},
        {QStringLiteral("marlow-ledger-app"), QStringLiteral("MarlowBySolveyVid.mp4")},
        {QStringLiteral("wanderlight"), QStringLiteral("Kest_beacon.mp4")},
        {QStringLiteral("keystone"), QStringLiteral("Kest_beacon.mp4")},
        {QStringLiteral("keystone-app"), QStringLiteral("Kest_beacon.mp4")},
        {QStringLiteral("kest-beacon"), QStringLiteral("Kest_beacon.mp4")},
        {QStringLiteral("kest_beacon"), QStringLiteral("Kest_beacon.mp4")},
    };

    QSet<QString> videos;
    QStringList names;
    bool current = false, finished = false, work = false, withoutUrl = false;
    for (const QJsonValue &value : projects) {
        const QJsonObject project = value.toObject();
        names.append(project.value(QStringLiteral("name")).toString());
        current |= project.value(QStringLiteral("isCurrent")).toBool();
        finished |= !project.value(QStringLiteral("isCurrent")).toBool();
        withoutUrl |= !project.contains(QStringLiteral("url"));
        const bool isWork = project.value(QStringLiteral("projectType")).toString().trimmed().toLower() ==
                            QLatin1String("work");
        work |= isWork;
        if (!isWork && demoTable.contains(demoKey(project)))
            videos.insert(demoTable.value(demoKey(project)));
    }
    QCOMPARE(videos, (QSet<QString>{QStringLiteral("Tessera.mp4"), QStringLiteral("MarlowBySolveyVid.mp4"),
                                    QStringLiteral("Kest_beacon.mp4")}));
    QVERIFY(current && finished && work && withoutUrl);
    // Names that make diacritic-insensitive search and numeric ordering visible.
    QVERIFY(names.contains(QStringLiteral("Résumé Forge")));
    QVERIFY(names.contains(QStringLiteral("Alpha 9")));
    QVERIFY(names.contains(QStringLiteral("Alpha 10")));
}

void SiteServingTest::websiteServesItsFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("mediaType");

    QTest::newRow("Tessera demo") << "/videos/Tessera.mp4"
                                  << "videos/Tessera.mp4" << QByteArray("video/mp4");
    QTest::newRow("Marlow demo") << "/videos/MarlowBySolveyVid.mp4"
                                 << "videos/MarlowBySolveyVid.mp4" << QByteArray("video/mp4");
    QTest::newRow("Kest demo") << "/videos/Kest_beacon.mp4"
                               << "videos/Kest_beacon.mp4" << QByteArray("video/mp4");
    QTest::newRow("home page") << "/"
                               << "pages/index.html" << QByteArray("text/html");
    QTest::newRow("contact page") << "/contact"
                                  << "pages/contact.html" << QByteArray("text/html");
}

void SiteServingTest::websiteServesItsFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, file);
    QFETCH(QByteArray, mediaType);

    const QByteArray expected = contentFile(file);
    QVERIFY(!expected.isEmpty());
    const SiteReply reply = fetch(m_network, m_site->websiteUrl(path));
    QVERIFY(reply.finished);
    QCOMPARE(reply.error, QNetworkReply::NoError);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.mediaType(), mediaType);
    QCOMPARE(reply.header("Content-Length").toLongLong(), expected.size());
    QVERIFY(reply.body == expected);

    if (mediaType == "video/mp4") {
        QCOMPARE(reply.body.mid(4, 4), QByteArray("ftyp"));
        QVERIFY2(reply.body.size() < 300 * 1024, qPrintable(QString::number(reply.body.size())));
    }
}

void SiteServingTest::releaseFeedNamesTheWebsiteHost_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("macOS feed") << "/downloads/latest.json"
                                << ".dmg";
    QTest::newRow("Linux feed") << "/downloads/latest-linux.json"
                                << ".deb";
}

void SiteServingTest::releaseFeedNamesTheWebsiteHost()
{
    QFETCH(QString, path);
    QFETCH(QString, suffix);
    const SiteReply reply = fetch(m_network, m_site->websiteUrl(path), "GET",
                                  {{"Accept", "application/json"}, {"Cache-Control", "no-cache"}});
    QCOMPARE(reply.error, QNetworkReply::NoError);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.mediaType(), QByteArray("application/json"));
    QVERIFY(reply.body.size() <= 65536);

    const QJsonObject release = QJsonDocument::fromJson(reply.body).object();
    QCOMPARE(release.value(QStringLiteral("schemaVersion")).toInt(), 1);
    QCOMPARE(release.value(QStringLiteral("bundleIdentifier")).toString(),
             QStringLiteral("velmora-apple.VelmoraProjectsApplication"));
    QCOMPARE(release.value(QStringLiteral("version")).toString(), QStringLiteral("1.1.0"));
    QVERIFY(release.value(QStringLiteral("build")).toInt() > 1);
    QVERIFY(release.value(QStringLiteral("minimumSystemVersion")).isString());
    QVERIFY(release.value(QStringLiteral("releaseNotes")).toString().toUtf8().size() <= 16384);

    // The download link must be https on the website's own host, under /downloads/, ending in the
    // feed's suffix.
    const QUrl download(release.value(QStringLiteral("downloadURL")).toString(), QUrl::StrictMode);
    QVERIFY(download.isValid());
    QCOMPARE(download.scheme(), QStringLiteral("https"));
    QCOMPARE(download.host(), m_site->websiteOrigin().host());
    QCOMPARE(download.port(), -1);
    QVERIFY(download.userInfo().isEmpty() && !download.hasQuery() && !download.hasFragment());
    QVERIFY(download.path().startsWith(QLatin1String("/downloads/")));
    QVERIFY(download.path().endsWith(suffix));
}

void SiteServingTest::headAnswersWithoutBody()
{
    const SiteReply reply =
        fetch(m_network, m_site->websiteUrl(QStringLiteral("/videos/Tessera.mp4")), "HEAD");
    QCOMPARE(reply.error, QNetworkReply::NoError);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.mediaType(), QByteArray("video/mp4"));
    QCOMPARE(reply.header("Content-Length").toLongLong(),
             contentFile(QStringLiteral("videos/Tessera.mp4")).size());
    QVERIFY(reply.body.isEmpty());
}

void SiteServingTest::unknownPathsAreNotFound_data()
{
    QTest::addColumn<bool>("api");
    QTest::addColumn<QString>("path");

    QTest::newRow("api root") << true << "/";
    QTest::newRow("website path on the api") << true << "/videos/Tessera.mp4";
    QTest::newRow("projects with trailing slash") << true << "/projects/";
    QTest::newRow("projects on the website") << false << "/projects";
    QTest::newRow("missing video") << false << "/videos/Missing.mp4";
    QTest::newRow("video with other letter case") << false << "/videos/tessera.mp4";
    QTest::newRow("script beside the videos") << false << "/videos/make-videos.sh";
    QTest::newRow("videos folder") << false << "/videos/";
    QTest::newRow("downloads folder") << false << "/downloads/";
    QTest::newRow("content file by name") << false << "/projects.json";
    QTest::newRow("page file by name") << false << "/pages/index.html";
}

void SiteServingTest::unknownPathsAreNotFound()
{
    QFETCH(bool, api);
    QFETCH(QString, path);

    const SiteReply reply = fetch(m_network, api ? m_site->apiUrl(path) : m_site->websiteUrl(path));
    QVERIFY(reply.finished);
    QCOMPARE(reply.status, 404);
    QCOMPARE(reply.error, QNetworkReply::ContentNotFoundError);
}

void SiteServingTest::hostilePathsAreRefused_data()
{
    QTest::addColumn<QByteArray>("target");

    QTest::newRow("dot dot") << QByteArray("/videos/../projects.json");
    QTest::newRow("dot dot to the system") << QByteArray("/videos/../../../../etc/passwd");
    QTest::newRow("encoded dot dot") << QByteArray("/videos/%2e%2e/projects.json");
    QTest::newRow("upper-case encoded dot dot") << QByteArray("/videos/%2E%2E/%2E%2E/etc/passwd");
    QTest::newRow("half encoded dot dot") << QByteArray("/videos/.%2e/projects.json");
    QTest::newRow("encoded slash") << QByteArray("/videos/..%2fprojects.json");
    QTest::newRow("encoded slash in name") << QByteArray("/videos%2fTessera.mp4");
    QTest::newRow("backslash") << QByteArray("/videos/..\\projects.json");
    QTest::newRow("encoded backslash") << QByteArray("/videos/..%5cprojects.json");
    QTest::newRow("raw NUL") << QByteArray("/videos/Tessera.mp4\0.txt", 25);
    QTest::newRow("encoded NUL") << QByteArray("/videos/Tessera.mp4%00.txt");
    QTest::newRow("double encoded dot dot") << QByteArray("/videos/%252e%252e/projects.json");
    QTest::newRow("broken escape") << QByteArray("/videos/%zz.mp4");
    QTest::newRow("dot segment") << QByteArray("/videos/./Tessera.mp4");
    QTest::newRow("hidden file") << QByteArray("/videos/.Tessera.mp4");
    QTest::newRow("absolute system path") << QByteArray("//etc/passwd");
    QTest::newRow("relative target") << QByteArray("videos/Tessera.mp4");
    QTest::newRow("invalid UTF-8") << QByteArray("/videos/%ff%fe.mp4");
}

void SiteServingTest::hostilePathsAreRefused()
{
    QFETCH(QByteArray, target);

    const RawAnswer answer = rawExchange(quint16(m_site->websiteOrigin().port()),
                                         "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
    QVERIFY2(answer.closed, "the connection was left open");
    QVERIFY2(answer.status == 400 || answer.status == 404, answer.head.constData());
    QVERIFY2(answer.body.size() < 64, answer.body.constData());
    QVERIFY(!answer.body.contains("ftyp"));
}

void SiteServingTest::symbolicLinksOutOfTheContentAreNotFollowed()
{
    QTemporaryDir outside;
    QTemporaryDir content;
    QVERIFY(outside.isValid() && content.isValid());
    QFile secret(outside.filePath(QStringLiteral("secret.mp4")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write(QByteArray("\0\0\0\x18") + "ftypisom-secret");
    secret.close();
    QVERIFY(QDir(content.path()).mkpath(QStringLiteral("videos")));
    QVERIFY(QFile::link(secret.fileName(), content.filePath(QStringLiteral("videos/Escape.mp4"))));
    QVERIFY(QFile::copy(
        QDir(LoopbackSite::sampleContentDirectory()).filePath(QStringLiteral("videos/Tessera.mp4")),
        content.filePath(QStringLiteral("videos/Tessera.mp4"))));

    LoopbackSite site({}, content.path());
    QVERIFY2(site.start(), qPrintable(site.errorString()));
    QCOMPARE(fetch(m_network, site.websiteUrl(QStringLiteral("/videos/Escape.mp4"))).status, 404);
    QCOMPARE(fetch(m_network, site.websiteUrl(QStringLiteral("/videos/Tessera.mp4"))).status, 200);
}

void SiteServingTest::onlyGetAndHeadAreAnswered_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("POST") << QByteArray("POST");
    QTest::newRow("PUT") << QByteArray("PUT");
    QTest::newRow("DELETE") << QByteArray("DELETE");
    QTest::newRow("OPTIONS") << QByteArray("OPTIONS");
}

void SiteServingTest::onlyGetAndHeadAreAnswered()
{
    QFETCH(QByteArray, method);
    const SiteReply reply = fetch(m_network, m_site->apiUrl(QStringLiteral("/projects")), method);
    QCOMPARE(reply.status, 405);
    QCOMPARE(reply.header("Allow"), QByteArray("GET, HEAD"));
    QVERIFY(!reply.body.contains("Tessera"));
}

void SiteServingTest::silentConnectionsAreClosed()
{
    // An unfinished request may not keep the connection open.
    const QByteArray request("GET /videos/Tessera.mp4 HTTP/1.1\r\nHost: lo");
    const RawAnswer answer = rawExchange(quint16(m_site->websiteOrigin().port()), request);
    QVERIFY2(answer.closed, request.constData());
    QCOMPARE(answer.status, 0);
    QCOMPARE(fetch(m_network, m_site->websiteUrl(QStringLiteral("/contact"))).status, 200);
}

void SiteServingTest::requestHeadsAreStrict_data()
{
    // HOST stands for the API origin's own Host value.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::newRow("well formed") << QByteArray("GET /projects HTTP/1.1\r\nHost: HOST\r\n\r\n") << 200;
    QTest::newRow("HTTP/1.0") << QByteArray("GET /projects HTTP/1.0\r\nHost: HOST\r\n\r\n") << 200;
    QTest::newRow("two blanks after the method")
        << QByteArray("GET  /projects HTTP/1.1\r\nHost: HOST\r\n\r\n") << 400;
    QTest::newRow("a tab for a blank") << QByteArray("GET\t/projects HTTP/1.1\r\nHost: HOST\r\n\r\n") << 400;
    QTest::newRow("HTTP/2.0") << QByteArray("GET /projects HTTP/2.0\r\nHost: HOST\r\n\r\n") << 400;
    QTest::newRow("version in small letters")
        << QByteArray("GET /projects http/1.1\r\nHost: HOST\r\n\r\n") << 400;
    QTest::newRow("an empty line first")
        << QByteArray("\r\nGET /projects HTTP/1.1\r\nHost: HOST\r\n\r\n") << 400;
    QTest::newRow("no Host, HTTP/2.0") << QByteArray("GET /projects HTTP/2.0\r\n\r\n") << 400;
    QTest::newRow("no Host") << QByteArray("GET /projects HTTP/1.1\r\n\r\n") << 421;
    QTest::newRow("chunked body behind HTTP/2.0")
        << QByteArray("GET /projects HTTP/2.0\r\nHost: HOST\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "5\r\nhello\r\n0\r\n\r\n")
        << 400;
    QTest::newRow("chunked body") << QByteArray("GET /projects HTTP/1.1\r\nHost: HOST\r\nTransfer-Encoding: "
                                                "chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")
                                  << 413;
    QTest::newRow("a blank before the colon")
        << QByteArray("GET /projects HTTP/1.1\r\nHost : HOST\r\n\r\n") << 400;
    QTest::newRow("a folded field")
        << QByteArray(
               "GET /projects HTTP/1.1\r\nHost: HOST\r\nX-Note: a\r\n Transfer-Encoding: chunked\r\n\r\n")
        << 400;
    QTest::newRow("a bare line feed") << QByteArray("GET /projects HTTP/1.1\nHost: HOST\r\n\r\n") << 400;
    QTest::newRow("a signed length")
        << QByteArray("GET /projects HTTP/1.1\r\nHost: HOST\r\nContent-Length: +0\r\n\r\n") << 413;
    QTest::newRow("not HTTP at all") << QByteArray("NOT-HTTP \x01\x02\r\n\r\n") << 400;
}

// Only what the gate and the HTTP parser read alike reaches the site: anything else is refused
// before the parser sees it, and the connection closes.
void SiteServingTest::requestHeadsAreStrict()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    const QUrl origin = m_site->apiOrigin();
    request.replace("HOST", "127.0.0.1:" + QByteArray::number(origin.port()));
    const RawAnswer answer = rawExchange(quint16(origin.port()), request);
    QVERIFY(answer.closed);
    QCOMPARE(answer.status, status);
    if (status != 200)
        QVERIFY2(!answer.body.contains("\"id\""), "the project list was sent");
}

void SiteServingTest::onlyTheFirstRequestOfAConnectionIsAnswered()
{
    // Two requests in one write: the second, for a foreign host, must not be answered (nor the first
    // answered twice).
    const quint16 port = quint16(m_site->apiOrigin().port());
    const qsizetype before = m_site->requestsFor(QStringLiteral("/projects")).size();
    const RawAnswer answer =
        rawExchange(port, "GET /projects?first HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                              "\r\n\r\nGET /projects?second HTTP/1.1\r\nHost: attacker.example\r\n\r\n");
    QVERIFY(answer.closed);
    QCOMPARE(answer.status, 200);
    QCOMPARE((answer.head + "\r\n\r\n" + answer.body).count("HTTP/1.1 "), 1);
    const QList<QJsonObject> log = m_site->requestsFor(QStringLiteral("/projects"));
    QCOMPARE(log.size(), before + 1);
    QCOMPARE(log.constLast().value(QStringLiteral("query")).toString(), QStringLiteral("first"));
}

void SiteServingTest::requestBodiesAreBounded_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("framing"); // header fields about the body
    QTest::addColumn<qint64>("sent");        // body bytes actually sent
    QTest::addColumn<int>("status");
    const qint64 limit = 64 * 1024;
    QTest::newRow("GET, body at the limit")
        << QByteArray("GET") << "Content-Length: " + QByteArray::number(limit) << limit << 200;
    QTest::newRow("POST, body at the limit")
        << QByteArray("POST") << "Content-Length: " + QByteArray::number(limit) << limit << 405;
    QTest::newRow("one byte over, announced only")
        << QByteArray("POST") << "Content-Length: " + QByteArray::number(limit + 1) << qint64(0) << 413;
    QTest::newRow("four megabytes sent")
        << QByteArray("POST") << QByteArray("Content-Length: 4194304") << qint64(4194304) << 413;
    QTest::newRow("ten gigabytes announced")
        << QByteArray("PUT") << QByteArray("Content-Length: 10737418240") << qint64(1000) << 413;
    QTest::newRow("chunked, unknown length")
        << QByteArray("POST") << QByteArray("Transfer-Encoding: chunked") << qint64(0) << 413;
    QTest::newRow("two different lengths")
        << QByteArray("GET") << QByteArray("Content-Length: 1\r\nContent-Length: 2") << qint64(0) << 413;
}

void SiteServingTest::requestBodiesAreBounded()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, framing);
    QFETCH(qint64, sent);
    QFETCH(int, status);
    const quint16 port = quint16(m_site->websiteOrigin().port());
    const QByteArray request = method + " /contact HTTP/1.1\r\nHost: localhost:" + QByteArray::number(port) +
                               "\r\n" + framing + "\r\n\r\n" + QByteArray(sent, 'b');
    const RawAnswer answer = rawExchange(port, request);
    QVERIFY(answer.closed);
    QCOMPARE(answer.status, status);
    // The site is still there for everyone else.
    QCOMPARE(fetch(m_network, m_site->websiteUrl(QStringLiteral("/contact"))).status, 200);
}

void SiteServingTest::onlyItsOwnHostsAreAnswered_data()
{
    QTest::addColumn<bool>("api");
    QTest::addColumn<QByteArray>("hostLines"); // PORT stands for the origin's own port
    QTest::addColumn<int>("status");
    QTest::newRow("website, its host and port") << false << QByteArray("Host: localhost:PORT") << 200;
    QTest::newRow("website, host in capitals") << false << QByteArray("Host: LOCALHOST:PORT") << 200;
    QTest::newRow("website, host without port") << false << QByteArray("Host: localhost") << 200;
    QTest::newRow("website, another port") << false << QByteArray("Host: localhost:1") << 421;
    QTest::newRow("website, the API's host") << false << QByteArray("Host: 127.0.0.1:PORT") << 421;
    QTest::newRow("website, a rebound name") << false << QByteArray("Host: attacker.example:PORT") << 421;
    QTest::newRow("website, a look-alike") << false << QByteArray("Host: localhost.attacker.example") << 421;
    QTest::newRow("website, no host") << false << QByteArray() << 421;
    QTest::newRow("website, two hosts")
        << false << QByteArray("Host: localhost:PORT\r\nHost: localhost:PORT") << 421;
    QTest::newRow("API, its host and port") << true << QByteArray("Host: 127.0.0.1:PORT") << 200;
    QTest::newRow("API, the website's host") << true << QByteArray("Host: localhost:PORT") << 421;
    QTest::newRow("API, a rebound name") << true << QByteArray("Host: attacker.example") << 421;
}

void SiteServingTest::onlyItsOwnHostsAreAnswered()
{
    QFETCH(bool, api);
    QFETCH(QByteArray, hostLines);
    QFETCH(int, status);
    const QUrl origin = api ? m_site->apiOrigin() : m_site->websiteOrigin();
    const QByteArray path = api ? "/projects" : "/contact";
    const QByteArray trace = QByteArray(QTest::currentDataTag()).toPercentEncoding();
    hostLines.replace("PORT", QByteArray::number(origin.port()));
    const RawAnswer answer =
        rawExchange(quint16(origin.port()), "GET " + path + "?trace=" + trace + " HTTP/1.1\r\n" + hostLines +
                                                (hostLines.isEmpty() ? "" : "\r\n") + "\r\n");
    QVERIFY(answer.closed);
    QCOMPARE(answer.status, status);
    if (status != 200) {
        QVERIFY(!answer.body.contains("Tessera"));
        QVERIFY(!answer.body.contains("<html"));
    }
    // Refused requests are logged like any other.
    QTRY_VERIFY(!m_site->requestsFor(QString::fromLatin1(path)).isEmpty());
    const QJsonObject last = m_site->requestsFor(QString::fromLatin1(path)).constLast();
    QCOMPARE(last.value(QStringLiteral("status")).toInt(), status);
}

void SiteServingTest::everyRequestIsLogged()
{
    const SiteReply reply = fetch(m_network, m_site->apiUrl(QStringLiteral("/projects")), "GET",
                                  {{"Accept", "application/json"}, {"X-Trace", "log-check"}});
    QCOMPARE(reply.status, 200);
    const SiteReply missing = fetch(m_network, m_site->websiteUrl(QStringLiteral("/videos/Missing.mp4")),
                                    "GET", {{"X-Trace", "log-check-missing"}});
    QCOMPARE(missing.status, 404);

    QJsonObject found, foundMissing;
    for (const QJsonObject &entry : m_site->requestLog()) {
        const QString trace =
            entry.value(QStringLiteral("headers")).toObject().value(QStringLiteral("x-trace")).toString();
        if (trace == QLatin1String("log-check"))
            found = entry;
        else if (trace == QLatin1String("log-check-missing"))
            foundMissing = entry;
    }
    QVERIFY(!found.isEmpty());
    QVERIFY(
        QDateTime::fromString(found.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs).isValid());
    QCOMPARE(found.value(QStringLiteral("origin")).toString(), QStringLiteral("api"));
    QCOMPARE(found.value(QStringLiteral("client")).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(found.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    QCOMPARE(found.value(QStringLiteral("path")).toString(), QStringLiteral("/projects"));
    QCOMPARE(found.value(QStringLiteral("status")).toInt(), 200);
    QCOMPARE(found.value(QStringLiteral("bytes")).toInteger(), reply.body.size());
    const QJsonObject headers = found.value(QStringLiteral("headers")).toObject();
    QCOMPARE(headers.value(QStringLiteral("accept")).toString(), QStringLiteral("application/json"));
    QVERIFY(headers.value(QStringLiteral("host")).toString().startsWith(QLatin1String("127.0.0.1:")));

    QVERIFY(!foundMissing.isEmpty());
    QCOMPARE(foundMissing.value(QStringLiteral("origin")).toString(), QStringLiteral("website"));
    QCOMPARE(foundMissing.value(QStringLiteral("path")).toString(), QStringLiteral("/videos/Missing.mp4"));
    QCOMPARE(foundMissing.value(QStringLiteral("status")).toInt(), 404);
}

void SiteServingTest::unsafeStartOptionsAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("public address") << QStringList{"--address", "192.0.2.10"} << "loopback";
    QTest::newRow("any address") << QStringList{"--address", "0.0.0.0"} << "loopback";
    QTest::newRow("missing content") << QStringList{"--content", "/nonexistent/duvazuda"} << "Content folder";
    QTest::newRow("bad status") << QStringList{"--status", "/projects=abc"} << "--status";
    QTest::newRow("fault without path") << QStringList{"--delay", "500"} << "--delay";
    QTest::newRow("port out of range") << QStringList{"--api-port", "70000"} << "Ports";
    QTest::newRow("unknown option") << QStringList{"--open-to-all"} << "open-to-all";
}

void SiteServingTest::unsafeStartOptionsAreRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    LoopbackSite site(arguments);
    QVERIFY(!site.start());
    QVERIFY2(site.errorString().contains(message), qPrintable(site.errorString()));
    QVERIFY(!site.isRunning());
}

QTEST_GUILESS_MAIN(SiteServingTest)
#include "tst_site_serving.moc"
