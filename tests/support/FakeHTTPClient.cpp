/*
 * In-memory HTTPClient. data and stream first check for cancellation, then record the request.
 * Without a handler they fail with connection refused; otherwise they answer with the handler's
 * response, and stream delivers its body to the sink in pieces.
 */
#include "FakeHTTPClient.h"

#include "async/Failure.h"
#include "network/TransportError.h"

#include <algorithm>
#include <utility>

QCoro::Task<HTTPResponse> FakeHTTPClient::data(HTTPRequest request, std::stop_token token)
{
    if (token.stop_requested())
        throw CancellationError();
    // Recorded before the handler check, so refused requests still appear in requests.
    requests.append(request);
    if (!m_handler)
        throw TransportError(QNetworkReply::ConnectionRefusedError, QStringLiteral("Connection refused"));
    co_return m_handler(request);
}

QCoro::Task<HTTPResponse> FakeHTTPClient::stream(HTTPRequest request, HTTPBodySink &sink,
                                                 std::stop_token token)
{
    if (token.stop_requested())
        throw CancellationError();
    requests.append(request);
    if (!m_handler)
        throw TransportError(QNetworkReply::ConnectionRefusedError, QStringLiteral("Connection refused"));
    HTTPResponse head = m_handler(request);
    // The body is moved out, so the returned head carries an empty body and the bytes reach only
    // the sink.
    const QByteArray body = std::exchange(head.body, {});
    // A pieceSize below 1 is treated as 1, so the loop always advances.
    const qsizetype pieceSize = std::max<qsizetype>(1, this->pieceSize);
    co_await sink.begin(head, token);
    // A 150-byte body with pieceSize 64 gives writes of 64, 64 and 22 bytes. An empty body gets
    // begin and no writes.
    for (qsizetype at = 0; at < body.size(); at += pieceSize) {
        const QByteArray piece = body.mid(at, pieceSize);
        co_await sink.write(piece, token);
    }
    co_return head;
}

HTTPResponse FakeHTTPClient::response(int status, const QByteArray &body, const QByteArray &contentType)
{
    HTTPResponse response;
    response.statusCode = status;
    response.body = body;
    // Both the header and mediaType are set only when a content type is given.
    if (!contentType.isEmpty()) {
        response.headers.append({"Content-Type", contentType});
        response.mediaType = mediaTypeOf(contentType);
    }
    return response;
}
