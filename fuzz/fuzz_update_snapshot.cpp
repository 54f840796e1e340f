// The update store's persisted snapshot. Decoding never crashes; a decoded snapshot encodes to JSON
// that decodes to the same snapshot. A store constructed over the same bytes survives them, writes
// nothing, and restores only a release that passes validation (and a check date only with one).

#include "FuzzSupport.h"

#include "async/Failure.h"
#include "updates/AppUpdateStore.h"

#include <QHash>

namespace {

// The website host releases are checked against: the compiled-in website origin's.
const QString websiteHost = AppRelease::websiteHost(QUrl(QStringLiteral(DUVAZUDA_DEFAULT_WEBSITE_ORIGIN)));

class Defaults : public KeyValueStore {
public:
    std::optional<QByteArray> bytes(const QString &key) const override
    {
        const auto found = values.constFind(key);
        return found == values.cend() ? std::nullopt : std::optional<QByteArray>(*found);
    }
    void setBytes(const QString &key, const QByteArray &value) override { values.insert(key, value); }
    bool boolValue(const QString &, bool defaultValue = false) const override { return defaultValue; }
    void setBool(const QString &, bool) override {}
    void remove(const QString &key) override { values.remove(key); }

    QHash<QString, QByteArray> values;
};

// Never asked: the store starts no check while it is constructed.
class NoService : public AppUpdateFetching {
public:
    QCoro::Task<AppRelease> latestRelease(std::stop_token) override { throw CancellationError(); }
};

QCoro::Task<void> noSleep(std::chrono::milliseconds, std::stop_token)
{
    throw CancellationError();
    co_return;
}

void checkRoundTrip(const QByteArray &stored)
{
    const auto snapshot = AppUpdateStore::Snapshot::decode(stored);
    if (!snapshot)
        return;
    for (const auto &date : {snapshot->lastCheckedAt, snapshot->lastAttemptAt})
        fuzz::require(!date || date->isValid(), "decoded dates are valid");
    const QByteArray encoded = snapshot->encode();
    const auto again = AppUpdateStore::Snapshot::decode(encoded);
    fuzz::require(again.has_value(), "an encoded snapshot decodes", QString::fromUtf8(encoded));
    fuzz::require(*again == *snapshot, "an encoded snapshot decodes to itself", QString::fromUtf8(encoded));
}

void checkRestore(const QByteArray &stored)
{
    for (const ReleaseFeed &feed : {ReleaseFeed::forMacOS(), ReleaseFeed::forLinux()}) {
        auto defaults = std::make_shared<Defaults>();
        defaults->setBytes(AppUpdateStore::snapshotKey, stored);
        AppUpdateStore store(
            std::make_shared<NoService>(), defaults,
            [] { return QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC); }, QStringLiteral("1.0"), 1,
            QStringLiteral("14.4.1"), noSleep, websiteHost, feed);
        // A release is restored only when it validates by the feed's rules, with whatever check date
        // the snapshot holds; a check date only with a release. Without a system-version compare,
        // nothing is ever incompatible.
        if (const auto release = store.latestRelease())
            fuzz::require(release->isValid(feed, websiteHost), "a restored release is valid");
        else
            fuzz::require(!store.lastCheckedAt(), "no check date without a release");
        if (!feed.comparesSystemVersion)
            fuzz::require(!store.incompatibleUpdate(), "never incompatible without a system-version compare");
        (void)store.statusText();
        (void)store.shouldShowNotice();
        fuzz::require(defaults->bytes(AppUpdateStore::snapshotKey) == stored, "construction writes nothing");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray stored = fuzz::bytes(data, size);
    checkRoundTrip(stored);
    checkRestore(stored);
    return 0;
}
