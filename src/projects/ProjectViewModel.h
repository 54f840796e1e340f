#pragma once

#include "async/SharedOperation.h"
#include "projects/Project.h"
#include "projects/ProjectCaching.h"
#include "projects/ProjectFetching.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// Owns the project list every view shows and decides when it is read from the cache and when it is
// fetched: one cache read per run, no request while the list is less than 24 hours old, at least
// 60 seconds between requests, and the server's rate-limit date honoured for at most 24 hours. Main
// thread only.
class ProjectViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<Project> projects READ projects NOTIFY projectsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(std::optional<QDateTime> lastUpdated READ lastUpdated NOTIFY lastUpdatedChanged)
    Q_PROPERTY(std::optional<QString> cacheWarning READ cacheWarning NOTIFY cacheWarningChanged)

public:
    using Clock = std::function<QDateTime()>;

    static constexpr qint64 freshnessSeconds = 86400;
    static constexpr qint64 requestSpacingSeconds = 60;

    // Does no work: nothing is read or fetched before the first loadCache or refreshProjects.
    ProjectViewModel(std::shared_ptr<ProjectFetching> backendService, std::shared_ptr<ProjectCaching> cache,
                     Clock now = &QDateTime::currentDateTimeUtc, QObject *parent = nullptr);
    ~ProjectViewModel() override;

    // The list to show, in API order.
    QList<Project> projects() const { return m_projects; }
    // True while a refresh pass runs (cache read, freshness check and any fetch).
    bool isLoading() const { return m_isLoading; }
    // The message of the last failed fetch; cleared when the next fetch starts.
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // When the shown list was fetched from the API.
    std::optional<QDateTime> lastUpdated() const { return m_lastUpdated; }
    // A problem with the saved copy (read or save failure); cleared by the next successful save.
    std::optional<QString> cacheWarning() const { return m_cacheWarning; }

    // Read-only views of the policy's private state, for diagnostics and tests.
    std::optional<QDateTime> nextRequestDate() const { return m_nextRequestDate; }
    bool didLoadCache() const { return m_didLoadCache; }
    int refreshWaiterCount() const { return m_pass.waiterCount(); }

    // Applies the refresh policy; never fails. A caller that arrives while a pass runs waits for it
    // to end and then applies the policy itself. Returns when this caller's pass is over, or at once
    // when `token` is stopped.
    QCoro::Task<void> refreshProjects(std::stop_token token);

    // The first cache read on its own, ahead of the first refresh, so that a start can show the saved
    // list as soon as it is read instead of when the window first becomes active. Does nothing once the
    // cache has been read or while a refresh pass runs (that pass reads it); a refresh that arrives
    // meanwhile waits for it. A stopped read leaves the cache unread, to be read by the next pass.
    QCoro::Task<void> loadCache(std::stop_token token);

    static QString cacheReadWarning();
    static QString cacheSaveWarning();

signals:
    void projectsChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void lastUpdatedChanged();
    void cacheWarningChanged();
    // The cache has been read (and whatever it held applied), once per model.
    void didLoadCacheChanged();

private:
    class PassScope;

    // Step one of a pass: reads the cache once per model and applies what it held. False when the pass
    // must end here (stopped, or the model went away).
    QCoro::Task<bool> readCacheOnce(std::stop_token token);
    void setProjects(const QList<Project> &projects);
    void setIsLoading(bool loading);
    void setErrorMessage(const std::optional<QString> &message);
    void setLastUpdated(const std::optional<QDateTime> &date);
    void setCacheWarning(const std::optional<QString> &warning);

    std::shared_ptr<ProjectFetching> m_backendService;
    std::shared_ptr<ProjectCaching> m_cache;
    Clock m_now;

    QList<Project> m_projects;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QDateTime> m_lastUpdated;
    std::optional<QString> m_cacheWarning;

    bool m_didLoadCache = false;
    std::optional<QDateTime> m_nextRequestDate;
    // The running pass; callers that arrive meanwhile wait for it to end.
    async::SharedOperation<void> m_pass;
};
