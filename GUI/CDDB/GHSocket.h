#pragma once
// A line-oriented TCP client on POSIX sockets and poll(). Used from the CDDB lookup thread
// and, after an inexact match, from a worker of the main thread; one thread at a time.
// Every wait has a time limit, and abort() (any thread) ends a wait at once. Failures are
// exceptions whose reason is a key of the application's default string table.

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

struct addrinfo;

#include "Base/UniqueFd.h"

namespace gui {

class SocketFailure : public std::runtime_error {
  public:
    explicit SocketFailure(const char* reasonKey) : std::runtime_error(reasonKey) {}
    // The key of the reason in the default string table.
    QString reasonKey() const { return QString::fromUtf8(what()); }
    // The reason in the user's language.
    QString reason() const;
};

class NoClientStream final : public SocketFailure {
  public:
    using SocketFailure::SocketFailure;
};
class NoTCPStart final : public SocketFailure {
  public:
    using SocketFailure::SocketFailure;
};
class NetworkError final : public SocketFailure {
  public:
    NetworkError() : SocketFailure(kReason) {}
    static constexpr const char* kReason = "The connection was dropped.";
};

struct SocketLimits {
    std::chrono::milliseconds connect{10'000};
    // The longest wait for one line, and for the peer to take or answer a write.
    std::chrono::milliseconds line{30'000};
};

class GHSocket {
  public:
    static constexpr int kBufferSize = 8000;

    static std::unique_ptr<GHSocket> makeSocketFromServerAndPort(const QString& host, int port,
                                                                 SocketLimits limits = {});
    // Nothing is opened yet.
    GHSocket(QString host, int port, SocketLimits limits = {});
    ~GHSocket();
    GHSocket(const GHSocket&) = delete;
    GHSocket& operator=(const GHSocket&) = delete;

    // Resolves the host and connects within the connect limit. Throws NoClientStream or
    // NoTCPStart.
    void start();
    // Sends the text's bytes (ASCII commands, UTF-8 otherwise); no line end is added.
    void writeLine(const QString& line);
    // Sends every byte, then waits (up to the line limit, not an error) for the answer to
    // begin. Throws NetworkError.
    void writeData(const QByteArray& data);
    // Whether the connection is open and has bytes to read.
    bool readyToRead();
    // The next line without its end (CR, LF, CR LF or LF CR), UTF-8 or else Latin-1. Throws
    // NetworkError when the connection ends or fails, no line comes within the line limit,
    // or a line does not fit the buffer.
    QString readLine();
    // Ends every wait, now and later, with NetworkError. Any thread.
    void abort();

  private:
    enum class LineEnd : char { None, CR, LF };
    // Polls the socket for `events` and the abort signal until `deadline`; false when the
    // time ran out.
    bool WaitFor(short events, std::chrono::steady_clock::time_point deadline);
    void Connect(const ::addrinfo& address, std::chrono::steady_clock::time_point deadline);
    bool TakeHeldLine(QString* line);
    void Fail();

    const QString host_;
    const int port_;
    const SocketLimits limits_;
    platform::UniqueFd fd_;
    platform::UniqueFd wake_;  // eventfd written by abort()
    std::atomic<bool> aborted_{false};
    bool failed_ = false;  // transactionErr
    bool ended_ = false;   // the peer closed its side
    LineEnd lastEnd_ = LineEnd::None;
    std::unique_ptr<std::array<char, kBufferSize>> readBuffer_;
    int validReadBuffer_ = 0;
};

}  // namespace gui
