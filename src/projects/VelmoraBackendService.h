#pragma once

#include "network/HTTPClient.h"
#include "projects/ProjectFetching.h"

#include <QByteArray>
#include <QDateTime>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

// The project API client: GET <baseURL>/projects, decoded into Project records. Keeps no state
// between calls; when to call and how to back off is the view model's business.
namespace async {
class SerialExecutor;
}

class VelmoraBackendService : public ProjectFetching {
public:
    using Clock = std::function<QDateTime()>;

    static constexpr std::chrono::milliseconds requestTimeout{30000};
    // The whole request, redirects and body included, ends after this long.
    static constexpr std::chrono::milliseconds requestDeadline{120000};
    // The largest project list read into memory; a larger body is an invalid response.
    static constexpr qint64 maxResponseSize = 16 * 1024 * 1024;

    // `now` turns a relative "Retry-After" into a date; it may be called from any thread.
    VelmoraBackendService(QUrl baseURL, HTTPClient &client, Clock now = &QDateTime::currentDateTimeUtc);

    QUrl baseURL() const { return m_baseURL; }
    // The request loadProjects sends: Accept: application/json only, 30 s, 16 MiB ceiling.
    HTTPRequest projectsRequest() const;

    QCoro::Task<QList<Project>> loadProjects(std::stop_token token) override;

    // The date a "Retry-After" value asks for: `now` plus a decimal number of seconds (finite, not
    // negative), else an HTTP date ("Wed, 21 Oct 2026 07:28:00 GMT"), else none. The whole value
    // must match; nothing is trimmed. A delay beyond the farthest representable date gives
    // ReferenceDate::distantFuture().
    static std::optional<QDateTime> retryDate(const std::optional<QByteArray> &value, const QDateTime &now);

private:
    static async::SerialExecutor &decodingExecutor();

    QUrl m_baseURL;
    HTTPClient &m_client;
    Clock m_now;
};
