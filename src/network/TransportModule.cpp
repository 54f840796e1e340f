// The transport module (libduvazuda_transport): NetworkHTTPClient, and with it Qt Network, loaded by
// LazyHTTPClient on the application's first request.

#include "network/LazyHTTPClient.h"
#include "network/NetworkHTTPClient.h"

extern "C" Q_DECL_EXPORT HTTPClient *duvazuda_make_http_client()
{
    return new NetworkHTTPClient;
}
