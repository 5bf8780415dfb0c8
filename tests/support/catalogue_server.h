#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// A hand-written HTTP/1.1 server on 127.0.0.1 (a free port), living in the thread that creates it,
// for code that fetches over the network. Each request is read up to the end of its headers and
// passed to the answer, which writes the response itself, or writes nothing to keep the client
// waiting.
namespace test_http {

// Status line, Content-Length, "Connection: close", the body.
QByteArray response(int status, const QByteArray &body, const QByteArray &extra_headers = QByteArray());

class CatalogueServer {
public:
    using Answer = std::function<void(QTcpSocket *socket, const QByteArray &request_head)>;

    CatalogueServer();

    bool listening() const { return m_server.isListening(); }
    // "http://127.0.0.1:<port>" followed by `path`.
    QString url(const QString &path) const;

    void set_answer(Answer answer) { m_answer = std::move(answer); }
    // Every request gets these bytes, and the connection is closed after them.
    void serve(const QByteArray &bytes);
    // Requests get no answer at all; their connections stay open.
    void stay_silent();

    // The request heads received so far, oldest first.
    const QList<QByteArray> &requests() const { return m_requests; }

private:
    QTcpServer m_server;
    Answer m_answer;
    QList<QByteArray> m_requests;
};

} // namespace test_http
