#pragma once

#include "network/HTTPClient.h"

#include <QNetworkAccessManager>

#include <memory>

// The production transport over one QNetworkAccessManager of its own, made for the first request (so a
// start-up that fetches nothing never sets up the network stack). Main thread only.
class NetworkHTTPClient : public HTTPClient {
public:
    NetworkHTTPClient();
    QCoro::Task<HTTPResponse> data(HTTPRequest request, std::stop_token token) override;
    QCoro::Task<HTTPResponse> stream(HTTPRequest request, HTTPBodySink &sink, std::stop_token token) override;

    // The process-wide transport the application's clients share.
    static NetworkHTTPClient &shared();

private:
    QNetworkAccessManager &manager();

    std::unique_ptr<QNetworkAccessManager> m_manager;
};
