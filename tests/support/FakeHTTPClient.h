#pragma once

#include "network/HTTPClient.h"

#include <QList>

#include <functional>

// An in-memory transport: answers with a handler and records the requests it was given. stream()
// hands the handler's body to the sink in pieces of `pieceSize` bytes.
class FakeHTTPClient : public HTTPClient {
public:
    using Handler = std::function<HTTPResponse(const HTTPRequest &)>;

    explicit FakeHTTPClient(Handler handler = {}) : m_handler(std::move(handler)) {}
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    QCoro::Task<HTTPResponse> data(HTTPRequest request, std::stop_token token) override;
    QCoro::Task<HTTPResponse> stream(HTTPRequest request, HTTPBodySink &sink, std::stop_token token) override;

    QList<HTTPRequest> requests;
    qsizetype pieceSize = 64 * 1024;

    // A response with a status, a body and a media type.
    static HTTPResponse response(int status, const QByteArray &body = {}, const QByteArray &contentType = {});

private:
    Handler m_handler;
};
