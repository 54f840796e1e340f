/*
 * Fetches the release feed with one HTTP GET per call and turns the response into a validated
 * AppRelease or a typed failure. forApplication joins the shared transport, the native feed's URL
 * and the website host; feedRequest builds the request; latestRelease checks cancellation before
 * the transfer, after it and at the end, with the response checks in between.
 */
#include "updates/AppUpdateService.h"

#include "async/Failure.h"
#include "network/NetworkHTTPClient.h"
#include "network/TransportError.h"

AppUpdateService AppUpdateService::forApplication(const QUrl &websiteOrigin)
{
    const ReleaseFeed feed = ReleaseFeed::native();
    return AppUpdateService(NetworkHTTPClient::shared(), feed.url(websiteOrigin),
                            AppRelease::websiteHost(websiteOrigin), feed);
}

HTTPRequest AppUpdateService::feedRequest() const
{
    HTTPRequest request;
    request.url = m_feedURL;
    request.headers = {{"Accept", "application/json"}, {"Cache-Control", "no-cache"}};
    request.timeout = requestTimeout;
    request.deadline = requestDeadline;
    request.maxBodySize = maximumFeedSize;
    return request;
}

QCoro::Task<AppRelease> AppUpdateService::latestRelease(std::stop_token token)
{
    async::throwIfStopped(token);
    // Everything the call needs is copied now; the service may be gone when the transfer ends.
    HTTPClient *client = m_client;
    HTTPRequest request = feedRequest();
    const ReleaseFeed feed = m_feed;
    const QString websiteHost = m_websiteHost;

    HTTPResponse response;
    bool tooLarge = false;
    try {
        response = co_await client->data(std::move(request), token);
    } catch (const BodyTooLargeError &) {
        tooLarge = true;
    }
    async::throwIfStopped(token);
    if (tooLarge)
        throw AppUpdateServiceError::responseTooLarge();

    // A response without a status code counts as invalidResponse.
    if (!response.statusCode)
        throw AppUpdateServiceError::invalidResponse();
    if (*response.statusCode != 200)
        throw AppUpdateServiceError::unexpectedStatus(*response.statusCode);
    // A second size check on the body that did arrive, against the same 65,536-byte ceiling.
    if (response.body.size() > maximumFeedSize)
        throw AppUpdateServiceError::responseTooLarge();

    AppRelease release = AppRelease::decode(response.body);
    release.validate(feed, websiteHost);

    async::throwIfStopped(token);
    co_return release;
}
