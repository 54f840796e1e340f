#include "async/Sleep.h"

#include "async/Failure.h"
#include "async/Suspend.h"

#include <QTimer>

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

} // namespace async
