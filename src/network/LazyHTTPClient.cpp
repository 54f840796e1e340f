/*
 * Forwards each request to a transport made by the transport module's factory, loading the module
 * on the first call to data or stream. transport() is the only place that loads: a transport that
 * was made is kept for the object's life, and a failure is remembered, so later calls throw at
 * once without retrying or logging again.
 */
#include "network/LazyHTTPClient.h"

#include "network/AppModule.h"
#include "network/TransportError.h"

#include <QCoreApplication>

LazyHTTPClient::LazyHTTPClient(QStringList modulePaths) : m_modulePaths(std::move(modulePaths)) {}

LazyHTTPClient::~LazyHTTPClient() = default;

QStringList LazyHTTPClient::defaultModulePaths()
{
    return appmodule::standardPaths(QStringLiteral("duvazuda_transport"));
}

LazyHTTPClient &LazyHTTPClient::shared()
{
    static LazyHTTPClient client;
    return client;
}

HTTPClient &LazyHTTPClient::transport()
{
    if (m_transport)
        return *m_transport;
    if (!m_loadFailure) {
        QString error;
        const auto make = reinterpret_cast<MakeHTTPClientFunction>(
            appmodule::resolve(m_modulePaths, makeHTTPClientSymbol, error));
        if (make)
            m_transport.reset(make());
        if (m_transport)
            return *m_transport;
        // Tried once: a module that is missing now stays missing for this run.
        m_loadFailure = error;
        qWarning("The network transport module could not be loaded: %s", qUtf8Printable(error));
    }
    throw TransportError(QNetworkReply::UnknownNetworkError,
                         QCoreApplication::translate(
                             "NetworkHTTPClient", "The application’s network component couldn’t be loaded."));
}

QCoro::Task<HTTPResponse> LazyHTTPClient::data(HTTPRequest request, std::stop_token token)
{
    // transport() runs inside the coroutine, so a load failure reaches the caller as the task's
    // exception when it is awaited.
    co_return co_await transport().data(std::move(request), std::move(token));
}

QCoro::Task<HTTPResponse> LazyHTTPClient::stream(HTTPRequest request, HTTPBodySink &sink,
                                                 std::stop_token token)
{
    co_return co_await transport().stream(std::move(request), sink, std::move(token));
}
