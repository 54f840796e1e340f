#pragma once

#include "RateLimiter.h"
#include "RequestLog.h"
#include "SiteOptions.h"

#include <QAbstractHttpServer>
#include <QUrl>

class QTcpServer;

// The development website: one HTTP server listening on two loopback ports. Requests on the API port
// see the API origin (/projects), requests on the website port see the website origin (pages, videos,
// release feed). Answers are written by hand on the socket so that faults (truncation, oversized and
// chunked bodies, wrong media types, delays) can be produced exactly; every answer closes the connection.
class SiteServer : public QAbstractHttpServer {
    Q_OBJECT

public:
    explicit SiteServer(SiteOptions options, QObject *parent = nullptr);

    // Listens on both ports; false with errorString() set when either cannot be bound.
    bool start();
    QString errorString() const { return m_error; }

    QUrl apiOrigin() const;
    QUrl websiteOrigin() const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Answer {
        int status = 200;
        QByteArray mediaType;  // empty: no Content-Type
        QByteArray body;       // content, or the pattern of a generated body
        qint64 bodyBytes = -1; // bytes to send when generated; -1: body.size()
        bool chunked = false;
        std::optional<PathFault::Framing> framing; // a broken length, or none at all
        std::optional<qint64> sendOnly;            // truncation: bytes actually sent
        QList<std::pair<QByteArray, QByteArray>> extraHeaders;
        int delayMs = 0;
        int dripMs = 0; // one body byte per this many milliseconds
    };
    enum class Origin { Api, Website };

    QTcpServer *listenOn(quint16 port);
    Answer route(Origin origin, const QString &path);
    Answer fileAnswer(const QString &relativePath, const QByteArray &mediaType, bool substitute);
    QByteArray substitutePlaceholders(QByteArray text) const;
    void applyFault(const PathFault &fault, Answer &answer);
    void deliver(QPointer<QTcpSocket> socket, bool head, Answer answer, QJsonObject logEntry);

    static Answer textAnswer(int status, const QByteArray &text);
    static QByteArray reasonPhrase(int status);

    SiteOptions m_options;
    RateLimiter m_rateLimiter;
    RequestLog m_log;
    QTcpServer *m_apiServer = nullptr;
    QTcpServer *m_siteServer = nullptr;
    QString m_error;
};
