#include "browser/SearchTextPreparation.h"

#include <QMetaObject>

PreparedSearchTexts::PreparedSearchTexts(std::vector<Source> sources)
    : m_size(sources.size()), m_sources(std::move(sources)),
      m_prepared(std::make_unique<LocalizedSearch::PreparedText[]>(m_size))
{
}

// Lives on the preparation thread; its LocalizedSearch is made there on the first batch and destroyed
// there when the thread ends.
class SearchTextPreparation::Worker : public QObject {
public:
    explicit Worker(const QLocale &locale) : m_locale(locale) {}

    // Prepares the batch unless it is cancelled first; true when every text is ready.
    bool prepare(PreparedSearchTexts &batch)
    {
        if (!m_search)
            m_search = std::make_unique<LocalizedSearch>(m_locale);
        for (size_t i = batch.m_ready.load(std::memory_order_relaxed); i < batch.m_size; ++i) {
            if (batch.isCancelled())
                return false;
            PreparedSearchTexts::Source source = std::exchange(batch.m_sources[i], {});
            batch.m_prepared[i] = m_search->prepare(
                SearchTextPreparation::searchableText(source.name, source.summary, source.techStack));
            batch.m_ready.store(i + 1, std::memory_order_release);
        }
        return true;
    }

private:
    QLocale m_locale;
    std::unique_ptr<LocalizedSearch> m_search;
};

SearchTextPreparation::SearchTextPreparation(const QLocale &locale, QObject *parent)
    : QObject(parent), m_locale(locale)
{
    m_thread.setObjectName(QStringLiteral("search texts"));
}

SearchTextPreparation::~SearchTextPreparation()
{
    if (m_current)
        m_current->cancel();
    if (m_thread.isRunning()) {
        m_thread.quit();
        m_thread.wait();
    }
}

std::shared_ptr<const PreparedSearchTexts>
SearchTextPreparation::start(std::vector<PreparedSearchTexts::Source> sources)
{
    if (m_current)
        m_current->cancel();
    m_current = std::make_shared<PreparedSearchTexts>(std::move(sources));
    m_pending = m_held && m_current->m_size > 0;
    if (m_current->m_size > 0 && !m_held)
        dispatch(m_current);
    return m_current;
}

void SearchTextPreparation::release()
{
    m_held = false;
    if (std::exchange(m_pending, false))
        dispatch(m_current);
}

void SearchTextPreparation::dispatch(const std::shared_ptr<PreparedSearchTexts> &batch)
{
    ensureThread();
    // The batch stays alive while the worker has it; a batch cancelled before its turn is skipped.
    QMetaObject::invokeMethod(m_worker, [this, worker = m_worker, batch] {
        if (!worker->prepare(*batch))
            return;
        // Back on the owner's thread, completion counts only for the batch that is still the newest.
        QMetaObject::invokeMethod(this, [this, batch] {
            if (batch == m_current)
                emit completed();
        });
    });
}

void SearchTextPreparation::ensureThread()
{
    if (m_worker)
        return;
    m_worker = new Worker(m_locale);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

void SearchTextPreparation::runOnPreparationThread(std::function<void()> task)
{
    ensureThread();
    QMetaObject::invokeMethod(m_worker, std::move(task));
}

QString SearchTextPreparation::searchableText(const QString &name, const QString &summary,
                                              const QString &techStack)
{
    QString text;
    text.reserve(name.size() + summary.size() + techStack.size() + 2);
    text += name;
    text += QLatin1Char(' ');
    text += summary;
    text += QLatin1Char(' ');
    text += techStack;
    return text;
}
