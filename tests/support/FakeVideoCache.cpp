/*
 * Scripted VideoCaching. Each method records its arguments first, even when the token is already
 * stopped, then rethrows its scripted error or returns its scripted value. prepare can also wait
 * on m_release while holdPrepare is set.
 */
#include "FakeVideoCache.h"

#include "async/Failure.h"

QCoro::Task<QUrl> FakeVideoCache::prepare(QUrl source, bool force, std::stop_token token)
{
    prepareCalls.append({source, force});
    if (token.stop_requested())
        throw CancellationError();
    if (holdPrepare) {
        // Copied, so replacing m_release in releasePrepare does not lose the signal this call
        // waits on.
        const async::OneShotSignal release = m_release;
        co_await release.wait(token);
        if (token.stop_requested())
            throw CancellationError();
    }
    if (prepareError)
        std::rethrow_exception(prepareError);
    // A copy: QCoro's co_return moves from a non-const lvalue, which would empty the scripted answer.
    co_return QUrl(prepareResult);
}

QCoro::Task<std::optional<QUrl>> FakeVideoCache::cachedFile(QUrl source, std::stop_token token)
{
    cachedFileCalls.append(source);
    if (token.stop_requested())
        throw CancellationError();
    if (cachedFileError)
        std::rethrow_exception(cachedFileError);
    co_return std::optional<QUrl>(cachedFileResult);
}

QCoro::Task<std::unique_ptr<TemporaryRecording>> FakeVideoCache::prepareTemporary(QUrl source,
                                                                                  std::stop_token token)
{
    temporaryCalls.append(source);
    if (token.stop_requested())
        throw CancellationError();
    if (temporaryError)
        std::rethrow_exception(temporaryError);
    // The removal callback captures this and appends to removedTemporaries. The fake must
    // therefore outlive every recording it hands out.
    co_return std::make_unique<TemporaryRecording>(
        temporaryPath, [this](const QString &path) { removedTemporaries << path; });
}

void FakeVideoCache::releasePrepare()
{
    // Copy, reset, then fire. Only the calls waiting now are released, and calls held later wait
    // for the next release.
    async::OneShotSignal released = m_release;
    m_release = async::OneShotSignal();
    released.fire();
}
