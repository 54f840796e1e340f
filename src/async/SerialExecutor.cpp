#include "async/SerialExecutor.h"

#include "async/HandOver.h"

#include <QMetaObject>

namespace async {

SerialExecutor::SerialExecutor(const QString &name) : m_worker(new QObject)
{
    m_thread.setObjectName(name);
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

SerialExecutor::~SerialExecutor()
{
    // Jobs already queued run before the thread stops: a queued save is never lost.
    postHandedOver(m_worker, [this] { m_thread.quit(); });
    m_thread.wait();
}

void SerialExecutor::post(std::function<void()> job)
{
    postHandedOver(m_worker, std::move(job));
}

} // namespace async
