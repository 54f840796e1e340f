#include "Transmission.h"

#include <QTimer>

#include <algorithm>

#include <sys/socket.h>

namespace {
constexpr qint64 pieceBytes = 64 * 1024;
constexpr qint64 bufferedBytes = 256 * 1024;

// Closes at once, unsent bytes dropped. A plain close would leave the kernel trying to deliver them
// (and only then the end of the stream) to a client that does not read, for many minutes; a zero
// linger time resets the connection instead.
void cutOff(QTcpSocket &socket)
{
    if (socket.state() == QAbstractSocket::UnconnectedState)
        return;
    const linger reset{1, 0};
    ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    socket.abort();
}
} // namespace

void Transmission::start(QTcpSocket *socket, Plan plan)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    auto *transmission = new Transmission(socket, std::move(plan));
    if (transmission->m_plan.deadlineMs > 0) {
        // Until the last byte has left (the socket closes itself then), the answer is in time.
        QTimer::singleShot(transmission->m_plan.deadlineMs, transmission, [transmission] {
            if (transmission->m_socket)
                cutOff(*transmission->m_socket);
        });
    }
    socket->write(transmission->m_plan.head);
    if (transmission->m_plan.dripMs > 0) {
        auto *timer = new QTimer(transmission);
        connect(timer, &QTimer::timeout, transmission, &Transmission::drip);
        timer->start(transmission->m_plan.dripMs);
        return;
    }
    connect(socket, &QTcpSocket::bytesWritten, transmission, &Transmission::pump);
    transmission->pump();
}

void Transmission::drip()
{
    if (m_finished || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (m_sent < m_plan.bodyBytes)
        m_socket->write(m_plan.chunked ? "1\r\n" + nextPiece(1) + "\r\n" : nextPiece(1));
    if (m_sent >= m_plan.bodyBytes) {
        m_finished = true;
        if (m_plan.chunked)
            m_socket->write("0\r\n\r\n");
        m_socket->disconnectFromHost();
    }
}

Transmission::Transmission(QTcpSocket *socket, Plan plan)
    : QObject(socket), m_socket(socket), m_plan(std::move(plan))
{
    if (m_plan.pattern.isEmpty())
        m_plan.pattern = QByteArray(1, ' ');
}

QByteArray Transmission::nextPiece(qint64 maximum)
{
    QByteArray piece;
    const qint64 wanted = std::min(maximum, m_plan.bodyBytes - m_sent);
    piece.reserve(wanted);
    qint64 offset = m_sent % m_plan.pattern.size();
    while (piece.size() < wanted) {
        const qint64 take = std::min<qint64>(wanted - piece.size(), m_plan.pattern.size() - offset);
        piece.append(m_plan.pattern.constData() + offset, take);
        offset = 0;
    }
    m_sent += piece.size();
    return piece;
}

void Transmission::pump()
{
    // The socket pointer dies when the client disconnects; check it before every write.
    if (m_finished || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;

    while (m_sent < m_plan.bodyBytes && m_socket->bytesToWrite() < bufferedBytes) {
        const QByteArray piece = nextPiece(pieceBytes);
        if (m_plan.chunked) {
            m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n");
            m_socket->write(piece);
            m_socket->write("\r\n");
        } else {
            m_socket->write(piece);
        }
    }

    if (m_sent >= m_plan.bodyBytes) {
        m_finished = true;
        if (m_plan.chunked)
            m_socket->write("0\r\n\r\n");
        // Closes once everything buffered has been written.
        m_socket->disconnectFromHost();
    }
}
