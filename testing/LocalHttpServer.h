#pragma once
// An HTTP server inside the test process on 127.0.0.1: it answers every request with the reply
// set last (or never, when stalled) and keeps the request targets it received. A path given its
// own reply by route() gets that one instead.
#include <QHash>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace testing {

class LocalHttpServer : public QObject {
public:
    LocalHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
    }

    // The base address, such as "http://127.0.0.1:40123/".
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    void reply(int status, const QByteArray &body)
    {
        m_status = status;
        m_body = body;
        m_stalled = false;
    }
    void stall() { m_stalled = true; }
    // The reply to one path ("/a/b"); announcedLength above the body's size sends a cut body.
    void route(const QString &path, int status, const QByteArray &body, qint64 announcedLength = -1)
    {
        m_routes.insert(path, Reply{status, body, announcedLength < 0 ? body.size() : announcedLength});
    }
    const QStringList &targets() const { return m_targets; } // "/path?query" of each request

private:
    void answer(QTcpSocket *socket)
    {
        const QByteArray head = socket->readAll();
        const QString target = QString::fromUtf8(head.split(' ').value(1));
        m_targets << target;
        if (m_stalled)
            return;
        const Reply reply = m_routes.value(target.section(QLatin1Char('?'), 0, 0), Reply{m_status, m_body, m_body.size()});
        socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Type: text/plain; charset=utf-8\r\n"
                      "Content-Length: " + QByteArray::number(reply.length) + "\r\nConnection: close\r\n\r\n" + reply.body);
        socket->disconnectFromHost();
    }

    struct Reply {
        int status;
        QByteArray body;
        qint64 length;
    };
    QHash<QString, Reply> m_routes;

    QTcpServer m_server;
    int m_status = 200;
    QByteArray m_body;
    bool m_stalled = false;
    QStringList m_targets;
};

} // namespace testing
