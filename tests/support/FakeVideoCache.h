#pragma once

#include "async/OneShotSignal.h"
#include "video/VideoCaching.h"

#include <QList>
#include <QStringList>

#include <exception>
#include <memory>

// A scripted video cache for the player views: answers cachedFile(), prepare() and prepareTemporary()
// with set values or failures, records every call, and can hold prepare() calls until releasePrepare().
// The temporary recordings it hands out record their removal in removedTemporaries.
class FakeVideoCache : public VideoCaching {
public:
    struct PrepareCall {
        QUrl source;
        bool force = false;
    };

    QCoro::Task<QUrl> prepare(QUrl source, bool force, std::stop_token token) override;
    QCoro::Task<std::optional<QUrl>> cachedFile(QUrl source, std::stop_token token) override;
    QCoro::Task<std::unique_ptr<TemporaryRecording>> prepareTemporary(QUrl source,
                                                                      std::stop_token token) override;

    // Answers every held prepare() call with the values set at that moment.
    void releasePrepare();
    int heldCount() const { return m_release.waiterCount(); }

    std::optional<QUrl> cachedFileResult;
    std::exception_ptr cachedFileError;
    QUrl prepareResult;
    std::exception_ptr prepareError;
    bool holdPrepare = false;
    // The path of the next temporary recording.
    QString temporaryPath;
    std::exception_ptr temporaryError;

    QList<QUrl> cachedFileCalls;
    QList<PrepareCall> prepareCalls;
    QList<QUrl> temporaryCalls;
    QStringList removedTemporaries;

private:
    async::OneShotSignal m_release;
};
