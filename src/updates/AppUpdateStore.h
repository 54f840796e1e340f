#pragma once

#include "async/SharedOperation.h"
#include "async/Sleep.h"
#include "platform/KeyValueStore.h"
#include "updates/AppRelease.h"
#include "updates/AppUpdateFetching.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// Owns what the application knows about updates: the latest accepted release, when the feed was
// last checked and attempted, whether a check runs, the message of the last failed check and the
// dismissed notice. Decides when a check is due, makes concurrent callers share one check, persists
// its state under "appUpdates.snapshot.v1" and derives what the views show. Main thread only.
//
// Every change signal is emitted only when the value really changed, after all fields of one step
// have been updated; stateChanged() follows once per step that changed anything observable.
class AppUpdateStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)
    Q_PROPERTY(std::optional<QDateTime> lastCheckedAt READ lastCheckedAt NOTIFY lastCheckedAtChanged)
    Q_PROPERTY(std::optional<AppRelease> latestRelease READ latestRelease NOTIFY latestReleaseChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(qint64 currentBuild READ currentBuild CONSTANT)
    Q_PROPERTY(std::optional<AppRelease> availableUpdate READ availableUpdate NOTIFY availableUpdateChanged)
    Q_PROPERTY(
        std::optional<AppRelease> incompatibleUpdate READ incompatibleUpdate NOTIFY incompatibleUpdateChanged)
    Q_PROPERTY(bool shouldShowNotice READ shouldShowNotice NOTIFY shouldShowNoticeChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)

public:
    using Clock = std::function<QDateTime()>;

    static inline const QString snapshotKey = QStringLiteral("appUpdates.snapshot.v1");
    static constexpr double checkInterval = 86400; // seconds between automatic checks
    static constexpr double shortestPause = 60;    // seconds between two automatic passes at least

    // Stores the arguments and restores the snapshot from `defaults`. Writes nothing and starts no
    // check. `sleep` waits between automatic checks and throws when its token is stopped. Releases
    // are validated by the rules of `feed`, which also tells whether `systemVersion` is compared, with
    // download addresses on `websiteHost` (AppRelease::websiteHost() of the website origin).
    AppUpdateStore(std::shared_ptr<AppUpdateFetching> service, std::shared_ptr<KeyValueStore> defaults,
                   Clock now, QString currentVersion, qint64 currentBuild, QString systemVersion,
                   async::SleepFunction sleep, QString websiteHost, ReleaseFeed feed = ReleaseFeed::native(),
                   QObject *parent = nullptr);
    ~AppUpdateStore() override;

    // The store the application uses: AppUpdateService::forApplication(websiteOrigin), the system
    // clock, the compiled-in version and build, the installed system version and
    // async::sleepCountingSuspendFor (the daily check is due by the calendar, also after the computer slept).
    static std::unique_ptr<AppUpdateStore> createForApplication(std::shared_ptr<KeyValueStore> defaults,
                                                                const QUrl &websiteOrigin);

    bool isChecking() const { return m_isChecking; }
    // When a check last succeeded.
    std::optional<QDateTime> lastCheckedAt() const { return m_lastCheckedAt; }
    // The release from the last successful check (validated).
    std::optional<AppRelease> latestRelease() const { return m_latestRelease; }
    // The message of the last failed check; cleared while a check runs.
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    QString currentVersion() const { return m_currentVersion; }
    // The feed whose rules the store applies.
    const ReleaseFeed &releaseFeed() const { return m_feed; }
    qint64 currentBuild() const { return m_currentBuild; }

    // latestRelease when it is a newer build and the running system meets its minimum version (always,
    // when the feed does not compare system versions).
    std::optional<AppRelease> availableUpdate() const;
    // latestRelease when it is a newer build that the running system does not meet (or either
    // version text does not parse).
    std::optional<AppRelease> incompatibleUpdate() const;
    // An update is available and its notice has not been dismissed.
    bool shouldShowNotice() const;
    // The one-line status: checking, the failure message, available, incompatible, never checked or
    // up to date, the first that applies.
    QString statusText() const;

    // The text every failed check leaves in errorMessage.
    static QString checkFailedMessage();

    // What the store persists under snapshotKey. Each field is optional and left out of the JSON
    // when it has no value; dates are seconds since 2001-01-01 00:00:00 UTC.
    struct Snapshot {
        std::optional<QDateTime> lastCheckedAt;
        std::optional<QDateTime> lastAttemptAt;
        std::optional<AppRelease> release;
        std::optional<qint64> dismissedBuild;

        bool operator==(const Snapshot &) const = default;

        QByteArray encode() const;
        // None when the bytes are not such an object: malformed JSON, a value of the wrong type, a
        // release that does not decode, or a date beyond what the application represents.
        static std::optional<Snapshot> decode(const QByteArray &bytes);
    };

    // Runs a check, or joins the one already running. An automatic call (manual false) skips the
    // request when the last attempt ended less than 24 hours ago. A manual call that joins a check
    // shows the notice again for the available update. Never throws; returns at once when `token`
    // is stopped, and a check cancelled that way changes nothing visible.
    QCoro::Task<void> checkForUpdates(bool manual, std::stop_token token);
    // Checks whenever one is due and sleeps in between, until `token` is stopped. Never throws.
    QCoro::Task<void> runAutomaticChecks(std::stop_token token);
    // Hides the notice for the currently available release (until a manual check or a newer build).
    void dismissNotice();

signals:
    void isCheckingChanged();
    void lastCheckedAtChanged();
    void latestReleaseChanged();
    void errorMessageChanged();
    void availableUpdateChanged();
    void incompatibleUpdateChanged();
    void shouldShowNoticeChanged();
    void statusTextChanged();
    // Once after any step that changed one or more of the values above.
    void stateChanged();

private:
    struct Observed;

    Observed observe() const;
    void publish(const Observed &before);
    void restoreSnapshot();
    void revealAvailableUpdate();
    void persist();
    void finishCheck();
    bool isNewerBuild(const AppRelease &release) const;
    bool systemMeetsMinimum(const AppRelease &release) const;

    bool m_isChecking = false;
    std::optional<QDateTime> m_lastCheckedAt;
    std::optional<AppRelease> m_latestRelease;
    std::optional<QString> m_errorMessage;
    const QString m_currentVersion;
    const qint64 m_currentBuild;
    std::optional<qint64> m_dismissedBuild;
    std::optional<QDateTime> m_lastAttemptAt;
    std::shared_ptr<AppUpdateFetching> m_service;
    std::shared_ptr<KeyValueStore> m_defaults;
    Clock m_now;
    async::SleepFunction m_sleep;
    const QString m_systemVersion;
    const QString m_websiteHost;
    const ReleaseFeed m_feed;
    // The running check; callers that arrive meanwhile join it.
    async::SharedOperation<void> m_check;
};
