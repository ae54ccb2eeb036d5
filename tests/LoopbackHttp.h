#pragma once

// A small web server on 127.0.0.1 for the browser tests, and the answers it
// gives. Header-only: each test program includes it once.

#include "common/Platform.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

inline QByteArray httpResponse(const QByteArray &headers, const QByteArray &body, qsizetype announced = -1)
{
    return "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: "
        + QByteArray::number(announced < 0 ? body.size() : announced)
        + "\r\nConnection: close\r\n\r\n" + body;
}

// A page that follows its own link as soon as it loads, the way the user
// would click it.
inline QByteArray pageLinkingTo(const QByteArray &target)
{
    return httpResponse("Content-Type: text/html; charset=utf-8\r\n",
                        "<html><body><a id=\"csv\" href=\"" + target + "\">CSV</a>"
                        "<script>document.getElementById('csv').click();</script></body></html>");
}

// Fixed answers by path, one request per connection, and it shuts itself
// down after two minutes so a stuck test cannot leave it running.
class LoopbackHttpServer : public QObject {
public:
    LoopbackHttpServer()
    {
        connect(&FServer, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
        FDeadline.setSingleShot(true);
        connect(&FDeadline, &QTimer::timeout, &FServer, &QTcpServer::close);
    }

    bool start()
    {
        FDeadline.start(120'000);
        return FServer.listen(QHostAddress::LocalHost);
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(path);
    }
    void serve(const QByteArray &path, const QByteArray &response) { FResponses.insert(path, response); }
    // The head (request line and headers) of the last request whose path
    // starts with pathPrefix, or nothing.
    QByteArray lastRequest(const QByteArray &pathPrefix) const
    {
        for (auto head = FRequests.crbegin(); head != FRequests.crend(); ++head) {
            if (requestPath(*head).startsWith(pathPrefix))
                return *head;
        }
        return {};
    }

    static QByteArray requestPath(const QByteArray &head)
    {
        return head.left(head.indexOf("\r\n")).split(' ').value(1);
    }
    // The value of a header of a request head, or nothing.
    static QByteArray headerValue(const QByteArray &head, const QByteArray &name)
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }

private:
    void accept()
    {
        while (QTcpSocket *socket = FServer.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void answer(QTcpSocket *socket)
    {
        QByteArray &request = FPending[socket];
        request += socket->readAll();
        if (request.size() > 64 * 1024) {
            socket->abort();
            return;
        }
        if (!request.contains("\r\n\r\n"))
            return;
        const QByteArray head = request.left(request.indexOf("\r\n\r\n"));
        const QByteArray path = requestPath(head);
        FRequests.append(head);
        FPending.remove(socket);
        socket->write(FResponses.value(
            path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        socket->disconnectFromHost();
    }

    QTcpServer FServer;
    QTimer FDeadline;
    QHash<QByteArray, QByteArray> FResponses;
    QHash<QTcpSocket *, QByteArray> FPending;
    QList<QByteArray> FRequests;
};

// Whether the web engine's core library is loaded into this process
// (libQt6WebEngineCore.so, Qt6WebEngineCore.dll, QtWebEngineCore.framework).
inline bool engineMapped()
{
    return platform::libraryLoaded(QStringLiteral("WebEngineCore"));
}

// A file of tests/fixtures, whole.
inline QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(TAVO_SAMPLE_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}
