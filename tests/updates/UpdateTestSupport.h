#pragma once

#include "async/Failure.h"
#include "network/TransportError.h"
#include "updates/AppRelease.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <exception>
#include <optional>

// Helpers shared by the update tests.
namespace UpdateTest {

inline const QString websiteOrigin = QStringLiteral("https://www.duvazuda.example");
// The host download addresses must name (AppRelease::websiteHost of websiteOrigin).
inline const QString websiteHost = QStringLiteral("www.duvazuda.example");

// A release that passes validation on the host of websiteOrigin, by the rules of the feed whose
// download links end in `suffix` (the macOS feed's disk images unless told otherwise).
inline AppRelease validRelease(qint64 build = 11,
                               const QString &host = QStringLiteral("www.duvazuda.example"),
                               const QString &suffix = QStringLiteral(".dmg"))
{
    AppRelease release;
    release.schemaVersion = 1;
    release.bundleIdentifier = QStringLiteral("velmora-apple.VelmoraProjectsApplication");
    release.version = QStringLiteral("2.0");
    release.build = build;
    release.minimumSystemVersion = QStringLiteral("14.0");
    release.downloadURL = QStringLiteral("https://%1/downloads/Duvazuda-2.0").arg(host) + suffix;
    release.releaseNotes = QStringLiteral("Faster start.");
    return release;
}

// A short name for the outcome of an operation: "ok", "unexpectedStatus(500)", "invalidResponse",
// "responseTooLarge", "invalidRelease", "DecodingError", "CancellationError",
// "TransportError(<code>)" or "other".
inline QString describe(const std::exception_ptr &failure)
{
    if (!failure)
        return QStringLiteral("ok");
    try {
        std::rethrow_exception(failure);
    } catch (const AppUpdateServiceError &error) {
        switch (error.kind()) {
        case AppUpdateServiceError::Kind::unexpectedStatus:
            return QStringLiteral("unexpectedStatus(%1)").arg(error.statusCode());
        case AppUpdateServiceError::Kind::invalidResponse:
            return QStringLiteral("invalidResponse");
        case AppUpdateServiceError::Kind::responseTooLarge:
            return QStringLiteral("responseTooLarge");
        case AppUpdateServiceError::Kind::invalidRelease:
            return QStringLiteral("invalidRelease");
        }
    } catch (const DecodingError &) {
        return QStringLiteral("DecodingError");
    } catch (const CancellationError &) {
        return QStringLiteral("CancellationError");
    } catch (const TransportError &error) {
        return QStringLiteral("TransportError(%1)").arg(int(error.code()));
    } catch (...) {
    }
    return QStringLiteral("other");
}

// The outcome of a task, filled in when it ends; tests wait for `done` with QTRY_VERIFY.
template <typename T> struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr failure;
};

template <typename T> QCoro::Task<void> capture(QCoro::Task<T> task, Outcome<T> *outcome)
{
    try {
        outcome->value = co_await std::move(task);
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
}

inline QCoro::Task<void> markDone(QCoro::Task<void> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

} // namespace UpdateTest
