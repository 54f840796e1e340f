#pragma once

#include <QMetaObject>
#include <QObject>

#include <mutex>
#include <utility>

namespace async {

// The lock every cross-thread hand-over below passes through.
std::mutex &handOverLock();

// Runs `job` in `receiver`'s thread from its event loop, like a queued QMetaObject::invokeMethod,
// and makes the hand-over visible to ThreadSanitizer. Qt's event queue already orders what the
// sender wrote before the call ahead of what the job reads, but with locks of its own that a
// ThreadSanitizer build cannot see (Qt itself is not built with it), so every such hand-over would
// be reported as a race. The job's closure is made while this lock is held, and the job takes the
// same lock before it touches its closure: the ordering is then one the tool sees. The lock is
// never held while a job runs, so it costs one uncontended lock on each side.
template <typename Job> void postHandedOver(QObject *receiver, Job job)
{
    const std::lock_guard sending(handOverLock());
    QMetaObject::invokeMethod(
        receiver,
        [job = std::move(job)]() mutable {
            {
                const std::lock_guard receiving(handOverLock());
            }
            job();
        },
        Qt::QueuedConnection);
}

} // namespace async
