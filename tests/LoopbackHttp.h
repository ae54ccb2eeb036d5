#pragma once

// A small web server on 127.0.0.1 for the browser tests, and the answers it
// gives. Header-only: each test program includes it once.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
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

// The headers of the agency's CSV answer.
inline QByteArray csvHeaders()
{
    return "Content-Type: text/x-csv; charset=Shift_JIS\r\n"
           "Content-Disposition: attachment; filename=\"data.csv\"\r\n";
}

// A page that follows its own link as soon as it loads, the way the user
// would click it.
inline QByteArray pageLinkingTo(const QByteArray &target, const QByteArray &attributes = {})
{
    return httpResponse("Content-Type: text/html; charset=utf-8\r\n",
                        "<html><body><a id=\"csv\" href=\"" + target + "\" " + attributes + ">CSV</a>"
                        "<script>document.getElementById('csv').click();</script></body></html>");
}

// A page that sends its form by POST as soon as it loads, as the agency's
// download page does when the user presses its button.
inline QByteArray pagePostingTo(const QByteArray &target, const QByteArray &attributes = {})
{
    return httpResponse("Content-Type: text/html; charset=utf-8\r\n",
                        "<html><body><form id=\"f\" method=\"post\" action=\"" + target + "\" " + attributes
                            + "><input name=\"stationNumList\" value=\"s47662\"></form>"
                              "<script>document.getElementById('f').submit();</script></body></html>");
}

// Fixed answers by path, one request per connection, and it shuts itself
// down after two minutes so a stuck test cannot leave it running.
class LoopbackHttpServer : public QObject {
public:
    LoopbackHttpServer()
    {
        connect(&FServer, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
        FDeadline.setSingleShot(true);
        connect(&FDeadline, &QTimer::timeout, this, [this] {
            FServer.close();
            cutHeld();
        });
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
    // The answer to every request for path.
    void serve(const QByteArray &path, const QByteArray &response) { FResponses.insert(path, {response}); }
    // One answer per request for path, in order; the last one stays.
    void serve(const QByteArray &path, const QList<QByteArray> &responses) { FResponses.insert(path, responses); }
    // Answers path with the first `sent` bytes of response and then holds the
    // connection open, the rest unsent, until cutHeld().
    void serveHeld(const QByteArray &path, const QByteArray &response, qsizetype sent)
    {
        serve(path, response);
        FHeld.insert(path, sent);
    }
    // Drops every held connection, the way a broken line would.
    void cutHeld()
    {
        for (const QPointer<QTcpSocket> &socket : std::as_const(FHeldSockets)) {
            if (socket)
                socket->abort();
        }
        FHeldSockets.clear();
        FHeldRest.clear();
    }
    // Sends the rest of every held answer and ends its connection.
    void releaseHeld()
    {
        for (const QPointer<QTcpSocket> &socket : std::as_const(FHeldSockets)) {
            if (socket) {
                socket->write(FHeldRest.value(socket.data()));
                socket->disconnectFromHost();
            }
        }
        FHeldSockets.clear();
        FHeldRest.clear();
    }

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
    // The paths of every request whose path starts with pathPrefix, in order.
    QList<QByteArray> requestPaths(const QByteArray &pathPrefix) const
    {
        QList<QByteArray> paths;
        for (const QByteArray &head : FRequests) {
            if (requestPath(head).startsWith(pathPrefix))
                paths << requestPath(head);
        }
        return paths;
    }
    // The request lines ("POST /data.csv HTTP/1.1") of every request for
    // path, in order.
    QList<QByteArray> requestLines(const QByteArray &path) const
    {
        QList<QByteArray> lines;
        for (const QByteArray &head : FRequests) {
            if (requestPath(head) == path)
                lines << head.left(head.indexOf("\r\n"));
        }
        return lines;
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
        QByteArray response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        if (auto answers = FResponses.find(path); answers != FResponses.end())
            response = answers->size() > 1 ? answers->takeFirst() : answers->constFirst();
        if (const auto held = FHeld.constFind(path); held != FHeld.cend()) {
            socket->write(response.left(*held));
            FHeldSockets << socket;
            FHeldRest.insert(socket, response.mid(*held));
            return;
        }
        socket->write(response);
        socket->disconnectFromHost();
    }

    QTcpServer FServer;
    QTimer FDeadline;
    QHash<QByteArray, QList<QByteArray>> FResponses;
    QHash<QByteArray, qsizetype> FHeld;
    QList<QPointer<QTcpSocket>> FHeldSockets;
    QHash<QTcpSocket *, QByteArray> FHeldRest;
    QHash<QTcpSocket *, QByteArray> FPending;
    QList<QByteArray> FRequests;
};

// Whether the web engine's core library (libQt6WebEngineCore.so) is mapped
// into this process, as Linux lists the process's mappings. Elsewhere the
// list is missing and the test stops there.
inline bool engineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot list the libraries of this process: %s", qPrintable(maps.errorString()));
    return maps.readAll().contains("WebEngineCore");
}

// A file of tests/fixtures, whole.
inline QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(TAVO_SAMPLE_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}
