#pragma once

#include "network/HTTPClient.h"

#include <QNetworkAccessManager>

#include <memory>

// The production transport over one QNetworkAccessManager of its own, made for the first request. It is
// built into the transport module, which the application opens on its first request (LazyHTTPClient);
// tools and tests link it directly. Main thread only.
class NetworkHTTPClient : public HTTPClient {
public:
    NetworkHTTPClient();
    QCoro::Task<HTTPResponse> data(HTTPRequest request, std::stop_token token) override;
    QCoro::Task<HTTPResponse> stream(HTTPRequest request, HTTPBodySink &sink, std::stop_token token) override;

private:
    QNetworkAccessManager &manager();

    std::unique_ptr<QNetworkAccessManager> m_manager;
};
