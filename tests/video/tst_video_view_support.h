#pragma once

#include "video/views/ProjectVideoPlayer.h"
#include "video/views/VideoFrameView.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>

// A media player for the player views that plays nothing: it records play() and pause(), and its status
// is set by the test (a recording that fails to decode reports Status::failed).
class FakeVideoPlayer : public ProjectVideoPlayer {
public:
    explicit FakeVideoPlayer(const QUrl &source) : m_source(source) {}

    QUrl source() const override { return m_source; }
    Status status() const override { return m_status; }
    bool isPlaying() const override { return m_playing; }
    void play() override
    {
        ++playCount;
        setPlaying(true);
    }
    void pause() override
    {
        ++pauseCount;
        setPlaying(false);
    }
    qint64 position() const override { return m_position; }
    qint64 duration() const override { return 42'000; }
    void setPosition(qint64 position) override
    {
        m_position = position;
        emit positionChanged(position);
    }
    QImage currentFrame() override
    {
        ++framesFetched;
        return m_frame;
    }

    void setStatus(Status status)
    {
        m_status = status;
        emit statusChanged(status);
    }

    // A decoded frame arrives.
    void showFrame(const QImage &frame)
    {
        m_frame = frame;
        emit frameChanged();
    }
    // Whether a view shows this player's frames.
    bool hasFrameReceiver() const
    {
        return isSignalConnected(QMetaMethod::fromSignal(&ProjectVideoPlayer::frameChanged));
    }

    int playCount = 0;
    int pauseCount = 0;
    int framesFetched = 0;

private:
    void setPlaying(bool playing)
    {
        if (m_playing == playing)
            return;
        m_playing = playing;
        emit playingChanged(playing);
    }

    QUrl m_source;
    Status m_status = Status::ready;
    bool m_playing = false;
    qint64 m_position = 12'000;
    QImage m_frame;
};

// Every player a view made, in order (they stay reachable after the view lets them go, until deleted).
struct FakePlayers {
    QList<QPointer<FakeVideoPlayer>> made;
    QList<QUrl> sources;

    ProjectVideoPlayerFactory factory()
    {
        return [this](const QUrl &source) {
            auto player = std::make_unique<FakeVideoPlayer>(source);
            made << player.get();
            sources << source;
            return std::unique_ptr<ProjectVideoPlayer>(std::move(player));
        };
    }

    FakeVideoPlayer *last() const { return made.isEmpty() ? nullptr : made.last().data(); }

    int totalPlays() const
    {
        int plays = 0;
        for (const auto &player : made)
            plays += player ? player->playCount : 0;
        return plays;
    }
};

// A stand-in demo frame: a dusk gradient with a window of "code".
inline QImage sampleVideoFrame(const QSize &size = QSize(640, 360))
{
    QImage image(size, QImage::Format_ARGB32);
    {
        QPainter painter(&image);
        QLinearGradient sky(0, 0, size.width(), size.height());
        sky.setColorAt(0, QColor(0x1d, 0x2b, 0x53));
        sky.setColorAt(1, QColor(0xff, 0x77, 0x4d));
        painter.fillRect(image.rect(), sky);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF pane(size.width() * 0.14, size.height() * 0.16, size.width() * 0.72,
                          size.height() * 0.68);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(20, 22, 28, 235));
        painter.drawRoundedRect(pane, 10, 10);
        const QColor code[] = {QColor(0xff, 0x9f, 0x0a), QColor(0x8a, 0xd4, 0xff), QColor(0xc8, 0xc8, 0xc8)};
        for (int line = 0; line < 9; ++line) {
            painter.setBrush(code[line % 3]);
            const qreal indent = (line % 4) * 18.0;
            painter.drawRoundedRect(
                QRectF(pane.left() + 24 + indent, pane.top() + 28 + line * 22, 80 + (line * 37) % 160, 8), 4,
                4);
        }
    }
    return image;
}
