/*
 * Holds the update state that views observe: the latest release, when a check last succeeded and
 * was last attempted, an error text, and the build the user dismissed. checkForUpdates runs one
 * fetch at a time through the shared operation m_check, parking concurrent callers on it, and
 * runAutomaticChecks repeats checks with sleeps in between. Every change takes an Observed
 * snapshot first and calls publish afterwards, which emits one signal per changed property and
 * then stateChanged. persist writes the whole state as one JSON Snapshot under snapshotKey, and
 * restoreSnapshot reads it back in the constructor.
 */
#include "updates/AppUpdateStore.h"

#include "async/Failure.h"
#include "network/JSONBounds.h"
#include "platform/ApplicationVersion.h"
#include "projects/ReferenceDate.h"
#include "updates/AppUpdateService.h"
#include "updates/StrictJSON.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// NaN for an invalid date makes every later comparison false, so checkForUpdates does not skip and
// runAutomaticChecks falls back to the shortest pause; a clock set back gives a negative result.
double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() || !to.isValid())
        return std::nan("");
    return double(from.msecsTo(to)) / 1000.0;
}

const QString lastCheckedAtKey = QStringLiteral("lastCheckedAt");
const QString lastAttemptAtKey = QStringLiteral("lastAttemptAt");
const QString releaseKey = QStringLiteral("release");
const QString dismissedBuildKey = QStringLiteral("dismissedBuild");

} // namespace

// Dates are written as seconds since ReferenceDate's reference moment; unset fields leave their
// keys out, and the release is nested as its own object.
QByteArray AppUpdateStore::Snapshot::encode() const
{
    QJsonObject object;
    if (lastCheckedAt)
        object.insert(lastCheckedAtKey, ReferenceDate::secondsSinceReference(*lastCheckedAt));
    if (lastAttemptAt)
        object.insert(lastAttemptAtKey, ReferenceDate::secondsSinceReference(*lastAttemptAt));
    if (release)
        object.insert(releaseKey, release->toJson());
    if (dismissedBuild)
        object.insert(dismissedBuildKey, *dismissedBuild);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Any malformed field rejects the whole snapshot rather than keeping the readable ones; absent and
// null keys both mean not set.
std::optional<AppUpdateStore::Snapshot> AppUpdateStore::Snapshot::decode(const QByteArray &bytes)
{
    if (JSONBounds::exceeded(bytes))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const auto members = StrictJSON::objectMembers(bytes);
    if (!members)
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto isAbsent = [](const QJsonValue &value) { return value.isUndefined() || value.isNull(); };

    Snapshot snapshot;
    // Returns false only for a present value that is not a number or does not convert to a valid
    // date; for an absent key the target is left unset and true is returned.
    const auto readDate = [&](const QString &key, std::optional<QDateTime> &date) {
        const QJsonValue value = object.value(key);
        if (isAbsent(value))
            return true;
        if (!value.isDouble())
            return false;
        const QDateTime decoded = ReferenceDate::fromSecondsSinceReference(value.toDouble());
        if (!decoded.isValid())
            return false;
        date = decoded;
        return true;
    };
    if (!readDate(lastCheckedAtKey, snapshot.lastCheckedAt) ||
        !readDate(lastAttemptAtKey, snapshot.lastAttemptAt))
        return std::nullopt;

    if (const QJsonValue value = object.value(releaseKey); !isAbsent(value)) {
        // The release is decoded again from its raw member text rather than from the parsed
        // object, so AppRelease::decode applies its strict integer rules to the nested object as
        // well.
        const auto raw = StrictJSON::lastMember(*members, releaseKey);
        if (!value.isObject() || !raw)
            return std::nullopt;
        try {
            snapshot.release = AppRelease::decode(*raw);
        } catch (const DecodingError &) {
            return std::nullopt;
        }
    }
    if (const QJsonValue value = object.value(dismissedBuildKey); !isAbsent(value)) {
        const auto raw = StrictJSON::lastMember(*members, dismissedBuildKey);
        // The dismissed build must be an integer literal like a release's build; a value such as
        // 3.0 rejects the snapshot.
        snapshot.dismissedBuild = raw ? StrictJSON::integerLiteral(*raw) : std::nullopt;
        if (!snapshot.dismissedBuild)
            return std::nullopt;
    }
    return snapshot;
}

// Everything views can observe, taken before a step so that only real changes are announced.
struct AppUpdateStore::Observed {
    bool isChecking;
    std::optional<QDateTime> lastCheckedAt;
    std::optional<AppRelease> latestRelease;
    std::optional<QString> errorMessage;
    std::optional<AppRelease> availableUpdate;
    std::optional<AppRelease> incompatibleUpdate;
    bool shouldShowNotice;
    QString statusText;
};

AppUpdateStore::AppUpdateStore(std::shared_ptr<AppUpdateFetching> service,
                               std::shared_ptr<KeyValueStore> defaults, Clock now, QString currentVersion,
                               qint64 currentBuild, QString systemVersion, async::SleepFunction sleep,
                               QString websiteHost, ReleaseFeed feed, QObject *parent)
    : QObject(parent), m_currentVersion(std::move(currentVersion)), m_currentBuild(currentBuild),
      m_service(std::move(service)), m_defaults(std::move(defaults)), m_now(std::move(now)),
      m_sleep(std::move(sleep)), m_systemVersion(std::move(systemVersion)),
      m_websiteHost(std::move(websiteHost)), m_feed(std::move(feed))
{
    // The restored state is in place before anyone can connect, and restoreSnapshot publishes
    // nothing, so no change signals fire for it.
    restoreSnapshot();
}

// Parked callers resume (m_check ends their wait), find the store gone and return.
AppUpdateStore::~AppUpdateStore() = default;

// The production wiring: the UTC system clock, the versions of the running application and system,
// async::sleepCountingSuspendFor as the sleep, and the native feed on the website origin's host.
std::unique_ptr<AppUpdateStore> AppUpdateStore::createForApplication(std::shared_ptr<KeyValueStore> defaults,
                                                                     const QUrl &websiteOrigin)
{
    return std::make_unique<AppUpdateStore>(
        std::make_shared<AppUpdateService>(AppUpdateService::forApplication(websiteOrigin)),
        std::move(defaults), [] { return QDateTime::currentDateTimeUtc(); },
        ApplicationVersion::currentVersion(), ApplicationVersion::currentBuild(),
        ApplicationVersion::installedSystemVersion(), async::sleepCountingSuspendFor,
        AppRelease::websiteHost(websiteOrigin), ReleaseFeed::native());
}

void AppUpdateStore::restoreSnapshot()
{
    const auto bytes = m_defaults->bytes(snapshotKey);
    if (!bytes)
        return;
    const auto snapshot = Snapshot::decode(*bytes);
    if (!snapshot)
        return;
    // A stored release is validated again against the current feed and host; one that no longer
    // passes discards the whole snapshot, attempt date and dismissed build included.
    if (snapshot->release) {
        if (!snapshot->release->isValid(m_feed, m_websiteHost))
            return;
        m_latestRelease = snapshot->release;
        m_lastCheckedAt = snapshot->lastCheckedAt;
    }
    // Without a release the check date is not restored: a successful check always stores both.
    m_lastAttemptAt = snapshot->lastAttemptAt;
    m_dismissedBuild = snapshot->dismissedBuild;
}

bool AppUpdateStore::isNewerBuild(const AppRelease &release) const
{
    // Only the build number decides; the version text plays no part.
    return release.build > m_currentBuild;
}

bool AppUpdateStore::systemMeetsMinimum(const AppRelease &release) const
{
    // Feeds that do not compare system versions treat every release as compatible, so
    // incompatibleUpdate is then always empty.
    if (!m_feed.comparesSystemVersion)
        return true; // validation has already parsed the minimum as a version
    const auto system = AppRelease::versionComponents(m_systemVersion);
    const auto minimum = AppRelease::versionComponents(release.minimumSystemVersion);
    // A system version that does not parse counts as below the minimum, so the release becomes
    // incompatible rather than available. Example: system "13.6" against minimum "14" compares
    // {13, 6, 0} with {14, 0, 0} and fails.
    return system && minimum && !(*system < *minimum);
}

std::optional<AppRelease> AppUpdateStore::availableUpdate() const
{
    if (m_latestRelease && isNewerBuild(*m_latestRelease) && systemMeetsMinimum(*m_latestRelease))
        return m_latestRelease;
    return std::nullopt;
}

std::optional<AppRelease> AppUpdateStore::incompatibleUpdate() const
{
    if (m_latestRelease && isNewerBuild(*m_latestRelease) && !systemMeetsMinimum(*m_latestRelease))
        return m_latestRelease;
    return std::nullopt;
}

bool AppUpdateStore::shouldShowNotice() const
{
    const auto available = availableUpdate();
    // The optional build compares with the available build, so the notice shows unless exactly
    // this build was dismissed; a later build brings it back.
    return available && m_dismissedBuild != available->build;
}

// The first matching state wins: checking, then an error, then an available update, an
// incompatible one, never checked, and finally up to date.
QString AppUpdateStore::statusText() const
{
    if (m_isChecking)
        return tr("Checking for updates…");
    if (m_errorMessage)
        return *m_errorMessage;
    if (const auto available = availableUpdate())
        return tr("Version %1 is available.").arg(available->version);
    if (const auto incompatible = incompatibleUpdate()) {
        // One arg() call: a "%2" inside the version text is never taken for a placeholder.
        return tr("Version %1 requires macOS %2 or later.")
            .arg(incompatible->version, incompatible->minimumSystemVersion);
    }
    if (!m_lastCheckedAt)
        return tr("Checks for updates automatically every 24 hours while the app is open.");
    return tr("You’re up to date.");
}

QString AppUpdateStore::checkFailedMessage()
{
    return tr("Couldn’t check for updates. Check your connection and try again.");
}

// The derived properties are evaluated here as well, so publish also notices changes that follow
// only from other fields.
AppUpdateStore::Observed AppUpdateStore::observe() const
{
    return {m_isChecking,      m_lastCheckedAt,      m_latestRelease,    m_errorMessage,
            availableUpdate(), incompatibleUpdate(), shouldShowNotice(), statusText()};
}

// A signal fires only for a property whose value differs from `before`; stateChanged follows once
// when any of them did.
void AppUpdateStore::publish(const Observed &before)
{
    const Observed after = observe();
    bool changed = false;
    const auto announce = [&](bool differs, void (AppUpdateStore::*signal)()) {
        if (differs) {
            changed = true;
            emit(this->*signal)();
        }
    };
    announce(before.isChecking != after.isChecking, &AppUpdateStore::isCheckingChanged);
    announce(before.lastCheckedAt != after.lastCheckedAt, &AppUpdateStore::lastCheckedAtChanged);
    announce(before.latestRelease != after.latestRelease, &AppUpdateStore::latestReleaseChanged);
    announce(before.errorMessage != after.errorMessage, &AppUpdateStore::errorMessageChanged);
    announce(before.availableUpdate != after.availableUpdate, &AppUpdateStore::availableUpdateChanged);
    announce(before.incompatibleUpdate != after.incompatibleUpdate,
             &AppUpdateStore::incompatibleUpdateChanged);
    announce(before.shouldShowNotice != after.shouldShowNotice, &AppUpdateStore::shouldShowNoticeChanged);
    announce(before.statusText != after.statusText, &AppUpdateStore::statusTextChanged);
    if (changed)
        emit stateChanged();
}

QCoro::Task<void> AppUpdateStore::checkForUpdates(bool manual, std::stop_token token)
{
    if (token.stop_requested())
        co_return;
    // The coroutine can resume after the store is destroyed; self then reads null, and each resume
    // point checks it before touching members.
    QPointer<AppUpdateStore> self(this);

    // Join while another check runs; all parked callers wake together when it ends. A check that
    // completed (succeeded or failed) answers them; after a cancelled one they look again.
    bool joinedCompletedCheck = false;
    while (m_check.isRunning()) {
        bool completed = false;
        try {
            // join yields true when the lead called succeed, which also covers failed fetches, and
            // false after cancel; the loop goes round again because another caller may have taken
            // the lead in the meantime.
            completed = co_await m_check.join(token);
        } catch (...) {
            co_return; // stopped while waiting
        }
        if (!self)
            co_return;
        joinedCompletedCheck = joinedCompletedCheck || completed;
    }

    // A manual request that joined a finished check still clears any dismissal, so the notice for
    // an available update shows again.
    if (joinedCompletedCheck) {
        // A check ended while this call waited; its result stands.
        if (manual)
            revealAvailableUpdate();
        co_return;
    }

    // Automatic calls stop when the last attempt lies less than checkInterval seconds back; a
    // negative elapsed time (clock set back) or NaN does not stop them, so the check runs.
    if (!manual && m_lastAttemptAt) {
        const double elapsed = secondsBetween(*m_lastAttemptAt, m_now());
        if (elapsed >= 0 && elapsed < checkInterval)
            co_return;
    }

    Observed before = observe();
    // Taking the lead makes m_check running, so callers arriving from now on park in the join loop
    // above.
    async::SharedOperation<void>::Lead check = m_check.lead();
    m_isChecking = true;
    // The old error is hidden while checking but kept, so a cancelled check can put it back.
    const std::optional<QString> previousMessage = std::exchange(m_errorMessage, std::nullopt);
    publish(before);

    // The local copy keeps the service alive across the await even if the store is destroyed
    // meanwhile.
    std::shared_ptr<AppUpdateFetching> service = m_service;
    std::optional<AppRelease> release;
    std::exception_ptr failure;
    try {
        release = co_await service->latestRelease(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Validation runs again with the store's own feed and host, so any AppUpdateFetching that
    // supplies the release is held to the same rules.
    if (!failure && !token.stop_requested()) {
        try {
            release->validate(m_feed, m_websiteHost);
        } catch (...) {
            failure = std::current_exception();
        }
    }

    before = observe();
    const bool cancelled = isCancellation(failure, token);
    if (cancelled) {
        // A cancelled check leaves no trace: no attempt, nothing written.
        m_errorMessage = previousMessage;
    } else if (failure) {
        // A failure records the attempt time, which spaces the automatic retries, but leaves
        // lastCheckedAt and the previous release as they were.
        m_lastAttemptAt = m_now();
        m_errorMessage = checkFailedMessage();
        persist();
    } else {
        const QDateTime moment = m_now();
        m_latestRelease = std::move(release);
        m_lastCheckedAt = moment;
        m_lastAttemptAt = moment;
        // A successful manual check clears the dismissal, so the notice for the fetched build
        // shows again.
        if (manual)
            m_dismissedBuild.reset();
        persist();
    }
    m_isChecking = false;
    // The parked callers are released before the change is announced; callers reacting to it start
    // afresh.
    if (cancelled)
        check.cancel();
    else
        check.succeed();
    publish(before);
}

// Checks, then sleeps until the next check is due, and repeats until the token stops or the store
// is destroyed.
QCoro::Task<void> AppUpdateStore::runAutomaticChecks(std::stop_token token)
{
    QPointer<AppUpdateStore> self(this);
    for (;;) {
        co_await checkForUpdates(false, token);
        if (!self || token.stop_requested())
            co_return;

        // The delay is the rest of the interval since the last attempt, clamped to the range
        // shortestPause to checkInterval. With a 24-hour interval and an attempt 20 hours ago it
        // is about 4 hours; a clock set back gives more than the interval and is clamped to it;
        // NaN falls back to shortestPause.
        double delay = shortestPause;
        if (m_lastAttemptAt) {
            const double remaining = checkInterval - secondsBetween(*m_lastAttemptAt, m_now());
            delay = std::isfinite(remaining) ? std::clamp(remaining, shortestPause, checkInterval)
                                             : shortestPause;
        }
        // Copied before the await, like the service in checkForUpdates, so the function object
        // outlives a store destroyed during the sleep.
        const async::SleepFunction sleep = m_sleep;
        try {
            // Seconds are rounded to whole milliseconds; a throw from the sleep, for example on
            // cancellation, ends the loop.
            co_await sleep(std::chrono::milliseconds(std::llround(delay * 1000.0)), token);
        } catch (...) {
            co_return;
        }
        if (!self || token.stop_requested())
            co_return;
    }
}

// Only an available update can be dismissed; its build is stored, so any later build shows the
// notice again.
void AppUpdateStore::dismissNotice()
{
    const auto available = availableUpdate();
    if (!available)
        return;
    const Observed before = observe();
    m_dismissedBuild = available->build;
    persist();
    publish(before);
}

// Clears the dismissal only when an update is available, so otherwise nothing is written or
// announced.
void AppUpdateStore::revealAvailableUpdate()
{
    if (!availableUpdate())
        return;
    const Observed before = observe();
    m_dismissedBuild.reset();
    persist();
    publish(before);
}

// The whole state is rewritten under one key each time, in the form restoreSnapshot reads back.
void AppUpdateStore::persist()
{
    const Snapshot snapshot{m_lastCheckedAt, m_lastAttemptAt, m_latestRelease, m_dismissedBuild};
    m_defaults->setBytes(snapshotKey, snapshot.encode());
}
