#include "projects/ProjectViewModel.h"

#include "async/Failure.h"

#include <QCoreApplication>
#include <QPointer>

// A pass while it lasts: the model shows that it is loading. Every way out of the pass (the early
// returns included) ends it and wakes the parked callers before the loading state is cleared, so a
// caller reacting to that change never parks on it.
class ProjectViewModel::PassScope {
public:
    explicit PassScope(ProjectViewModel *model) : m_model(model), m_lead(model->m_pass.lead())
    {
        model->setIsLoading(true);
    }
    ~PassScope()
    {
        m_lead.succeed();
        if (m_model)
            m_model->setIsLoading(false);
    }
    PassScope(const PassScope &) = delete;
    PassScope &operator=(const PassScope &) = delete;

private:
    QPointer<ProjectViewModel> m_model;
    async::SharedOperation<void>::Lead m_lead;
};

ProjectViewModel::ProjectViewModel(std::shared_ptr<ProjectFetching> backendService,
                                   std::shared_ptr<ProjectCaching> cache, Clock now, QObject *parent)
    : QObject(parent), m_backendService(std::move(backendService)), m_cache(std::move(cache)),
      m_now(std::move(now))
{
}

// Parked callers wake (m_pass ends their wait), find the model gone and return.
ProjectViewModel::~ProjectViewModel() = default;

QString ProjectViewModel::cacheReadWarning()
{
    return QCoreApplication::translate("ProjectViewModel",
                                       "Saved projects couldn’t be read. Reloading from the server.");
}

QString ProjectViewModel::cacheSaveWarning()
{
    return QCoreApplication::translate("ProjectViewModel",
                                       "Projects are up to date, but couldn’t be saved for your next visit.");
}

QCoro::Task<void> ProjectViewModel::refreshProjects(std::stop_token token)
{
    if (token.stop_requested())
        co_return;
    QPointer<ProjectViewModel> self(this);

    // Coalescing: wait while another pass runs, then apply the whole policy ourselves, whatever that
    // pass found.
    while (m_pass.isRunning()) {
        try {
            co_await m_pass.join(token);
        } catch (...) {
            co_return; // stopped while waiting
        }
        if (!self)
            co_return;
    }

    const PassScope pass(this);
    // Kept alive by this pass even if the model goes away while it waits.
    const std::shared_ptr<ProjectFetching> backendService = m_backendService;
    const std::shared_ptr<ProjectCaching> cache = m_cache;
    const Clock now = m_now;

    if (!(co_await readCacheOnce(token)))
        co_return; // stopped, or the model went away

    const QDateTime start = now();
    if (m_lastUpdated) {
        const qint64 age = m_lastUpdated->msecsTo(start);
        if (age >= 0 && age < freshnessSeconds * 1000)
            co_return;
    }
    if (m_nextRequestDate && start < *m_nextRequestDate)
        co_return;

    const std::optional<QDateTime> previousNextRequestDate = m_nextRequestDate;
    m_nextRequestDate = start.addSecs(requestSpacingSeconds);
    setErrorMessage(std::nullopt);

    QList<Project> projects;
    std::exception_ptr failure;
    try {
        projects = co_await backendService->loadProjects(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    if (isCancellation(failure, token)) {
        // An aborted attempt does not count against the spacing.
        m_nextRequestDate = previousNextRequestDate;
        co_return;
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ProjectServiceError &error) {
            std::optional<QDateTime> retryAfter = error.retryAfter();
            // A server's wait is honoured for at most the freshness window: a retry date years ahead
            // would otherwise stop every refresh, the user's own included, until the next launch.
            const QDateTime latest = start.addSecs(freshnessSeconds);
            if (retryAfter && *retryAfter > latest)
                retryAfter = latest;
            if (error.kind() == ProjectServiceError::Kind::rateLimited && retryAfter &&
                (!m_nextRequestDate || *retryAfter > *m_nextRequestDate))
                m_nextRequestDate = retryAfter;
        } catch (...) {
        }
        setErrorMessage(failureMessage(failure));
        co_return;
    }

    const QDateTime fetchedAt = now();
    setProjects(projects);
    setLastUpdated(fetchedAt);
    CachedProjects envelope;
    envelope.schemaVersion = CachedProjects::currentSchemaVersion;
    envelope.projects = projects;
    envelope.fetchedAt = fetchedAt;
    bool saved = false;
    try {
        co_await cache->save(std::move(envelope), token);
        saved = true;
    } catch (...) {
    }
    if (!self)
        co_return;
    setCacheWarning(saved ? std::nullopt : std::optional<QString>(cacheSaveWarning()));
}

QCoro::Task<void> ProjectViewModel::loadCache(std::stop_token token)
{
    if (token.stop_requested() || m_didLoadCache || m_pass.isRunning())
        co_return;
    const PassScope pass(this);
    co_await readCacheOnce(token);
}

QCoro::Task<bool> ProjectViewModel::readCacheOnce(std::stop_token token)
{
    if (m_didLoadCache)
        co_return true;
    QPointer<ProjectViewModel> self(this);
    // Kept alive by this read even if the model goes away while it waits.
    const std::shared_ptr<ProjectCaching> cache = m_cache;
    std::optional<CachedProjects> cached;
    std::exception_ptr failure;
    try {
        cached = co_await cache->load(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (isCancellation(failure, token))
        co_return false; // the next pass reads the cache again
    m_didLoadCache = true;
    if (failure) {
        setCacheWarning(cacheReadWarning());
    } else if (cached) {
        setProjects(cached->projects);
        setLastUpdated(cached->fetchedAt);
    }
    emit didLoadCacheChanged();
    co_return bool(self);
}

void ProjectViewModel::setProjects(const QList<Project> &projects)
{
    if (m_projects == projects)
        return;
    m_projects = projects;
    emit projectsChanged();
}

void ProjectViewModel::setIsLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void ProjectViewModel::setErrorMessage(const std::optional<QString> &message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void ProjectViewModel::setLastUpdated(const std::optional<QDateTime> &date)
{
    if (m_lastUpdated == date)
        return;
    m_lastUpdated = date;
    emit lastUpdatedChanged();
}

void ProjectViewModel::setCacheWarning(const std::optional<QString> &warning)
{
    if (m_cacheWarning == warning)
        return;
    m_cacheWarning = warning;
    emit cacheWarningChanged();
}
