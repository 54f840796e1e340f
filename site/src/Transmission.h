#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

// Writes one complete answer on a socket and then closes the connection. The body is produced from
// a pattern repeated up to bodyBytes, in pieces, so that huge generated bodies need no memory and a
// client that goes away stops the work: the transmission is a child of its socket and dies with it.
// A client that stops reading is cut off at the plan's deadline.
class Transmission : public QObject {
    Q_OBJECT

public:
    struct Plan {
        QByteArray head;      // status line and header fields, including the blank line
        QByteArray pattern;   // body content, repeated when bodyBytes exceeds its size
        qint64 bodyBytes = 0; // how many body bytes to send before closing
        bool chunked = false; // frame the body as chunks and end with the last-chunk
        int dripMs = 0;       // above 0: one body byte every dripMs milliseconds
        int deadlineMs = 0;   // above 0: the connection is cut when the answer is not all sent by then
    };

    static void start(QTcpSocket *socket, Plan plan);

private:
    Transmission(QTcpSocket *socket, Plan plan);
    void pump();
    QByteArray nextPiece(qint64 maximum);

    void drip();

    QPointer<QTcpSocket> m_socket;
    Plan m_plan;
    qint64 m_sent = 0;
    bool m_finished = false;
};
