/*
 * Gives BodyTooLargeError its translated message and the UnknownContentError code, and keeps the
 * exact limit alongside.
 */
#include "network/TransportError.h"

#include <QCoreApplication>

#include <climits>

namespace {

QString bodyTooLargeMessage(qint64 limit)
{
    // The %n plural count takes an int, so larger limits are clamped for display only: a limit of
    // 3000000000 is shown as 2147483647, while m_limit keeps the real value.
    const int shownLimit = limit > INT_MAX ? INT_MAX : int(limit);
    return QCoreApplication::translate("AppError", "The response was larger than %n bytes.", nullptr,
                                       shownLimit);
}

} // namespace

BodyTooLargeError::BodyTooLargeError(qint64 limit)
    : TransportError(QNetworkReply::UnknownContentError, bodyTooLargeMessage(limit)), m_limit(limit)
{
}
