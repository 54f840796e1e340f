#pragma once

#include "network/HTTPClient.h"

#include <QNetworkAccessManager>

#include <memory>

// The production transport over one QNetworkAccessManager of its own, made for the first request: a run
// that sends nothing (a fresh cache, no update check due) never sets up the manager, its proxy and
// TLS back ends and its threads. Main thread only.
class NetworkHTTPClient : public HTTPClient {
public:
    NetworkHTTPClient();
    QCoro::Task<HTTPResponse> data(HTTPRequest request, std::stop_token token) override;
    QCoro::Task<HTTPResponse> stream(HTTPRequest request, HTTPBodySink &sink, std::stop_token token) override;

    // Whether the manager has been made (by a request that was sent).
    bool hasManager() const { return m_manager != nullptr; }

    // The process-wide transport the application's clients share; only the application's factories
    // ask for it.
    static NetworkHTTPClient &shared();

private:
    QNetworkAccessManager &manager();

    std::unique_ptr<QNetworkAccessManager> m_manager;
};
