#include "projects/NetworkHTTPClient.h"

#include "async/Failure.h"
#include "async/Suspend.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>
#include <optional>

namespace {

enum class AbortReason { none, stopped, tooLarge };

// HTTP status answers that Qt reports as errors still carry a complete HTTP response.
bool isHTTPStatusError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// The body length a successful response announced, when its body arrives as it was sent. Only 2xx
// bodies are data; Qt does not hand over the body of a redirect it does not follow.
std::optional<qint64> announcedLength(const QNetworkReply &reply, const QVariant &status)
{
    const int code = status.isValid() ? status.toInt() : 0;
    if (code < 200 || code >= 300 || code == 204)
        return std::nullopt;
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return std::nullopt;
    bool ok = false;
    const qint64 value = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

NetworkHTTPClient::NetworkHTTPClient()
{
    m_manager.setAutoDeleteReplies(false);
}

NetworkHTTPClient &NetworkHTTPClient::shared()
{
    static NetworkHTTPClient client;
    return client;
}

QCoro::Task<HTTPResponse> NetworkHTTPClient::data(HTTPRequest request, std::stop_token token)
{
    if (token.stop_requested())
        throw CancellationError();

    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    // The manager has no cache, so nothing is ever answered locally. AlwaysNetwork is not set on
    // purpose: it would add "Cache-Control" and "Pragma" fields that the request did not ask for.
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setTransferTimeout(int(std::clamp<qint64>(request.timeout.count(), 1, INT_MAX)));

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(m_manager.get(networkRequest));
    auto reason = std::make_shared<AbortReason>(AbortReason::none);
    auto body = std::make_shared<QByteArray>();
    const qint64 limit = request.maxBodySize;

    async::Suspend suspend(token, [&](async::Suspend::Wake wake) {
        QNetworkReply *r = reply.get();
        QObject::connect(r, &QNetworkReply::finished, r, wake);
        QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, reason, limit] {
            const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
            if (limit >= 0 && length.isValid() && length.toLongLong() > limit && *reason == AbortReason::none) {
                // Aborting from inside metaDataChanged trips an internal check of Qt's HTTP reply, so
                // the abort is posted; until it runs, readyRead ignores what arrives.
                *reason = AbortReason::tooLarge;
                QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
            }
        });
        QObject::connect(r, &QNetworkReply::readyRead, r, [r, reason, body, limit] {
            if (*reason != AbortReason::none)
                return;
            body->append(r->readAll());
            if (limit >= 0 && body->size() > limit) {
                *reason = AbortReason::tooLarge;
                body->clear();
                r->abort();
            }
        });
        return std::shared_ptr<void>();
    });
    co_await suspend;

    if (!reply->isFinished()) {
        // Woken by stop: record why, then abort; the reply's own wake-up is then a no-op.
        *reason = AbortReason::stopped;
        reply->abort();
    }
    if (*reason == AbortReason::stopped || token.stop_requested())
        throw CancellationError();
    if (*reason == AbortReason::tooLarge)
        throw BodyTooLargeError(limit);

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::OperationCanceledError) {
        // Nobody asked for the abort, so the inactivity time-out ended the transfer.
        throw TransportError(QNetworkReply::TimeoutError,
                             QCoreApplication::translate("NetworkHTTPClient", "The request timed out."));
    }
    // A redirect that is not followed (it names no usable Location) is a complete HTTP answer too.
    const bool unfollowedRedirect = error == QNetworkReply::ProtocolUnknownError && status.isValid() &&
                                    status.toInt() >= 300 && status.toInt() < 400;
    if (error != QNetworkReply::NoError && !(isHTTPStatusError(error) && status.isValid()) && !unfollowedRedirect)
        throw TransportError(error, reply->errorString());

    body->append(reply->readAll());
    if (limit >= 0 && body->size() > limit)
        throw BodyTooLargeError(limit);
    // A connection that ends before the announced length has arrived is a failed transfer, even on the
    // rare occasions when Qt finishes such a reply without an error: a cut-off download must never pass
    // for a whole one. (A compressed body is unpacked by Qt, so its length is not comparable.)
    if (const auto announced = announcedLength(*reply, status); announced && *announced != body->size()) {
        throw TransportError(QNetworkReply::RemoteHostClosedError,
                             QCoreApplication::translate("NetworkHTTPClient",
                                                         "The connection closed before the whole response "
                                                         "arrived."));
    }

    HTTPResponse response;
    if (status.isValid())
        response.statusCode = status.toInt();
    response.body = std::move(*body);
    response.mediaType = mediaTypeOf(reply->rawHeader("Content-Type"));
    for (const auto &[name, value] : reply->rawHeaderPairs())
        response.headers.append({name, value});
    co_return response;
}
