/*
 * Supplies the failure messages and the cancellation rule. what() caches the UTF-8 message in a
 * member, so the returned pointer stays valid until the next call. The free functions rethrow the
 * stored exception to sort it by type.
 */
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

QString DecodingError::message() const
{
    return QCoreApplication::translate("AppError",
                                       "The data couldn’t be read because it isn’t in the correct format.");
}

bool isCancellation(const std::exception_ptr &failure, const std::stop_token &token)
{
    // A stopped token counts as cancellation even with no failure or an unrelated one.
    if (token.stop_requested())
        return true;
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError &) {
        return true;
    } catch (const AppError &error) {
        return error.meansCancellation();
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
