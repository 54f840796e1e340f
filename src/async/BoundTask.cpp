/*
 * Runs one cancellable coroutine per key. Each run gets its own stop source and a shared Run flag,
 * which the coroutine clears when its body ends, by return or by exception.
 */
#include "async/BoundTask.h"

namespace async {

BoundTask::~BoundTask()
{
    stop();
}

void BoundTask::start(const QVariant &key, Body body)
{
    if (isRunning() && m_key == key)
        return;
    stop();
    m_key = key;
    m_source.emplace();
    m_run = std::make_shared<Run>();
    execute(std::move(body), m_source->get_token(), m_run);
}

void BoundTask::stop()
{
    if (m_source)
        m_source->request_stop();
    m_source.reset();
    m_run.reset();
}

bool BoundTask::isRunning() const
{
    return m_run && m_run->running;
}

QCoro::Task<void> BoundTask::execute(Body body, std::stop_token token, std::shared_ptr<Run> run)
{
    try {
        co_await body(token);
    } catch (...) {
    }
    // The old run's flag is cleared even after stop(), without touching a newer run's flag.
    run->running = false;
}

} // namespace async
