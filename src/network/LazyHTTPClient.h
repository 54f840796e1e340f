#pragma once

#include "network/HTTPClient.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The application's transport: the QNetworkAccessManager-based client (NetworkHTTPClient) lives in the
// transport module, which this opens on the first request and forwards every request to. A run that
// sends nothing (a fresh cache, no update check due) never loads Qt Network. When the module cannot be
// loaded, every request fails with a TransportError saying so (the reason is logged once). Main thread
// only.
class LazyHTTPClient : public HTTPClient {
public:
    // The transport module's file, tried at each of `modulePaths` in order (see appmodule::resolve).
    explicit LazyHTTPClient(QStringList modulePaths = defaultModulePaths());
    ~LazyHTTPClient() override;

    QCoro::Task<HTTPResponse> data(HTTPRequest request, std::stop_token token) override;
    QCoro::Task<HTTPResponse> stream(HTTPRequest request, HTTPBodySink &sink, std::stop_token token) override;

    // Whether the module has been loaded (by a request).
    bool isLoaded() const { return m_transport != nullptr; }

    // The process-wide transport the application's clients share.
    static LazyHTTPClient &shared();
    static QStringList defaultModulePaths();

private:
    // The module's transport, loaded now if it was not yet; throws TransportError when it cannot be.
    HTTPClient &transport();

    QStringList m_modulePaths;
    std::unique_ptr<HTTPClient> m_transport;
    std::optional<QString> m_loadFailure;
};

// The transport module's one entry point: a new transport, owned by the caller.
extern "C" {
using MakeHTTPClientFunction = HTTPClient *(*)();
}
inline constexpr char makeHTTPClientSymbol[] = "duvazuda_make_http_client";
