/*
 * Serves the API and website origins through one QAbstractHttpServer. listenOn puts a
 * GatedTcpServer on each port; the gate vets every request head before the HTTP server sees the
 * socket and answers refusals itself. Requests that pass reach handleRequest, which answers only
 * the first request of a connection and checks the method, the path and, on the API origin, the
 * rate limit. route then builds an Answer from the content folder, applyFault rewrites it from the
 * path's fault switches, and deliver logs the request and passes the head and body to
 * Transmission, after an optional delay.
 */
#include "SiteServer.h"

#include "ContentPath.h"
#include "RequestHead.h"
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

#include <zlib.h>

#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <functional>

namespace {

// Object name of the idle timer each socket gets, so handleRequest can find and stop the timer the
// gate created.
const char idleGuardName[] = "duvazuda-idle-guard";
// Set on a connection once its first request is being answered.
const char answeredProperty[] = "duvazuda-answered";

// A head together with its blank line must fit in 16 KiB; the gate peeks at most this much and
// refuses anything longer with 431.
constexpr qint64 maximumHeadBytes = 16 * 1024;

// True when a Host value names `origin`: its host (letter case aside) and, when a port is given,
// its port.
bool namesOrigin(const QByteArray &hostValue, const QUrl &origin)
{
    QByteArray host = hostValue;
    QByteArray port;
    // A bracketed IPv6 literal keeps its colons inside the brackets, and the port is what follows
    // "]": "[::1]:8080" gives host "::1" and port ":8080".
    if (host.startsWith('[')) {
        const qsizetype close = host.indexOf(']');
        if (close < 0)
            return false;
        port = host.mid(close + 1);
        host = host.mid(1, close - 1);
    } else if (const qsizetype colon = host.lastIndexOf(':'); colon >= 0) {
        // Otherwise the last colon starts the port: "localhost:8080" gives "localhost" and
        // ":8080".
        port = host.mid(colon);
        host = host.left(colon);
    }
    if (!port.isEmpty()) {
        bool ok = false;
        // A port must be ":" followed by the origin's port number: "localhost:" fails because the
        // empty number does not convert, and "[::1]x" fails for lacking the colon.
        if (!port.startsWith(':') || port.mid(1).toInt(&ok) != origin.port() || !ok)
            return false;
    }
    // The API origin's host is the numeric listen address, so "localhost:PORT" sent to the API
    // port does not name it; an empty host, as stored for a repeated Host field, never does.
    return !host.isEmpty() && QString::fromLatin1(host).compare(origin.host(), Qt::CaseInsensitive) == 0;
}

// Accepts connections for one origin. Every connection gets a timer that closes it unless a
// complete request arrives in time (besides slow or silent clients this covers requests the HTTP
// parser rejects: the server library then merely stops listening to the socket). Before the HTTP
// server sees a connection, its request head is read here, without consuming it: a head that is not
// strictly well formed, a body over the ceiling or of unknown length, and a Host that does not name
// this origin, are refused without reading further, and the socket never buffers more than a head
// and the largest allowed body. Only this first request of a connection is ever answered (see
// SiteServer::handleRequest), so no later request on it escapes these checks.
class GatedTcpServer : public QTcpServer {
public:
    using Refuse = std::function<void(QTcpSocket *, int status, const RequestHead &)>;

    GatedTcpServer(int idleTimeoutMs, qint64 maxBodyBytes, Refuse refuse, QObject *parent)
        : QTcpServer(parent), m_idleTimeoutMs(idleTimeoutMs), m_maxBodyBytes(maxBodyBytes),
          m_refuse(std::move(refuse))
    {
    }

    void setOrigin(const QUrl &origin) { m_origin = origin; }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        // Caps buffering at a full head plus the largest allowed body, 16 KiB + 64 KiB = 80 KiB
        // with the defaults.
        socket->setReadBufferSize(maximumHeadBytes + m_maxBodyBytes);
        // The guard is a child of the socket and dies with it. Only handleRequest stops it, so a
        // refused connection that keeps lingering is still aborted when the guard fires.
        auto *guard = new QTimer(socket);
        guard->setObjectName(QLatin1String(idleGuardName));
        guard->setSingleShot(true);
        connect(guard, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        guard->start(m_idleTimeoutMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { inspect(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [socket] { socket->deleteLater(); });
    }

private:
    void inspect(QTcpSocket *socket)
    {
        // peek copies without consuming, so each readyRead inspects the whole head from its start
        // and the HTTP server later reads the same bytes.
        const QByteArray seen = socket->peek(maximumHeadBytes);
        const qsizetype end = seen.indexOf("\r\n\r\n");
        if (end < 0) {
            // A head that fills 16 KiB without its blank line can never end within the limit, so
            // it is refused with 431 and whatever could be parsed of it is logged.
            if (seen.size() >= maximumHeadBytes) {
                // readyRead is cut off before refusing, so later data never runs inspect again;
                // answerAndLinger then does the reading.
                disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
                m_refuse(socket, 431, parseRequestHead(seen));
            }
            return;
        }
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        // Parsed without the final CR LF CR LF, as parseRequestHead expects: "GET /
        // HTTP/1.1\r\nHost: a\r\n\r\n" becomes "GET / HTTP/1.1\r\nHost: a".
        const RequestHead head = parseRequestHead(QByteArrayView(seen).first(end));
        // The HTTP parser takes much that is not a request line (two blanks, HTTP/2.0, blank lines
        // first) and reads it in its own way; only what both read alike goes on.
        if (!head.wellFormed) {
            m_refuse(socket, 400, head);
            return;
        }
        // The checks run in the order grammar, body framing, Host, so a malformed head gets 400
        // even when its Host is also wrong. Any Transfer-Encoding, an unusable or repeated length,
        // or a length above the ceiling gives 413; a head with no Content-Length counts as having
        // no body.
        if (head.transferEncoding || head.lengthUnusable || head.contentLength.value_or(0) > m_maxBodyBytes) {
            m_refuse(socket, 413, head);
            return;
        }
        // A missing Host, a repeated one (stored as empty) or one naming the other origin gives
        // 421.
        if (!head.host || !namesOrigin(*head.host, m_origin)) {
            m_refuse(socket, 421, head);
            return;
        }
        handOver(socket);
    }

    void handOver(QTcpSocket *socket)
    {
        // Over to the HTTP server, which reads what is already buffered once told so.
        disconnect(socket, nullptr, this, nullptr);
        // The disconnect above removes inspect and the deleteLater-on-disconnect handler, whose
        // context is this gate. The guard's timeout, whose context is the socket, stays armed
        // until handleRequest stops it.
        addPendingConnection(socket);
        emit newConnection();
        // The request bytes already sit in the socket's buffer from the peeking, so without this
        // signal the HTTP server would wait for more data to arrive before reading them.
        emit socket->readyRead();
    }

    int m_idleTimeoutMs;
    qint64 m_maxBodyBytes;
    Refuse m_refuse;
    // Set by SiteServer::start once both ports are known.
    QUrl m_origin;
};

// Answers a refused request and closes the connection gently: the answer is written, the sending
// side shut, and whatever the client still sends is read and dropped until it closes (or the idle
// guard does), so that closing with unread bytes does not reset the connection before the client
// has read the answer.
void answerAndLinger(QTcpSocket *socket, const QByteArray &answer)
{
    QObject::connect(socket, &QTcpSocket::readyRead, socket,
                     [socket] { socket->skip(socket->bytesAvailable()); });
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
        // Once every byte of the answer has been written, only the sending side is shut (SHUT_WR),
        // so the client sees the end of the stream while this side keeps reading.
        if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    });
    socket->write(answer);
    // Drops what is already buffered, such as the peeked head and any body, because readyRead does
    // not fire again for bytes that have already arrived.
    socket->skip(socket->bytesAvailable());
}

QString methodName(QHttpServerRequest::Method method)
{
    // The enumerator name is upper-cased for the log, so Get becomes "GET"; a value without a name
    // is logged as UNKNOWN.
    const char *key = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method));
    return key ? QString::fromLatin1(key).toUpper() : QStringLiteral("UNKNOWN");
}

QJsonObject headerObject(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QJsonObject object;
    // Names are lower-cased and repeated fields joined with ", ": two Accept fields "a" and "b"
    // give {"accept":"a, b"}.
    for (const auto &[name, value] : headers) {
        const QString key = QString::fromLatin1(name).toLower();
        const QString text = QString::fromLatin1(value);
        const auto existing = object.value(key);
        object.insert(key, existing.isString() ? existing.toString() + QStringLiteral(", ") + text : text);
    }
    return object;
}

// Used for a --body file that replaces an answer whose status is not 200; anything other than
// .json, .html or .mp4 is sent as application/octet-stream.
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

// A gzip stream (RFC 1952) of `size` bytes taken from `data` repeated, compressed as tightly as
// zlib can; made piece by piece, so a huge input needs no memory.
QByteArray gzip(const QByteArray &data, qint64 size)
{
    z_stream stream{};
    // windowBits 15 + 16 makes zlib write a gzip header and trailer instead of the zlib wrapper,
    // and memLevel 9 is its largest. If deflateInit2 fails, the body is empty.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray input;
    constexpr qint64 pieceBytes = 1024 * 1024;
    // Builds one input piece from data repeated until it holds at least min(size, 1 MiB) bytes;
    // empty data is replaced by a zero byte so the piece can grow. Data of 300 bytes and size 1000
    // give a 1200-byte piece.
    while (input.size() < std::min(size, pieceBytes))
        input += data.isEmpty() ? QByteArray(1, '\0') : data;
    QByteArray output;
    char buffer[64 * 1024];
    qint64 remaining = size;
    int result = Z_OK;
    do {
        // Each round feeds at most one piece, and no more than what is left, always from the start
        // of the piece. 3 MiB of zeros take three 1 MiB rounds, the last with Z_FINISH; size 0
        // feeds nothing and yields an empty gzip stream.
        const qint64 take = std::min<qint64>(remaining, std::min<qint64>(input.size(), pieceBytes));
        remaining -= take;
        stream.next_in = reinterpret_cast<Bytef *>(input.data());
        stream.avail_in = uInt(take);
        const int flush = remaining > 0 ? Z_NO_FLUSH : Z_FINISH;
        // deflate is called until it leaves room in the 64 KiB buffer, that is, until it has taken
        // the whole piece or, with Z_FINISH, written the rest of the stream.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            result = deflate(&stream, flush);
            output.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (remaining > 0 && result != Z_STREAM_ERROR);
    deflateEnd(&stream);
    return output;
}

// Only .json and .html --body files get their placeholders replaced; route's own files pass
// substitute explicitly.
bool isTemplate(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".json")) || fileName.endsWith(QLatin1String(".html"));
}

} // namespace

// m_rateLimiter and m_log read m_options, so m_options must be declared before them in the class
// for these initialisers to see the moved-in values.
SiteServer::SiteServer(SiteOptions options, QObject *parent)
    : QAbstractHttpServer(parent), m_options(std::move(options)), m_rateLimiter(m_options.rateLimitPerMinute),
      m_log(m_options.logFile, m_options.logToStderr)
{
}

QTcpServer *SiteServer::listenOn(quint16 port)
{
    // A refusal from the gate is logged with refused true and 0 bytes, then answered with a
    // plain-text status line and Connection: close. It never passes through the HTTP server, the
    // rate limiter or the fault switches.
    const auto refuse = [this](QTcpSocket *socket, int status, const RequestHead &head) {
        // Evaluated when a refusal happens, by which time start has set m_apiServer; a socket on
        // any other port is labelled website.
        const bool api = m_apiServer && socket->localPort() == m_apiServer->serverPort();
        // The logged path is the raw target cut at "?" and not decoded: "/a%20b?x=1" logs
        // "/a%20b", and a target without "?" is logged whole because left(-1) keeps everything.
        QJsonObject entry{
            {QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
            {QStringLiteral("origin"), api ? QStringLiteral("api") : QStringLiteral("website")},
            {QStringLiteral("client"), socket->peerAddress().toString()},
            {QStringLiteral("method"), QString::fromLatin1(head.method)},
            {QStringLiteral("path"), QString::fromLatin1(head.target.left(head.target.indexOf('?')))},
            {QStringLiteral("headers"), headerObject(head.headers)},
            {QStringLiteral("status"), status},
            {QStringLiteral("bytes"), 0},
            {QStringLiteral("refused"), true},
        };
        m_log.write(entry);
        // The body is the reason phrase plus a newline: 421 gives "Misdirected Request\n", 20
        // bytes.
        const QByteArray text = reasonPhrase(status) + '\n';
        answerAndLinger(socket, "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
                                    "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                                    QByteArray::number(text.size()) +
                                    "\r\nConnection: close\r\nServer: duvazuda-site\r\n\r\n" + text);
    };
    auto *server = new GatedTcpServer(m_options.idleTimeoutMs, m_options.maxRequestBodyBytes, refuse, this);
    if (!server->listen(m_options.address, port)) {
        m_error = QStringLiteral("Cannot listen on %1 port %2: %3")
                      .arg(m_options.address.toString())
                      .arg(port)
                      .arg(server->errorString());
        delete server;
        return nullptr;
    }
    // bind attaches the gate to QAbstractHttpServer, which then takes the connections that
    // handOver adds and announces.
    bind(server);
    return server;
}

bool SiteServer::start()
{
    // The log is checked first, so an unusable --log path fails before any port is opened.
    if (!m_log.isOpen()) {
        m_error =
            QStringLiteral("Cannot open the log file %1: %2").arg(m_options.logFile, m_log.errorString());
        return false;
    }
    m_apiServer = listenOn(m_options.apiPort);
    if (!m_apiServer)
        return false;
    m_siteServer = listenOn(m_options.sitePort);
    if (!m_siteServer)
        return false;
    // The origins are set only after both servers listen, because apiOrigin and websiteOrigin read
    // the bound ports, and with port 0 the real port is known only now.
    static_cast<GatedTcpServer *>(m_apiServer)->setOrigin(apiOrigin());
    static_cast<GatedTcpServer *>(m_siteServer)->setOrigin(websiteOrigin());
    return true;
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
    // One request per connection: the gate checked the first one, and every answer closes the
    // connection. Anything sent after it (a pipelined request) is dropped unanswered.
    if (socket->property(answeredProperty).toBool())
        return true;
    // The flag is set before anything else, so a second request parsed from the same connection
    // returns at once. Returning true marks it handled, which keeps missingHandler from running
    // for it.
    socket->setProperty(answeredProperty, true);

    // The answer is under way now, so the idle guard must not abort it; from here the deadline
    // that deliver hands to Transmission bounds the connection.
    if (auto *guard = socket->findChild<QTimer *>(QLatin1String(idleGuardName), Qt::FindDirectChildrenOnly))
        guard->stop();

    // Origins are told apart by local port, as in the gate's refusal handler.
    const Origin origin =
        m_apiServer && socket->localPort() == m_apiServer->serverPort() ? Origin::Api : Origin::Website;
    const QUrl url = request.url();
    // The path stays percent-encoded so that decodeRequestPath can tell %2F from "/"; the log
    // records this encoded form too.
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
    // Checks run in the order method, path, rate limit. A 405 or 400 never reaches the limiter,
    // and fault switches apply only once all three have passed.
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
        // Faults are found by the decoded path on either origin and apply to whatever route
        // produced, a 404 included.
        if (const auto fault = m_options.faults.constFind(*path); fault != m_options.faults.constEnd())
            applyFault(*fault, answer);
    }

    // A QPointer is passed so a delayed send can tell whether the socket was deleted in the
    // meantime. HEAD builds the same answer, and deliver then sends no body bytes.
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

// The API origin serves only /projects; the website serves fixed paths plus /videos/. JSON and
// HTML pages get placeholders replaced, while videos are sent as stored.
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
    // Only a name that passes isServableVideoName is looked up, so "/videos/a/b.mp4" or
    // "/videos/.x.mp4" get 404 without touching the disk.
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
    // A path that resolveContentFile rejects gives 404, while an existing file that will not open
    // gives 500; the whole file is then read into memory.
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

// The origins are read at call time, so the text carries the bound ports; {{websiteHost}} always
// becomes "localhost". Each placeholder is replaced everywhere it occurs.
QByteArray SiteServer::substitutePlaceholders(QByteArray text) const
{
    return text.replace("{{apiOrigin}}", apiOrigin().toString().toUtf8())
        .replace("{{websiteOrigin}}", websiteOrigin().toString().toUtf8())
        .replace("{{websiteHost}}", websiteOrigin().host().toUtf8());
}

void SiteServer::applyFault(const PathFault &fault, Answer &answer)
{
    // The steps run in a fixed order, and later ones override earlier ones: body file, status,
    // redirect, oversize, encoding, gzip bomb, framing. Drip, truncation, media type, Retry-After
    // and delay come after these and only adjust how the final answer is sent.
    if (fault.bodyFile) {
        QFile input(*fault.bodyFile);
        if (!input.open(QIODevice::ReadOnly)) {
            answer = textAnswer(500, "Internal Server Error\n");
            return;
        }
        // A body file that replaces an answer with another status takes its media type from its
        // own file name; on a 200 answer it keeps the route's type, so /projects with an .html
        // body file still says application/json.
        if (answer.status != 200)
            answer.mediaType = guessMediaType(*fault.bodyFile);
        answer.status = 200;
        answer.body = input.readAll();
        if (isTemplate(*fault.bodyFile))
            answer.body = substitutePlaceholders(answer.body);
    }
    // Without a body file, a different status replaces the whole answer with its reason phrase as
    // text: --status /=503 gives "Service Unavailable\n". With a body file, only the code changes
    // and the file's bytes stay.
    if (fault.status && *fault.status != answer.status) {
        if (fault.bodyFile) {
            answer.status = *fault.status;
        } else {
            answer = textAnswer(*fault.status, reasonPhrase(*fault.status) + '\n');
        }
    }
    if (fault.redirectTo) {
        // With no --status, or one that is not 301, 302, 303, 307 or 308, the status is 302. The
        // redirect also discards the body built so far.
        const int status =
            fault.status && QList<int>{301, 302, 303, 307, 308}.contains(*fault.status) ? *fault.status : 302;
        answer = textAnswer(status, reasonPhrase(status) + '\n');
        answer.extraHeaders.append(
            std::pair<QByteArray, QByteArray>("Location", substitutePlaceholders(*fault.redirectTo)));
    }
    // A bodyBytes of 0 or more overrides body.size() as the length that deliver announces and
    // sends.
    if (fault.oversizeBytes) {
        answer.bodyBytes = *fault.oversizeBytes;
        answer.chunked = fault.oversizeChunked;
    }
    // Compression is skipped once oversize is set (bodyBytes >= 0). gzip-truncated keeps the first
    // half of the stream: a 40-byte stream keeps 20.
    if (fault.encoding && answer.bodyBytes < 0) {
        answer.body = gzip(answer.body, answer.body.size());
        if (*fault.encoding == PathFault::Encoding::gzipTruncated)
            answer.body.truncate(answer.body.size() / 2);
        answer.extraHeaders.append(std::pair<QByteArray, QByteArray>("Content-Encoding", "gzip"));
    }
    // The bomb replaces the body with the compressed stream and clears oversize and chunking, so
    // deliver announces the compressed length.
    if (fault.gzipBombBytes) {
        answer.status = 200;
        answer.body = gzip(QByteArray(1, '\0'), *fault.gzipBombBytes);
        answer.bodyBytes = -1;
        answer.chunked = false;
        answer.extraHeaders.append(std::pair<QByteArray, QByteArray>("Content-Encoding", "gzip"));
    }
    // Framing turns chunking off so that deliver writes the chosen Content-Length variant instead.
    if (fault.framing) {
        answer.framing = fault.framing;
        answer.chunked = false;
    }
    if (fault.dripMs)
        answer.dripMs = *fault.dripMs;
    if (fault.truncateTo)
        answer.sendOnly = *fault.truncateTo;
    if (fault.mediaType)
        answer.mediaType = *fault.mediaType;
    if (fault.retryAfter)
        answer.extraHeaders.append(std::pair<QByteArray, QByteArray>("Retry-After", *fault.retryAfter));
    // delayMs stays 0 unless it is set here; deliver waits only when it is above 0.
    if (fault.delayMs)
        answer.delayMs = *fault.delayMs;
}

void SiteServer::deliver(QPointer<QTcpSocket> socket, bool head, Answer answer, QJsonObject entry)
{
    const int delayMs = answer.delayMs;
    if (delayMs > 0)
        entry.insert(QStringLiteral("delayMs"), delayMs);

    // Answer and entry are moved into the lambda so it can run later from a timer; the head, the
    // byte count and the connection check are all worked out at send time.
    auto send = [this, socket, head, answer = std::move(answer), entry = std::move(entry)]() mutable {
        const int status = answer.status;
        // 204 and 304 never get a length field or body bytes, even with --body or --oversize.
        const bool bodyless = status == 204 || status == 304;
        // A negative bodyBytes means the body is sent as it is.
        const qint64 fullBytes = answer.bodyBytes >= 0 ? answer.bodyBytes : answer.body.size();

        QByteArray headText = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
        if (!answer.mediaType.isEmpty())
            headText += "Content-Type: " + answer.mediaType + "\r\n";
        if (!bodyless) {
            const QByteArray length = "Content-Length: " + QByteArray::number(fullBytes) + "\r\n";
            using Framing = PathFault::Framing;
            // For a 10-byte body: chunked gives Transfer-Encoding and no length, letter gives
            // "Content-Length: 10x", conflicting gives 10 then 20, repeated gives 10 twice, and
            // framing none writes no length at all.
            if (answer.chunked)
                headText += "Transfer-Encoding: chunked\r\n";
            else if (!answer.framing)
                headText += length;
            else if (*answer.framing == Framing::lengthWithLetter)
                headText += "Content-Length: " + QByteArray::number(fullBytes) + "x\r\n";
            else if (*answer.framing == Framing::conflictingLengths)
                headText += length + "Content-Length: " + QByteArray::number(2 * fullBytes) + "\r\n";
            else if (*answer.framing == Framing::repeatedLength)
                headText += length + length;
        }
        for (const auto &[name, value] : answer.extraHeaders)
            headText += name + ": " + value + "\r\n";
        headText += "Cache-Control: no-store\r\nConnection: close\r\nServer: duvazuda-site\r\n\r\n";

        // HEAD keeps the same head, full Content-Length included, but sends 0 body bytes.
        // --truncate only lowers the count: a 1000-byte body with --truncate 100 announces 1000
        // and sends 100.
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
        // bytes logs the count handed to Transmission for sending.
        entry.insert(QStringLiteral("bytes"), bodyBytes);
        // Logged before the first byte leaves, so a client that has its answer also finds the entry.
        m_log.write(entry);
        // A client that never reads its answer would hold the connection for ever: the whole answer
        // gets a deadline, stretched by the time a dripped body is meant to take.
        const qint64 dripTime = qint64(answer.dripMs) * bodyBytes;
        // --drip 100 on a 500-byte body adds 50 000 ms to the default 10 000, for a 60 000 ms
        // deadline; the sum is capped at INT_MAX.
        const int deadlineMs = int(std::min<qint64>(m_options.answerTimeoutMs + dripTime, INT_MAX));
        // Chunked sending is asked for only when body bytes may follow, never for HEAD or for
        // 204/304.
        Transmission::start(socket, {headText, answer.body, bodyBytes, answer.chunked && !head && !bodyless,
                                     answer.dripMs, deadlineMs});
    };

    // The single-shot timer has this server as its context, so it does not fire once the server is
    // gone.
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

// Phrases for the statuses this server and its fault switches can send. Any other code gets a
// generic phrase, so 599 gives "Status 599" and the status line always has a phrase.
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
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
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
    case 413:
        return "Content Too Large";
    case 418:
        return "I'm a teapot";
    case 421:
        return "Misdirected Request";
    case 431:
        return "Request Header Fields Too Large";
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
