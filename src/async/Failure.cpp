#include "async/Failure.h"

#include <QCoreApplication>

const char *AppError::what() const noexcept
{
    m_what = message().toUtf8();
    return m_what.constData();
}

QString CancellationError::message() const
{
    return QCoreApplication::translate("AppError", "The operation was cancelled.");
}

namespace {

QString bodyTooLargeMessage(qint64 limit)
{
    const int shownLimit = limit > INT_MAX ? INT_MAX : int(limit);
    return QCoreApplication::translate("AppError", "The response was larger than %n bytes.", nullptr,
                                       shownLimit);
}

} // namespace

BodyTooLargeError::BodyTooLargeError(qint64 limit)
    : TransportError(QNetworkReply::UnknownContentError, bodyTooLargeMessage(limit)), m_limit(limit)
{
}

QString DecodingError::message() const
{
    return QCoreApplication::translate("AppError",
                                       "The data couldn’t be read because it isn’t in the correct format.");
}

bool isCancellation(const std::exception_ptr &failure, const std::stop_token &token)
{
    if (token.stop_requested())
        return true;
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError &) {
        return true;
    } catch (const TransportError &error) {
        return error.code() == QNetworkReply::OperationCanceledError;
    } catch (...) {
        return false;
    }
}

void async::throwIfStopped(const std::stop_token &token)
{
    if (token.stop_requested())
        throw CancellationError();
}

QString failureMessage(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QCoreApplication::translate("AppError", "An unknown error occurred.");
    }
}
