/*
 * Answers HTTP requests on the local machine with whatever the current answer callback writes.
 * Each connection gathers bytes until the blank line that ends the request head, records that
 * head, then runs the callback once. A test picks the behaviour with serve or stay_silent and
 * points its client at url.
 */
#include "catalogue_server.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <memory>

namespace test_http {

QByteArray response(int status, const QByteArray &body, const QByteArray &extra_headers)
{
    QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Other";
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    out += "Content-Type: application/json\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n";
    // Each extra header must bring its own line end, because the next line adds only the blank one
    // that closes the head.
    out += extra_headers;
    out += "\r\n";
    out += body;
    return out;
}

CatalogueServer::CatalogueServer()
{
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // A head may arrive in several reads, so this state is shared across the signal's
            // calls and kept per connection.
            auto head = std::make_shared<QByteArray>();
            auto answered = std::make_shared<bool>(false);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head, answered] {
                head->append(socket->readAll());
                const int end = head->indexOf("\r\n\r\n");
                if (*answered || end < 0)
                    return;
                *answered = true;
                m_requests.append(head->left(end));
                if (m_answer)
                    m_answer(socket, head->left(end));
            });
        }
    });
    // Port 0 lets the system pick a free port, which url reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
}

QString CatalogueServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_server.serverPort()) + path;
}

void CatalogueServer::serve(const QByteArray &bytes)
{
    set_answer([bytes](QTcpSocket *socket, const QByteArray &) {
        socket->write(bytes);
        // Qt sends the pending bytes before it closes the socket.
        socket->disconnectFromHost();
    });
}

void CatalogueServer::stay_silent()
{
    set_answer([](QTcpSocket *, const QByteArray &) {});
}

} // namespace test_http
