#pragma once
// A scripted CDDB server on 127.0.0.1 (a port of its own) for the client's tests. It serves
// connections one after another on its own thread: the banner, then one reply per command,
// chosen by the command's first words. Each reply sets how it is written.

#include <QByteArray>
#include <QStringList>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "Base/UniqueFd.h"

namespace testsupport {

struct CddbReply {
    QList<QByteArray> lines;
    QByteArray lineEnd = "\r\n";
    bool byteByByte = false;
    int delayMs = 0;          // before the reply
    bool closeAfter = false;  // the server hangs up after writing
    bool silent = false;      // nothing is written
};

class FakeCddbServer {
  public:
    FakeCddbServer();
    ~FakeCddbServer();
    FakeCddbServer(const FakeCddbServer&) = delete;
    FakeCddbServer& operator=(const FakeCddbServer&) = delete;

    int port() const { return port_; }
    // The reply to commands starting with `prefix` ("banner" for the greeting, "cddb hello",
    // "cddb query", "cddb read"). Set them before the client connects.
    void Reply(const std::string& prefix, CddbReply reply);
    // The commands received, without their line ends, and the connections accepted.
    QStringList Commands() const;
    QByteArray RawCommands() const;
    int Connections() const { return connections_; }

  private:
    // A reply as bytes: the server thread shares no Qt data with the test's thread.
    struct Script {
        std::string bytes;
        bool byteByByte = false;
        int delayMs = 0;
        bool closeAfter = false;
        bool silent = false;
    };
    void Serve();
    void Converse(int fd);
    void Send(int fd, const Script& reply);
    Script ReplyTo(const std::string& command) const;

    platform::UniqueFd listener_;
    platform::UniqueFd stop_;
    int port_ = 0;
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::map<std::string, Script> replies_;
    std::string received_;
    std::thread thread_;
};

}  // namespace testsupport
