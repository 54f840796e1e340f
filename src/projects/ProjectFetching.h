#pragma once

#include "async/Failure.h"
#include "network/TransportError.h"
#include "projects/Project.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>

#include <optional>
#include <stop_token>

// Where the view model gets the project list from.
class ProjectFetching {
public:
    virtual ~ProjectFetching() = default;
    // The projects in the order the server sent them. Fails with ProjectServiceError, a
    // TransportError, a DecodingError or CancellationError.
    virtual QCoro::Task<QList<Project>> loadProjects(std::stop_token token) = 0;
};

// The project API's own failures, with the texts the application shows.
class ProjectServiceError : public AppError {
public:
    enum class Kind { unexpectedStatus, rateLimited, invalidResponse };

    static ProjectServiceError unexpectedStatus(int statusCode);
    static ProjectServiceError rateLimited(std::optional<QDateTime> retryAfter);
    static ProjectServiceError invalidResponse();

    Kind kind() const { return m_kind; }
    // The status code of unexpectedStatus; 0 otherwise.
    int statusCode() const { return m_statusCode; }
    // The retry date of rateLimited, when the server gave a readable one.
    std::optional<QDateTime> retryAfter() const { return m_retryAfter; }

    QString message() const override;
    bool operator==(const ProjectServiceError &other) const
    {
        return m_kind == other.m_kind && m_statusCode == other.m_statusCode &&
               m_retryAfter == other.m_retryAfter;
    }

private:
    explicit ProjectServiceError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    int m_statusCode = 0;
    std::optional<QDateTime> m_retryAfter;
};
