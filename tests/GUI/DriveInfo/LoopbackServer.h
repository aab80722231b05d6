#pragma once
// An HTTP server on 127.0.0.1 for the updater's tests: one scripted answer per request,
// served from the main thread's event loop.

#include <QByteArray>
#include <QTcpServer>
#include <QUrl>

#include <vector>

class QTcpSocket;

namespace driveinfotest {

class LoopbackServer {
  public:
    LoopbackServer();

    QUrl url() const;
    // The answer to every request from now on.
    void answer(int status, QByteArray body, QByteArray type = "application/octet-stream");
    // Requests wait without an answer until release().
    void hold() { held_ = true; }
    void release();
    // Requests are met by closing the connection without a word.
    void hangUp() { hangUp_ = true; }
    int requests() const { return requests_; }

  private:
    void Request(QTcpSocket* socket);
    void Respond(QTcpSocket* socket);

    QTcpServer server_;
    QByteArray response_;
    bool held_ = false;
    bool hangUp_ = false;
    int requests_ = 0;
    std::vector<QTcpSocket*> waiting_;
};

}  // namespace driveinfotest
