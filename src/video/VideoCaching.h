#pragma once

#include "network/TransportError.h"
#include "video/TemporaryRecording.h"

#include <QCoro/QCoroTask>
#include <QUrl>

#include <memory>
#include <optional>
#include <stop_token>

// What the player views need from the video cache, so that they can be given a test double.
// Every operation is awaited from the main thread.
class VideoCaching {
public:
    virtual ~VideoCaching() = default;

    // The file URL of a validated local copy of the recording at `source`. With `force` false a fresh
    // copy is returned without any network traffic; with `force` true a new download is made, unless
    // one for the same address is already running, whose result is then shared. Fails with
    // VideoCacheError, TransportError, FileSystemError or CancellationError.
    virtual QCoro::Task<QUrl> prepare(QUrl source, bool force, std::stop_token token) = 0;

    // The file URL of a valid cached copy regardless of its age, or none. Fails with FileSystemError
    // when the copy cannot be read, CancellationError when stop is requested.
    virtual QCoro::Task<std::optional<QUrl>> cachedFile(QUrl source, std::stop_token token) = 0;

    // For when the cache cannot use its folder: the recording at `source` downloaded with every check
    // of prepare() into a private temporary file outside the cache folder, for one showing. The file
    // is removed when the returned recording goes. Nothing is shared with other calls and no older
    // copy stands in. Fails with VideoCacheError, TransportError, FileSystemError or CancellationError;
    // a failed or cancelled call leaves no file behind.
    virtual QCoro::Task<std::unique_ptr<TemporaryRecording>> prepareTemporary(QUrl source,
                                                                              std::stop_token token) = 0;
};
