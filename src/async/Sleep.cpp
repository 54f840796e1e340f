#include "async/Sleep.h"

#include "async/Failure.h"
#include "async/Suspend.h"

#include <QSocketNotifier>
#include <QTimer>

#if defined(Q_OS_LINUX)
#include <sys/timerfd.h>
#include <unistd.h>
#elif defined(Q_OS_MACOS)
#include <dispatch/dispatch.h>
#endif

#include <algorithm>
#include <climits>

namespace async {

QCoro::Task<void> sleepFor(std::chrono::milliseconds duration, std::stop_token token)
{
    // QTimer takes an int of milliseconds; longer waits are taken in steps.
    auto remaining = std::max(duration, std::chrono::milliseconds(0));
    do {
        throwIfStopped(token);
        const auto step = std::min<std::chrono::milliseconds>(remaining, std::chrono::milliseconds(INT_MAX));
        Suspend suspend(token, [step](Suspend::Wake wake) {
            auto timer = std::make_shared<QTimer>();
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer.get(), &QTimer::timeout, wake);
            timer->start(step);
            return std::shared_ptr<void>(timer);
        });
        co_await suspend;
        remaining -= step;
    } while (remaining.count() > 0);
    throwIfStopped(token);
}

#if defined(Q_OS_LINUX)

namespace {

// A one-shot timer on CLOCK_BOOTTIME, which counts the time the system spent suspended: the kernel
// fires it at the deadline, or at once on resuming when the deadline passed during the suspension.
class BootClockTimer {
public:
    explicit BootClockTimer(std::chrono::milliseconds duration)
        : m_fd(timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK))
    {
        if (m_fd < 0)
            return;
        // A zero value would disarm the timer: a wait of nothing waits one nanosecond.
        const auto nanoseconds =
            std::max<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count(), 1);
        itimerspec value{};
        value.it_value.tv_sec = time_t(nanoseconds / 1'000'000'000);
        value.it_value.tv_nsec = long(nanoseconds % 1'000'000'000);
        if (timerfd_settime(m_fd, 0, &value, nullptr) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~BootClockTimer()
    {
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    BootClockTimer(const BootClockTimer &) = delete;
    BootClockTimer &operator=(const BootClockTimer &) = delete;

    bool isArmed() const { return m_fd >= 0; }

    void onExpiry(std::function<void()> wake)
    {
        m_notifier = std::make_unique<QSocketNotifier>(qintptr(m_fd), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this, wake = std::move(wake)] {
                             m_notifier->setEnabled(false);
                             wake();
                         });
    }

private:
    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace

QCoro::Task<void> sleepCountingSuspendFor(std::chrono::milliseconds duration, std::stop_token token)
{
    throwIfStopped(token);
    auto timer = std::make_shared<BootClockTimer>(std::max(duration, std::chrono::milliseconds(0)));
    if (!timer->isArmed()) {
        co_await sleepFor(duration, token);
        co_return;
    }
    Suspend suspend(token, [timer](Suspend::Wake wake) {
        timer->onExpiry(std::move(wake));
        return std::shared_ptr<void>(timer);
    });
    co_await suspend;
    throwIfStopped(token);
}

#elif defined(Q_OS_MACOS)

QCoro::Task<void> sleepCountingSuspendFor(std::chrono::milliseconds duration, std::stop_token token)
{
    throwIfStopped(token);
    // libdispatch reads a base time with the top bit set as a time on the continuous clock
    // (mach_continuous_time, which keeps counting while the Mac sleeps); its headers call that base
    // DISPATCH_MONOTONICTIME_NOW, which not every SDK makes public.
    constexpr dispatch_time_t continuousNow = dispatch_time_t(1ull << 63);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::max(duration, std::chrono::milliseconds(0)));
    Suspend suspend(token, [nanoseconds](Suspend::Wake wake) {
        // The wake function may outlive the wait (it is then a no-op); the block frees it when it runs.
        auto *context = new Suspend::Wake(std::move(wake));
        dispatch_after_f(dispatch_time(continuousNow, int64_t(nanoseconds.count())),
                         dispatch_get_global_queue(QOS_CLASS_UTILITY, 0), context, [](void *pointer) {
                             auto *waking = static_cast<Suspend::Wake *>(pointer);
                             (*waking)();
                             delete waking;
                         });
        return std::shared_ptr<void>();
    });
    co_await suspend;
    throwIfStopped(token);
}

#else

QCoro::Task<void> sleepCountingSuspendFor(std::chrono::milliseconds duration, std::stop_token token)
{
    co_await sleepFor(duration, token);
}

#endif

} // namespace async
