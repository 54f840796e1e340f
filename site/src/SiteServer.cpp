#include "SiteServer.h"

#include "ContentPath.h"
#include "Transmission.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QMetaEnum>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

const char idleGuardName[] = "duvazuda-idle-guard";

// Gives every accepted connection a timer that closes it unless a complete request arrives in time.
// Besides slow or silent clients this covers requests the HTTP parser rejects: the server library
// then merely stops listening to the socket, and without the guard the connection would stay open.
class IdleGuardedTcpServer : public QTcpServer {
public:
    IdleGuardedTcpServer(int idleTimeoutMs, QObject *parent)
        : QTcpServer(parent), m_idleTimeoutMs(idleTimeoutMs)
    {
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        auto *guard = new QTimer(socket);
        guard->setObjectName(QLatin1String(idleGuardName));
        guard->setSingleShot(true);
        connect(guard, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        guard->start(m_idleTimeoutMs);
        addPendingConnection(socket);
    }

private:
    int m_idleTimeoutMs;
};

QString methodName(QHttpServerRequest::Method method)
{
    const char *key = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method));
    return key ? QString::fromLatin1(key).toUpper() : QStringLiteral("UNKNOWN");
}

QJsonObject headerObject(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QJsonObject object;
    for (const auto &[name, value] : headers) {
        const QString key = QString::fromLatin1(name).toLower();
        const QString text = QString::fromLatin1(value);
        const auto existing = object.value(key);
        object.insert(key, existing.isString() ? existing.toString() + QStringLiteral(", ") + text : text);
    }
    return object;
}

QByteArray guessMediaType(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".json")))
        return "application/json";
    if (fileName.endsWith(QLatin1String(".html")))
        return "text/html; charset=utf-8";
    if (fileName.endsWith(QLatin1String(".mp4")))
        return "video/mp4";
    return "application/octet-stream";
}

bool isTemplate(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".json")) || fileName.endsWith(QLatin1String(".html"));
}

} // namespace

SiteServer::SiteServer(SiteOptions options, QObject *parent)
    : QAbstractHttpServer(parent), m_options(std::move(options)), m_rateLimiter(m_options.rateLimitPerMinute),
      m_log(m_options.logFile, m_options.logToStderr)
{
}

QTcpServer *SiteServer::listenOn(quint16 port)
{
    auto *server = new IdleGuardedTcpServer(m_options.idleTimeoutMs, this);
    if (!server->listen(m_options.address, port)) {
        m_error = QStringLiteral("Cannot listen on %1 port %2: %3")
                      .arg(m_options.address.toString())
                      .arg(port)
                      .arg(server->errorString());
        delete server;
        return nullptr;
    }
    bind(server);
    return server;
}

bool SiteServer::start()
{
    if (!m_log.isOpen()) {
        m_error =
            QStringLiteral("Cannot open the log file %1: %2").arg(m_options.logFile, m_log.errorString());
        return false;
    }
    m_apiServer = listenOn(m_options.apiPort);
    if (!m_apiServer)
        return false;
    m_siteServer = listenOn(m_options.sitePort);
    return m_siteServer != nullptr;
}

QUrl SiteServer::apiOrigin() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_options.address.toString());
    url.setPort(m_apiServer ? m_apiServer->serverPort() : 0);
    return url;
}

QUrl SiteServer::websiteOrigin() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("localhost"));
    url.setPort(m_siteServer ? m_siteServer->serverPort() : 0);
    return url;
}

bool SiteServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    if (auto *guard = socket->findChild<QTimer *>(QLatin1String(idleGuardName), Qt::FindDirectChildrenOnly))
        guard->stop();

    const Origin origin =
        m_apiServer && socket->localPort() == m_apiServer->serverPort() ? Origin::Api : Origin::Website;
    const QUrl url = request.url();
    const QByteArray encodedPath = url.path(QUrl::FullyEncoded).toUtf8();
    const QString client = request.remoteAddress().toString();

    QJsonObject entry{
        {QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("origin"), origin == Origin::Api ? QStringLiteral("api") : QStringLiteral("website")},
        {QStringLiteral("client"), client},
        {QStringLiteral("method"), methodName(request.method())},
        {QStringLiteral("path"), QString::fromUtf8(encodedPath)},
        {QStringLiteral("headers"), headerObject(request.headers())},
    };
    if (url.hasQuery())
        entry.insert(QStringLiteral("query"), url.query(QUrl::FullyEncoded));

    const auto method = request.method();
    Answer answer;
    std::optional<QString> path;
    std::optional<int> retryAfter;
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        answer = textAnswer(405, "Method Not Allowed\n");
        answer.extraHeaders.append(std::pair<QByteArray, QByteArray>("Allow", "GET, HEAD"));
    } else if (path = decodeRequestPath(encodedPath); !path) {
        answer = textAnswer(400, "Bad Request\n");
    } else if (origin == Origin::Api && (retryAfter = m_rateLimiter.admit(client))) {
        answer = textAnswer(429, "Too Many Requests\n");
        answer.extraHeaders.append(
            std::pair<QByteArray, QByteArray>("Retry-After", QByteArray::number(*retryAfter)));
    } else {
        answer = route(origin, *path);
        if (const auto fault = m_options.faults.constFind(*path); fault != m_options.faults.constEnd())
            applyFault(*fault, answer);
    }

    deliver(QPointer<QTcpSocket>(socket), method == QHttpServerRequest::Method::Head, std::move(answer),
            std::move(entry));
    return true;
}

void SiteServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    // handleRequest answers everything; this only keeps the connection from hanging if it is ever reached.
    Transmission::start(
        socket, {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", {}, 0, false});
}

SiteServer::Answer SiteServer::route(Origin origin, const QString &path)
{
    if (origin == Origin::Api) {
        if (path == QLatin1String("/projects"))
            return fileAnswer(QStringLiteral("projects.json"), "application/json", true);
        return textAnswer(404, "Not Found\n");
    }

    if (path == QLatin1String("/"))
        return fileAnswer(QStringLiteral("pages/index.html"), "text/html; charset=utf-8", true);
    if (path == QLatin1String("/contact"))
        return fileAnswer(QStringLiteral("pages/contact.html"), "text/html; charset=utf-8", true);
    if (path == QLatin1String("/downloads/latest.json"))
        return fileAnswer(QStringLiteral("downloads/latest.json"), "application/json", true);
    if (path == QLatin1String("/downloads/latest-linux.json"))
        return fileAnswer(QStringLiteral("downloads/latest-linux.json"), "application/json", true);

    const QLatin1String videos("/videos/");
    if (path.startsWith(videos)) {
        const QString name = path.mid(videos.size());
        if (isServableVideoName(name))
            return fileAnswer(QStringLiteral("videos/") + name, "video/mp4", false);
    }
    return textAnswer(404, "Not Found\n");
}

SiteServer::Answer SiteServer::fileAnswer(const QString &relativePath, const QByteArray &mediaType,
                                          bool substitute)
{
    const auto file = resolveContentFile(m_options.contentDirectory, relativePath);
    if (!file)
        return textAnswer(404, "Not Found\n");
    QFile input(*file);
    if (!input.open(QIODevice::ReadOnly))
        return textAnswer(500, "Internal Server Error\n");
    Answer answer;
    answer.mediaType = mediaType;
    answer.body = input.readAll();
    if (substitute)
        answer.body = substitutePlaceholders(answer.body);
    return answer;
}

QByteArray SiteServer::substitutePlaceholders(QByteArray text) const
{
    return text.replace("{{apiOrigin}}", apiOrigin().toString().toUtf8())
        .replace("{{websiteOrigin}}", websiteOrigin().toString().toUtf8())
        .replace("{{websiteHost}}", websiteOrigin().host().toUtf8());
}

void SiteServer::applyFault(const PathFault &fault, Answer &answer)
{
    if (fault.bodyFile) {
        QFile input(*fault.bodyFile);
        if (!input.open(QIODevice::ReadOnly)) {
            answer = textAnswer(500, "Internal Server Error\n");
            return;
        }
        if (answer.status != 200)
            answer.mediaType = guessMediaType(*fault.bodyFile);
        answer.status = 200;
        answer.body = input.readAll();
        if (isTemplate(*fault.bodyFile))
            answer.body = substitutePlaceholders(answer.body);
    }
    if (fault.status && *fault.status != answer.status) {
        if (fault.bodyFile) {
            answer.status = *fault.status;
        } else {
            answer = textAnswer(*fault.status, reasonPhrase(*fault.status) + '\n');
        }
    }
    if (fault.oversizeBytes) {
        answer.bodyBytes = *fault.oversizeBytes;
        answer.chunked = fault.oversizeChunked;
    }
    if (fault.truncateTo)
        answer.sendOnly = *fault.truncateTo;
    if (fault.mediaType)
        answer.mediaType = *fault.mediaType;
    if (fault.retryAfter)
        answer.extraHeaders.append(std::pair<QByteArray, QByteArray>("Retry-After", *fault.retryAfter));
    if (fault.delayMs)
        answer.delayMs = *fault.delayMs;
}

void SiteServer::deliver(QPointer<QTcpSocket> socket, bool head, Answer answer, QJsonObject entry)
{
    const int delayMs = answer.delayMs;
    if (delayMs > 0)
        entry.insert(QStringLiteral("delayMs"), delayMs);

    auto send = [this, socket, head, answer = std::move(answer), entry = std::move(entry)]() mutable {
        const int status = answer.status;
        const bool bodyless = status == 204 || status == 304;
        const qint64 fullBytes = answer.bodyBytes >= 0 ? answer.bodyBytes : answer.body.size();

        QByteArray headText = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
        if (!answer.mediaType.isEmpty())
            headText += "Content-Type: " + answer.mediaType + "\r\n";
        if (!bodyless) {
            if (answer.chunked)
                headText += "Transfer-Encoding: chunked\r\n";
            else
                headText += "Content-Length: " + QByteArray::number(fullBytes) + "\r\n";
        }
        for (const auto &[name, value] : answer.extraHeaders)
            headText += name + ": " + value + "\r\n";
        headText += "Cache-Control: no-store\r\nConnection: close\r\nServer: duvazuda-site\r\n\r\n";

        qint64 bodyBytes = head || bodyless ? 0 : fullBytes;
        if (answer.sendOnly)
            bodyBytes = std::min(bodyBytes, *answer.sendOnly);

        entry.insert(QStringLiteral("status"), status);
        // The socket dies with its connection; a client that left during a delay gets nothing.
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            entry.insert(QStringLiteral("bytes"), 0);
            entry.insert(QStringLiteral("clientGone"), true);
            m_log.write(entry);
            return;
        }
        entry.insert(QStringLiteral("bytes"), bodyBytes);
        // Logged before the first byte leaves, so a client that has its answer also finds the entry.
        m_log.write(entry);
        Transmission::start(socket, {headText, answer.body, bodyBytes, answer.chunked && !head && !bodyless});
    };

    if (delayMs > 0)
        QTimer::singleShot(delayMs, this, std::move(send));
    else
        send();
}

SiteServer::Answer SiteServer::textAnswer(int status, const QByteArray &text)
{
    Answer answer;
    answer.status = status;
    answer.mediaType = "text/plain; charset=utf-8";
    answer.body = text;
    return answer;
}

QByteArray SiteServer::reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 410:
        return "Gone";
    case 418:
        return "I'm a teapot";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status " + QByteArray::number(status);
    }
}
