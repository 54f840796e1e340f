#pragma once

#include <QCoro/QCoroTask>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace async {

// Owns one coroutine bound to a key, like a view's task bound to a value: start() with a new key
// stops the running coroutine and starts a fresh one with a fresh stop source; the same key while
// running does nothing; destruction requests stop. Failures of the body are swallowed (a bound task
// reports through the state it changes). Main thread only.
class BoundTask {
public:
    using Body = std::function<QCoro::Task<void>(std::stop_token)>;

    BoundTask() = default;
    ~BoundTask();
    BoundTask(const BoundTask &) = delete;
    BoundTask &operator=(const BoundTask &) = delete;

    void start(const QVariant &key, Body body);
    void stop();
    bool isRunning() const;
    QVariant key() const { return m_key; }

private:
    struct Run {
        bool running = true;
    };
    static QCoro::Task<void> execute(Body body, std::stop_token token, std::shared_ptr<Run> run);

    std::optional<std::stop_source> m_source;
    std::shared_ptr<Run> m_run;
    QVariant m_key;
};

} // namespace async
