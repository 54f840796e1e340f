#pragma once

#include "network/HTTPClient.h"

#include <QNetworkAccessManager>

// The production transport over one QNetworkAccessManager of its own. Main thread only.
class NetworkHTTPClient : public HTTPClient {
public:
    NetworkHTTPClient();
    QCoro::Task<HTTPResponse> data(HTTPRequest request, std::stop_token token) override;
    QCoro::Task<HTTPResponse> stream(HTTPRequest request, HTTPBodySink &sink, std::stop_token token) override;

    // The process-wide transport the application's clients share.
    static NetworkHTTPClient &shared();

private:
    QNetworkAccessManager m_manager;
};
