#include "network/NetworkHTTPClient.h"

#include "async/Failure.h"
#include "async/Suspend.h"
#include "network/TransportError.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <optional>

namespace {

// Redirects followed at most per request, all within the request's origin.
constexpr int maximumRedirects = 5;
// How much of a body Qt buffers while the sink is busy with the previous piece.
constexpr qint64 readAhead = 512 * 1024;

// Why the transport itself ended a transfer; recorded before the abort.
enum class AbortReason { none, stopped, tooLarge, deadline, compressed, unframed, sinkFailed };

struct Transfer {
    AbortReason reason = AbortReason::none;
};

// Aborts the reply unless an earlier reason already did.
void abortFor(QNetworkReply &reply, Transfer &transfer, AbortReason reason)
{
    if (transfer.reason != AbortReason::none)
        return;
    transfer.reason = reason;
    reply.abort();
}

int statusOf(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

// A body that arrives encoded (compressed) is not what was asked for: only "identity" is accepted.
bool isEncoded(const QNetworkReply &reply)
{
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    return !encoding.isEmpty() && encoding != "identity";
}

bool isDigits(QByteArrayView value)
{
    // 18 digits stay below the largest qint64, so the value reads back without overflow.
    return !value.isEmpty() && value.size() <= 18 &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a successful response says where its body ends: exactly one Content-Length of digits only,
// or chunked transfer coding alone. A body that simply runs until the connection closes cannot be
// told apart from one cut off on the way, so it is refused, and so is a length Qt would read in its
// own way: Qt joins repeated fields into one value ("5, 3") and then reads the first number, and it
// reads "4000x" as no length at all, which makes the body close-delimited. Both fields together are
// refused too: they are the mark of a response crafted to be read two ways. Over HTTP/2 the stream
// itself ends the body, so a length is optional there (and checked when given).
bool isFramed(const QNetworkReply &reply)
{
    const int status = statusOf(reply);
    if (!isSuccess(status) || status == 204)
        return true;
    QList<QByteArray> lengths;
    QList<QByteArray> codings;
    for (const auto &[name, value] : reply.rawHeaderPairs()) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            lengths.append(value.trimmed());
        else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            codings.append(value.trimmed());
    }
    const bool http2 = reply.attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    if (!codings.isEmpty())
        return !http2 && lengths.isEmpty() && codings.size() == 1 &&
               codings.first().compare("chunked", Qt::CaseInsensitive) == 0;
    if (lengths.isEmpty())
        return http2;
    return lengths.size() == 1 && isDigits(lengths.first());
}

// The body length a successful response announced. Only 2xx bodies are data; Qt does not hand over
// the body of a redirect it does not follow.
std::optional<qint64> announcedLength(const QNetworkReply &reply)
{
    const int code = statusOf(reply);
    if (code < 200 || code >= 300 || code == 204)
        return std::nullopt;
    bool ok = false;
    const qint64 value = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

HTTPResponse headOf(const QNetworkReply &reply)
{
    HTTPResponse response;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        response.statusCode = status.toInt();
    response.mediaType = mediaTypeOf(reply.rawHeader("Content-Type"));
    for (const auto &[name, value] : reply.rawHeaderPairs())
        response.headers.append({name, value});
    return response;
}

QString text(const char *source)
{
    return QCoreApplication::translate("NetworkHTTPClient", source);
}

// What the finished reply's own error means. Qt reports 4xx and 5xx answers as errors; they are
// complete HTTP answers all the same. Below 400 every error is a failed transfer, except a
// redirect status without a "Location", which is an answer Qt simply did not follow.
void checkFinished(const QNetworkReply &reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError)
        return;
    const int status = statusOf(reply);
    if (error == QNetworkReply::OperationCanceledError) {
        // Nobody asked for the abort, so the inactivity time-out ended the transfer.
        throw TransportError(QNetworkReply::TimeoutError, text("The request timed out."));
    }
    if (error == QNetworkReply::TooManyRedirectsError)
        throw TransportError(error, text("The server redirected the request too many times."));
    if (error == QNetworkReply::InsecureRedirectError) {
        throw TransportError(error, text("The server redirected the request to another address, which is not "
                                         "followed."));
    }
    if (status >= 400)
        return;
    if (status >= 300 && status < 400 && !reply.hasRawHeader("Location"))
        return;
    throw TransportError(error, reply.errorString());
}

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// Keeps the body in memory, for data().
class MemorySink : public HTTPBodySink {
public:
    QCoro::Task<void> begin(HTTPResponse, std::stop_token) override { co_return; }
    QCoro::Task<void> write(QByteArray piece, std::stop_token) override
    {
        body.append(piece);
        co_return;
    }
    QByteArray body;
};

} // namespace

NetworkHTTPClient::NetworkHTTPClient() = default;

NetworkHTTPClient &NetworkHTTPClient::shared()
{
    static NetworkHTTPClient client;
    return client;
}

QNetworkAccessManager &NetworkHTTPClient::manager()
{
    if (!m_manager) {
        m_manager = std::make_unique<QNetworkAccessManager>();
        m_manager->setAutoDeleteReplies(false);
    }
    return *m_manager;
}

QCoro::Task<HTTPResponse> NetworkHTTPClient::data(HTTPRequest request, std::stop_token token)
{
    MemorySink sink;
    HTTPResponse response = co_await stream(std::move(request), sink, token);
    response.body = std::move(sink.body);
    co_return response;
}

QCoro::Task<HTTPResponse> NetworkHTTPClient::stream(HTTPRequest request, HTTPBodySink &sink,
                                                    std::stop_token token)
{
    async::throwIfStopped(token);

    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    // Bodies arrive as they were sent, so "Content-Length" is the length of what is read, and
    // nothing is unpacked (a small compressed body can unpack to gigabytes).
    networkRequest.setRawHeader("Accept-Encoding", "identity");
    // The manager has no cache, so nothing is ever answered locally. AlwaysNetwork is not set on
    // purpose: it would add "Cache-Control" and "Pragma" fields that the request did not ask for.
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setTransferTimeout(int(std::clamp<qint64>(request.timeout.count(), 1, INT_MAX)));
    // Redirects are followed within the origin only; any other one ends the transfer with
    // InsecureRedirectError before a request goes there.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::SameOriginRedirectPolicy);
    networkRequest.setMaximumRedirectsAllowed(maximumRedirects);

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(manager().get(networkRequest));
    reply->setReadBufferSize(readAhead);
    auto transfer = std::make_shared<Transfer>();
    const qint64 limit = request.maxBodySize;
    {
        QNetworkReply *r = reply.get();
        QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, transfer, limit] {
            const int status = statusOf(*r);
            if (transfer->reason != AbortReason::none || (status >= 300 && status < 400))
                return;
            // Aborting from inside metaDataChanged trips an internal check of Qt's HTTP reply, so
            // the abort is posted; until it runs, the reason makes the transfer read nothing more.
            const auto postAbort = [&](AbortReason reason) {
                transfer->reason = reason;
                QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
            };
            const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
            if (isSuccess(status) && isEncoded(*r))
                postAbort(AbortReason::compressed);
            else if (!isFramed(*r))
                postAbort(AbortReason::unframed);
            else if (limit >= 0 && length.isValid() && length.toLongLong() > limit)
                postAbort(AbortReason::tooLarge);
        });
        auto *deadline = new QTimer(r);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, r,
                         [r, transfer] { abortFor(*r, *transfer, AbortReason::deadline); });
        deadline->start(std::chrono::milliseconds(std::max<qint64>(1, request.deadline.count())));
        QObject::connect(r, &QNetworkReply::finished, deadline, &QTimer::stop);
    }

    qint64 received = 0;
    bool begun = false;
    HTTPResponse head;
    try {
        for (;;) {
            if (token.stop_requested())
                abortFor(*reply, *transfer, AbortReason::stopped);
            if (transfer->reason != AbortReason::none)
                break;
            if (reply->bytesAvailable() > 0 || (reply->isFinished() && !begun)) {
                if (!begun) {
                    // The answer is final once its body starts or it ends: check it, then hand it on.
                    if (reply->isFinished())
                        checkFinished(*reply);
                    if (isSuccess(statusOf(*reply)) && isEncoded(*reply)) {
                        abortFor(*reply, *transfer, AbortReason::compressed);
                        break;
                    }
                    if (!isFramed(*reply)) {
                        abortFor(*reply, *transfer, AbortReason::unframed);
                        break;
                    }
                    head = headOf(*reply);
                    begun = true;
                    co_await sink.begin(head, token);
                    continue;
                }
                const QByteArray piece = reply->read(readAhead);
                received += piece.size();
                if (limit >= 0 && received > limit) {
                    abortFor(*reply, *transfer, AbortReason::tooLarge);
                    break;
                }
                co_await sink.write(piece, token);
                continue;
            }
            if (reply->isFinished())
                break;

            async::Suspend suspend(token, [&](async::Suspend::Wake wake) {
                QNetworkReply *r = reply.get();
                auto connections = std::make_shared<std::array<QMetaObject::Connection, 2>>();
                (*connections)[0] = QObject::connect(r, &QNetworkReply::readyRead, r, wake);
                (*connections)[1] = QObject::connect(r, &QNetworkReply::finished, r, wake);
                return std::shared_ptr<void>(nullptr, [connections](void *) {
                    for (const auto &connection : *connections)
                        QObject::disconnect(connection);
                });
            });
            co_await suspend;
        }
    } catch (...) {
        // The sink refused the answer or failed to take a piece: the rest is not wanted.
        abortFor(*reply, *transfer, AbortReason::sinkFailed);
        async::throwIfStopped(token);
        throw;
    }

    switch (transfer->reason) {
    case AbortReason::none:
    case AbortReason::sinkFailed:
        break;
    case AbortReason::stopped:
        throw CancellationError();
    case AbortReason::tooLarge:
        throw BodyTooLargeError(limit);
    case AbortReason::deadline:
        throw TransportError(QNetworkReply::TimeoutError,
                             text("The server took too long to send the whole response."));
    case AbortReason::compressed:
        throw TransportError(QNetworkReply::ProtocolFailure,
                             text("The server sent the response compressed, which was not asked for."));
    case AbortReason::unframed:
        // ProtocolFailure: the answer breaks the message framing rules, whatever its body holds.
        throw TransportError(QNetworkReply::ProtocolFailure,
                             text("The response did not say where its body ends, or said it in more "
                                  "than one way."));
    }
    async::throwIfStopped(token);

    checkFinished(*reply);
    // A connection that ends before the announced length has arrived is a failed transfer, even on
    // the rare occasions when Qt finishes such a reply without an error: a cut-off download must
    // never pass for a whole one.
    if (const auto announced = announcedLength(*reply); announced && *announced != received) {
        throw TransportError(QNetworkReply::RemoteHostClosedError,
                             text("The connection closed before the whole response arrived."));
    }
    co_return head;
}
