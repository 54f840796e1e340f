#pragma once

#include "network/TransportError.h"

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

// A GET request as the clients prepare it. The transport sends exactly these header fields (plus
// "Accept-Encoding: identity", so that bodies arrive as sent), never answers from a local cache,
// and treats `timeout` as the longest time without any bytes arriving.
struct HTTPRequest {
    QUrl url;
    HTTPHeaders headers;
    std::chrono::milliseconds timeout{30000};
    // Largest body accepted; a larger announced length or more received bytes abort the transfer
    // with BodyTooLargeError. Negative: no ceiling.
    qint64 maxBodySize = -1;
    // The longest the whole exchange may take, from sending the request to the last byte of the
    // body, redirects included; past it the transfer is aborted as a time-out. Each client chooses
    // it for its payload.
    std::chrono::milliseconds deadline{120000};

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

// Takes the body of a streamed response (HTTPClient::stream) piece by piece, on the main thread.
// Throwing from either operation refuses the response: the transfer is aborted and the error is
// passed to the caller of stream().
class HTTPBodySink {
public:
    virtual ~HTTPBodySink() = default;
    // The status and header fields of the final answer, before any byte of its body (the body of
    // `head` is empty). Called once for every HTTP answer, whatever its status.
    virtual QCoro::Task<void> begin(HTTPResponse head, std::stop_token token) = 0;
    // The next piece of the body, in order. While the returned task runs the transport reads only a
    // bounded amount ahead, so a slow sink slows the transfer instead of filling memory.
    virtual QCoro::Task<void> write(QByteArray piece, std::stop_token token) = 0;
};

// The HTTP transport shared by the project API client, the video cache and the release feed
// client. It performs no status checking of its own. A redirect is followed only within the
// request's own origin (scheme, host and port), at most five times. Failures: TransportError (no
// connection, time-out, the deadline passed, a redirect elsewhere, a body cut short or sent
// compressed, ...), BodyTooLargeError, CancellationError when stop is requested (the transfer is
// aborted).
class HTTPClient {
public:
    virtual ~HTTPClient() = default;
    // The whole response, its body in memory.
    virtual QCoro::Task<HTTPResponse> data(HTTPRequest request, std::stop_token token) = 0;
    // The response with its body handed to `sink` as it arrives; the returned body is empty. When
    // this returns, the sink has received the whole body, exactly as long as announced. The sink
    // must outlive the call.
    virtual QCoro::Task<HTTPResponse> stream(HTTPRequest request, HTTPBodySink &sink,
                                             std::stop_token token) = 0;
};

// The media type of a Content-Type value: the part before ";", trimmed and lower-cased.
QString mediaTypeOf(const QByteArray &contentType);
