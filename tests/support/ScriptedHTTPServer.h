#pragma once

#include "network/HTTPClient.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <chrono>

// A scripted HTTP/1.1 server on 127.0.0.1 for tests: each path answers with the response set for
// it (404 otherwise), every request is recorded. One request per connection (Connection: close).
struct ScriptedResponse {
    enum class Framing {
        contentLength, // Content-Length = announcedLength (or body size), then the body
        chunked,       // Transfer-Encoding: chunked, no length
        closeDelimited // no length; the body ends when the connection closes
    };

    int status = 200;
    HTTPHeaders headers; // e.g. {"Content-Type", "application/json"}
    QByteArray body;
    Framing framing = Framing::contentLength;
    qint64 announcedLength = -1;        // with contentLength: announce this instead of body.size()
    std::chrono::milliseconds delay{0}; // wait before answering
    bool hold = false;                  // answer only after releaseHeld()
    QByteArray raw; // when set: sent byte for byte as the whole answer (status line, fields, body)

    static ScriptedResponse json(const QByteArray &body, int status = 200);
};

struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    HTTPHeaders headers;
    std::optional<QByteArray> header(QByteArrayView name) const;
};

class ScriptedHTTPServer : public QObject {
    Q_OBJECT
public:
    explicit ScriptedHTTPServer(QObject *parent = nullptr);
    ~ScriptedHTTPServer() override;

    // Listens on 127.0.0.1 on a free port; false when that failed.
    bool listen();
    QUrl origin() const;
    QUrl url(const QString &path) const;

    void setResponse(const QString &path, const ScriptedResponse &response);
    QList<RecordedRequest> requests() const { return m_requests; }
    int requestCount(const QString &path) const;
    int heldCount() const { return int(m_held.size()); }
    // Answers every held request with its response.
    void releaseHeld();

signals:
    void requestReceived(const QByteArray &path);

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const ScriptedResponse &response);

    QTcpServer m_server;
    QHash<QString, ScriptedResponse> m_responses;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<std::pair<QPointer<QTcpSocket>, ScriptedResponse>> m_held;
};
