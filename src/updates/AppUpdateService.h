#pragma once

#include "network/HTTPClient.h"
#include "updates/AppRelease.h"
#include "updates/AppUpdateFetching.h"

#include <QCoro/QCoroTask>
#include <QUrl>

#include <chrono>
#include <stop_token>

// The production feed client: one GET of the release feed per call, no state between calls.
class AppUpdateService : public AppUpdateFetching {
public:
    static constexpr std::chrono::milliseconds requestTimeout{20000};
    // The whole request, redirects and body included, ends after this long.
    static constexpr std::chrono::milliseconds requestDeadline{120000};
    static constexpr qint64 maximumFeedSize = 65536;

    // `client` must outlive the service (the application passes the process-wide transport). The
    // releases it returns are validated by the rules of `feed`, with download addresses on
    // `websiteHost` (AppRelease::websiteHost() of the website origin).
    AppUpdateService(HTTPClient &client, QUrl feedURL, QString websiteHost,
                     ReleaseFeed feed = ReleaseFeed::native())
        : m_client(&client), m_feedURL(std::move(feedURL)), m_websiteHost(std::move(websiteHost)),
          m_feed(std::move(feed))
    {
    }

    // The service the application uses: the shared transport and the release feed of this build
    // (ReleaseFeed::native()) on `websiteOrigin`, whose host download addresses must name.
    static AppUpdateService forApplication(const QUrl &websiteOrigin);

    QUrl feedURL() const { return m_feedURL; }
    const QString &websiteHost() const { return m_websiteHost; }
    const ReleaseFeed &feed() const { return m_feed; }
    // GET feedURL with "Accept: application/json" and "Cache-Control: no-cache" only, a 20-second
    // time-out and a body ceiling of 65,536 bytes.
    HTTPRequest feedRequest() const;

    // The checks in order: cancellation, response type (invalidResponse), status other than exactly
    // 200 (unexpectedStatus), size (responseTooLarge), decoding (DecodingError, unchanged),
    // validation (invalidRelease), cancellation again. Transport failures pass through unchanged,
    // except that a body over the ceiling, which the transport refuses while it arrives, is
    // responseTooLarge.
    QCoro::Task<AppRelease> latestRelease(std::stop_token token) override;

private:
    HTTPClient *m_client;
    QUrl m_feedURL;
    QString m_websiteHost;
    ReleaseFeed m_feed;
};
