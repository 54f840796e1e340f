#include "FakeHTTPClient.h"

#include "async/Failure.h"

QCoro::Task<HTTPResponse> FakeHTTPClient::data(HTTPRequest request, std::stop_token token)
{
    if (token.stop_requested())
        throw CancellationError();
    requests.append(request);
    if (!m_handler)
        throw TransportError(QNetworkReply::ConnectionRefusedError, QStringLiteral("Connection refused"));
    co_return m_handler(request);
}

HTTPResponse FakeHTTPClient::response(int status, const QByteArray &body, const QByteArray &contentType)
{
    HTTPResponse response;
    response.statusCode = status;
    response.body = body;
    if (!contentType.isEmpty()) {
        response.headers.append({"Content-Type", contentType});
        response.mediaType = mediaTypeOf(contentType);
    }
    return response;
}
