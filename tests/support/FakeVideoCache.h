#pragma once

#include "async/OneShotSignal.h"
#include "video/VideoCaching.h"

#include <QList>

#include <exception>

// A scripted video cache for the player views: answers cachedFile() and prepare() with set values
// or failures, records every call, and can hold prepare() calls until releasePrepare().
class FakeVideoCache : public VideoCaching {
public:
    struct PrepareCall {
        QUrl source;
        bool force = false;
    };

    QCoro::Task<QUrl> prepare(QUrl source, bool force, std::stop_token token) override;
    QCoro::Task<std::optional<QUrl>> cachedFile(QUrl source, std::stop_token token) override;

    // Answers every held prepare() call with the values set at that moment.
    void releasePrepare();
    int heldCount() const { return m_release.waiterCount(); }

    std::optional<QUrl> cachedFileResult;
    std::exception_ptr cachedFileError;
    QUrl prepareResult;
    std::exception_ptr prepareError;
    bool holdPrepare = false;

    QList<QUrl> cachedFileCalls;
    QList<PrepareCall> prepareCalls;

private:
    async::OneShotSignal m_release;
};
