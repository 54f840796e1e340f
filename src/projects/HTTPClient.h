#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stop_token>
#include <utility>

using HTTPHeaders = QList<std::pair<QByteArray, QByteArray>>;

// A GET request as the clients prepare it. The transport sends exactly these header fields, never
// answers from a local cache, and treats `timeout` as the longest time without any bytes arriving.
struct HTTPRequest {
    QUrl url;
    HTTPHeaders headers;
    std::chrono::milliseconds timeout{30000};
    // Largest body accepted; a larger announced length or more received bytes abort the transfer
    // with BodyTooLargeError. Negative: no ceiling.
    qint64 maxBodySize = -1;

    std::optional<QByteArray> header(QByteArrayView name) const;
    bool operator==(const HTTPRequest &) const = default;
};

struct HTTPResponse {
    // The status code; none when the answer was not an HTTP response.
    std::optional<int> statusCode;
    QByteArray body;
    // The part of Content-Type before ";", trimmed and lower-cased; empty when absent.
    QString mediaType;
    HTTPHeaders headers;

    // Header lookup regardless of the name's letter case.
    std::optional<QByteArray> header(QByteArrayView name) const;
};

// The one-operation HTTP transport shared by the project API client, the video cache and the
// release feed client. It performs no status checking of its own. Failures: TransportError (no
// connection, time-out, ...), BodyTooLargeError, CancellationError when stop is requested (the
// transfer is aborted).
class HTTPClient {
public:
    virtual ~HTTPClient() = default;
    virtual QCoro::Task<HTTPResponse> data(HTTPRequest request, std::stop_token token) = 0;
};

// The media type of a Content-Type value: the part before ";", trimmed and lower-cased.
QString mediaTypeOf(const QByteArray &contentType);
