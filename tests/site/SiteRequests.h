/*
 * fetch sends one request through a caller-owned QNetworkAccessManager, blocks in a nested event
 * loop until the reply finishes or 20 seconds pass, and copies the outcome into a SiteReply value.
 * rawExchange opens its own connection, writes the bytes unchanged, gathers everything until the
 * server hangs up, and splits it into head and body in a RawAnswer. Neither keeps state between
 * calls.
 */
#pragma once

// Small request helpers for the website tests: one through QNetworkAccessManager (what the
// application uses) and one that writes raw bytes on a socket (for requests no client library sends).

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QUrl>

#include <memory>
#include <utility>

// Filled by fetch. If finished is false the wait timed out, and the other fields hold whatever the
// reply had by then.
struct SiteReply {
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    // Header names are matched without regard to case, as HTTP treats them.
    bool hasHeader(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    // Returns the first matching value, or an empty array when the header is absent. An absent
    // header and an empty one look the same here, which is why hasHeader exists.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
    // The media type: Content-Type before ";", trimmed and lower-cased.
    QByteArray mediaType() const
    {
        // For example "Text/Plain ; charset=utf-8" becomes "text/plain". A missing header gives an
        // empty array.
        return header("Content-Type").split(';').constFirst().trimmed().toLower();
    }
};

inline SiteReply fetch(QNetworkAccessManager &manager, const QUrl &url, const QByteArray &method = "GET",
                       const QList<std::pair<QByteArray, QByteArray>> &headers = {})
{
    QNetworkRequest request(url);
    // Skipping the cache on load and save makes each call reach the server, so the site's request
    // log counts every fetch.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The 15 s transfer timeout is shorter than the 20 s wait below, so a stalled transfer ends
    // with an error before the spy gives up.
    request.setTransferTimeout(15000);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);

    // Chooses the manager call by method name; any other method goes as a custom request. The
    // unique_ptr deletes the reply when fetch returns.
    std::unique_ptr<QNetworkReply> reply(method == "GET"    ? manager.get(request)
                                         : method == "HEAD" ? manager.head(request)
                                                            : manager.sendCustomRequest(request, method));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    SiteReply result;
    // wait runs the event loop, which lets the manager make progress on the request.
    result.finished = finished.wait(20000);
    result.error = reply->error();
    // The status stays 0 when no HTTP response arrived.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    return result;
}

// Filled by rawExchange. An empty answer, with closed false and status 0, means the connection
// could not be made.
struct RawAnswer {
    bool closed = false; // the server closed the connection
    int status = 0;      // 0: no status line
    QByteArray head;
    QByteArray body;
};

// Sends `request` as is on a new connection to 127.0.0.1:port and reads until the server closes it.
inline RawAnswer rawExchange(quint16 port, const QByteArray &request, int waitMs = 10000)
{
    QTcpSocket socket;
    QByteArray received;
    // Collects data as it arrives, so nothing is lost if the server closes before the final read.
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    QSignalSpy connected(&socket, &QTcpSocket::connected);
    QSignalSpy disconnected(&socket, &QTcpSocket::disconnected);
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // The spy exists before connectToHost, so an early connected signal is still counted. Only a
    // failed wait returns the empty answer.
    if (socket.state() != QAbstractSocket::ConnectedState && !connected.wait(waitMs))
        return {};
    socket.write(request);

    RawAnswer answer;
    // A disconnect already recorded by the spy also counts as closed, because wait only catches
    // new emissions.
    answer.closed = disconnected.wait(waitMs) || !disconnected.isEmpty();
    // Picks up any bytes still buffered that no readyRead delivered.
    received += socket.readAll();
    // The head ends at the first blank line. Without one, everything received is head and the body
    // is empty.
    const qsizetype end = received.indexOf("\r\n\r\n");
    answer.head = end < 0 ? received : received.left(end);
    answer.body = end < 0 ? QByteArray() : received.mid(end + 4);
    // The status is the second token of the first line. "HTTP/1.1 302 Found" gives 302; any other
    // first line leaves 0.
    const QList<QByteArray> statusLine = answer.head.left(answer.head.indexOf("\r\n")).split(' ');
    if (statusLine.size() >= 2 && statusLine.constFirst().startsWith("HTTP/1."))
        answer.status = statusLine.at(1).toInt();
    return answer;
}
