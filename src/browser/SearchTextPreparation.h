#pragma once

#include "browser/LocalizedSearch.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The searchable texts of one list of projects, prepared for LocalizedSearch::prefilter on a worker
// thread. The texts are ready one by one, in order: the owner's thread reads a prepared text as soon as
// it is ready and never waits for the others, so a search that comes early looks at the rest itself.
// A prepared text never changes once it is ready; a batch that is cancelled stops where it is.
class PreparedSearchTexts {
public:
    // Name, summary and technologies of one project, joined into its searchable text on the worker.
    struct Source {
        QString name;
        QString summary;
        QString techStack;
    };

    explicit PreparedSearchTexts(std::vector<Source> sources);

    size_t size() const { return m_size; }
    // The prepared text at `index`, or null while it is not ready.
    const LocalizedSearch::PreparedText *at(size_t index) const
    {
        return index < m_ready.load(std::memory_order_acquire) ? &m_prepared[index] : nullptr;
    }
    bool isComplete() const { return m_ready.load(std::memory_order_acquire) == m_size; }
    // The worker stops after the text it is preparing; the texts already ready stay readable.
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

private:
    friend class SearchTextPreparation;

    const size_t m_size;
    // Read by the worker only; each source is released once its text is prepared.
    std::vector<Source> m_sources;
    // Written by the worker only, each element before m_ready passes it.
    std::unique_ptr<LocalizedSearch::PreparedText[]> m_prepared;
    std::atomic<size_t> m_ready{0};
    std::atomic<bool> m_cancelled{false};
};

// Prepares batches of searchable texts on a thread of its own, one batch at a time, with a
// LocalizedSearch (and so an ICU collator) that is made and used on that thread only. Starting a batch
// cancels the one before: only the newest list is worth preparing. The thread is started with the
// first batch and waits without using the processor when there is nothing to prepare. While held, no
// thread is started: the newest batch waits until release (the thread and its collator take about a
// megabyte, which need not be there before the first list is on screen).
class SearchTextPreparation : public QObject {
    Q_OBJECT

public:
    explicit SearchTextPreparation(const QLocale &locale = QLocale(), QObject *parent = nullptr);
    ~SearchTextPreparation() override;

    // Cancels the batch being prepared and prepares these texts.
    std::shared_ptr<const PreparedSearchTexts> start(std::vector<PreparedSearchTexts::Source> sources);

    // Holds the batches started from now on until release(); release hands the newest to the worker.
    void hold() { m_held = true; }
    void release();

    // Runs `task` on the preparation thread, before the batches started after this call (a test holds
    // the thread with it to look at a list whose texts are not prepared yet).
    void runOnPreparationThread(std::function<void()> task);

    // The text that a search looks in: name, summary and technologies joined by single blanks.
    static QString searchableText(const QString &name, const QString &summary, const QString &techStack);

signals:
    // The batch last started is complete (delivered on the thread that owns this object).
    void completed();

private:
    class Worker;
    void ensureThread();
    void dispatch(const std::shared_ptr<PreparedSearchTexts> &batch);

    QLocale m_locale;
    QThread m_thread;
    Worker *m_worker = nullptr; // lives on m_thread
    std::shared_ptr<PreparedSearchTexts> m_current;
    bool m_held = false;
    bool m_pending = false; // m_current was started while held
};
