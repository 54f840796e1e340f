/*
 * Builds ProjectServiceError values through named constructors and turns each kind into a
 * translated message; each factory fills only the field its kind uses, so the other stays at its
 * default (status 0, no retry date) for equality checks.
 */
#include "projects/ProjectFetching.h"

#include <QCoreApplication>

ProjectServiceError ProjectServiceError::unexpectedStatus(int statusCode)
{
    ProjectServiceError error(Kind::unexpectedStatus);
    error.m_statusCode = statusCode;
    return error;
}

ProjectServiceError ProjectServiceError::rateLimited(std::optional<QDateTime> retryAfter)
{
    ProjectServiceError error(Kind::rateLimited);
    // May stay empty; the message below never shows this date.
    error.m_retryAfter = std::move(retryAfter);
    return error;
}

ProjectServiceError ProjectServiceError::invalidResponse()
{
    return ProjectServiceError(Kind::invalidResponse);
}

QString ProjectServiceError::message() const
{
    switch (m_kind) {
    case Kind::unexpectedStatus:
        // A status of 503, for instance, reads "server status 503".
        return QCoreApplication::translate(
                   "ProjectServiceError",
                   "Projects couldn’t be loaded (server status %1). Please try again later.")
            .arg(QString::number(m_statusCode));
    case Kind::rateLimited:
        return QCoreApplication::translate("ProjectServiceError",
                                           "The server is receiving too many requests. Projects will update "
                                           "automatically when you return to the app later.");
    case Kind::invalidResponse:
        // Breaking out lets invalidResponse, and any value outside the enum, share the text after
        // the switch.
        break;
    }
    return QCoreApplication::translate(
        "ProjectServiceError", "The server returned an invalid response. Projects will be checked again "
                               "when you return to the app.");
}
