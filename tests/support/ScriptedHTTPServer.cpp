/*
 * Accepts loopback connections and buffers each socket's bytes until the blank line that ends the
 * request head. It records the method, path and headers, then answers with the response scripted
 * for that path, or 404. That response goes out at once, after its delay on a timer, or waits in
 * m_held until releaseHeld(). QPointer guards skip sockets that have closed in the meantime.
 * answer() writes the status line, fields and body in the chosen framing, then disconnects, so
 * each connection carries one request.
 */
#include "ScriptedHTTPServer.h"

#include <QTimer>

ScriptedResponse ScriptedResponse::json(const QByteArray &body, int status)
{
    ScriptedResponse response;
    response.status = status;
    response.headers = {{"Content-Type", "application/json"}};
    response.body = body;
    return response;
}

std::optional<QByteArray> RecordedRequest::header(QByteArrayView name) const
{
    // The name is compared case-insensitively and the first matching field wins.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

ScriptedHTTPServer::ScriptedHTTPServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHTTPServer::onConnection);
}

ScriptedHTTPServer::~ScriptedHTTPServer()
{
    m_server.close();
}

bool ScriptedHTTPServer::listen()
{
    // Port 0 lets the system pick a free port; origin() reads the chosen one back from
    // serverPort().
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl ScriptedHTTPServer::origin() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

QUrl ScriptedHTTPServer::url(const QString &path) const
{
    QUrl url = origin();
    url.setPath(path);
    return url;
}

void ScriptedHTTPServer::setResponse(const QString &path, const ScriptedResponse &response)
{
    m_responses.insert(path, response);
}

int ScriptedHTTPServer::requestCount(const QString &path) const
{
    // This is an exact byte match on the path as sent, query included, so a request for /a?x=1 is
    // not counted for /a.
    return int(std::count_if(m_requests.begin(), m_requests.end(),
                             [&](const RecordedRequest &r) { return r.path == path.toUtf8(); }));
}

void ScriptedHTTPServer::releaseHeld()
{
    // The list is taken and emptied before answering, so heldCount() is already zero while the
    // answers go out.
    auto held = std::move(m_held);
    m_held.clear();
    for (auto &[socket, response] : held) {
        if (socket)
            answer(socket, response);
    }
}

void ScriptedHTTPServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Parenting to the server deletes any still-open sockets along with it.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void ScriptedHTTPServer::onReadable(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Only the head is parsed; clearing the buffer drops any body bytes sent after the blank line.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // Splitting on '\n' and trimming each line also removes the trailing '\r'.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();
    if (lines.isEmpty())
        return;

    RecordedRequest request;
    // "GET /projects HTTP/1.1" gives method GET and path /projects; value() yields empty bytes for
    // missing parts.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // colon > 0 skips lines with no colon or with an empty name.
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    m_requests.append(request);
    emit requestReceived(request.path);

    ScriptedResponse response;
    if (auto it = m_responses.constFind(QString::fromUtf8(request.path)); it != m_responses.constEnd())
        response = *it;
    else
        response.status = 404;

    // hold wins over delay; a held response ignores its delay.
    if (response.hold) {
        m_held.append({QPointer<QTcpSocket>(socket), response});
    } else if (response.delay.count() > 0) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(response.delay, this, [this, guard, response] {
            if (guard)
                answer(guard, response);
        });
    } else {
        answer(socket, response);
    }
}

void ScriptedHTTPServer::answer(QTcpSocket *socket, const ScriptedResponse &response)
{
    // raw bypasses status, headers and framing entirely.
    if (!response.raw.isEmpty()) {
        socket->write(response.raw);
        socket->disconnectFromHost();
        return;
    }
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\nConnection: close\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    using Framing = ScriptedResponse::Framing;
    switch (response.framing) {
    case Framing::contentLength:
        head += "Content-Length: " +
                QByteArray::number(response.announcedLength >= 0 ? response.announcedLength
                                                                 : qint64(response.body.size())) +
                "\r\n\r\n";
        socket->write(head);
        socket->write(response.body);
        break;
    case Framing::chunked: {
        head += "Transfer-Encoding: chunked\r\n\r\n";
        socket->write(head);
        // A 153600-byte body goes out as chunks of 65536, 65536 and 22528 bytes, each size written
        // in hex (10000, 10000, 5800).
        constexpr qsizetype chunk = 64 * 1024;
        for (qsizetype at = 0; at < response.body.size(); at += chunk) {
            const QByteArray piece = response.body.mid(at, chunk);
            socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        }
        // The zero-size chunk ends the chunked body.
        socket->write("0\r\n\r\n");
        break;
    }
    case Framing::closeDelimited:
        // The blank line ends the head; the client learns where the body ends only from the close
        // below.
        socket->write(head + "\r\n");
        socket->write(response.body);
        break;
    }
    socket->disconnectFromHost();
}
