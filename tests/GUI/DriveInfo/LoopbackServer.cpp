/*
 * Collects each connection's bytes until the request head is complete, then counts the request and
 * either answers it or parks its socket until release(). The answer is one prebuilt byte string, a
 * 404 until answer() replaces it.
 */
#include "tests/GUI/DriveInfo/LoopbackServer.h"

#include <QTcpSocket>

namespace driveinfotest {

LoopbackServer::LoopbackServer() {
    // Port 0 lets the system pick a free port, which url() reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { Request(socket); });
        }
    });
    answer(404, "not found", "text/plain");
}

QUrl LoopbackServer::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/pub/support/supporteddrivedb/Vuro32.bdb")
                    .arg(server_.serverPort()));
}

void LoopbackServer::answer(int status, QByteArray body, QByteArray type) {
    response_ = "HTTP/1.1 " + QByteArray::number(status) + " Answer\r\nContent-Type: " + type +
                "\r\nContent-Length: " + QByteArray::number(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body;
}

void LoopbackServer::Request(QTcpSocket* socket) {
    // The whole head has come when an empty line ends it.
    const QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    socket->setProperty("head", head);
    // A head may come over several readyRead signals; the mark keeps later bytes from counting as
    // another request.
    if (!head.contains("\r\n\r\n") || socket->property("counted").toBool())
        return;
    socket->setProperty("counted", true);
    ++requests_;
    if (held_)
        waiting_.push_back(socket);
    else
        Respond(socket);
}

void LoopbackServer::Respond(QTcpSocket* socket) {
    // Looked up only when sending, so a held request gets whatever answer or hang-up is set by
    // release().
    if (hangUp_) {
        socket->abort();
        return;
    }
    socket->write(response_);
    socket->disconnectFromHost();
}

void LoopbackServer::release() {
    held_ = false;
    for (QTcpSocket* socket : waiting_)
        Respond(socket);
    waiting_.clear();
}

}  // namespace driveinfotest
