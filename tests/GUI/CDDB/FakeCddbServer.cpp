/*
 * Runs a small line-based server on a thread of its own, which waits on a socket and on a stop
 * event together. The constructor opens the listener, installs the default replies and starts the
 * thread; the destructor raises the event and joins. For each connection the thread sends the
 * banner, then collects bytes up to a line feed, looks up the reply and sends it. The test's
 * thread and the server's share the replies and the received bytes under one mutex.
 */
#include "tests/GUI/CDDB/FakeCddbServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace testsupport {
namespace {

// Waits for `fd` or the stop signal; false on stop.
bool AwaitReadable(int fd, int stop) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    // poll has no time limit here, so a negative result is a failure such as an interrupting
    // signal, and the wait starts again.
    while (::poll(fds, 2, -1) < 0) {
    }
    // The stop signal wins when both are ready. A hang-up on `fd` also counts as readable, and the
    // caller's recv then sees the end.
    return fds[1].revents == 0;
}

void WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a client that has hung up would raise SIGPIPE and could
        // end the whole test process. send may also take part of the data, hence the loop.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

FakeCddbServer::FakeCddbServer()
    : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)),
      stop_(::eventfd(0, EFD_CLOEXEC)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is 0, so the system picks a free one and getsockname reads it back.
    // If a step fails, port() stays 0 and no thread is started.
    if (::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_.Get(), 8) != 0 ||
        ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    Reply("banner", {{"201 fake CDDBP server v1 ready"}});
    Reply("cddb hello", {{"200 Hello and welcome anonymous@unknown"}});
    // Started last, once the listener and the default replies are in place.
    thread_ = std::thread([this] { Serve(); });
}

FakeCddbServer::~FakeCddbServer() {
    const uint64_t one = 1;
    // Nothing reads the event back, so it stays raised and ends both the wait inside a
    // conversation and the accept loop around it.
    if (::write(stop_.Get(), &one, sizeof one) < 0)
        return;
    if (thread_.joinable())
        thread_.join();
}

void FakeCddbServer::Reply(const std::string& prefix, CddbReply reply) {
    Script script{{}, reply.byteByByte, reply.delayMs, reply.closeAfter, reply.silent};
    for (const QByteArray& line : reply.lines)
        script.bytes += (line + reply.lineEnd).toStdString();
    const std::lock_guard lock(mutex_);
    // A later reply for the same prefix replaces the earlier one, which lets a test override a
    // default.
    replies_[prefix] = std::move(script);
}

FakeCddbServer::Script FakeCddbServer::ReplyTo(const std::string& command) const {
    const std::lock_guard lock(mutex_);
    // The map is sorted, so if one prefix begins another, the shorter one is met first and wins.
    // The result is a copy, and the lock is not held while it is sent.
    for (const auto& [prefix, reply] : replies_)
        if (command.rfind(prefix, 0) == 0)
            return reply;
    return {"500 Unrecognized command.\r\n"};
}

QStringList FakeCddbServer::Commands() const {
    QStringList commands;
    // The client ends a command with LF CR, so after the split the CR stands at the head of the
    // next piece. A last command whose LF has not come yet is listed as well.
    for (QByteArray line : RawCommands().split('\n')) {
        if (line.startsWith('\r'))
            line.remove(0, 1);
        if (!line.isEmpty())
            commands << QString::fromUtf8(line);
    }
    return commands;
}

QByteArray FakeCddbServer::RawCommands() const {
    const std::lock_guard lock(mutex_);
    return QByteArray::fromStdString(received_);
}

void FakeCddbServer::Serve() {
    while (AwaitReadable(listener_.Get(), stop_.Get())) {
        // Closed at the end of each round, before the next client is accepted; until then further
        // clients wait in the listen queue.
        const platform::UniqueFd client(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.IsOpen())
            continue;
        ++connections_;
        Converse(client.Get());
    }
}

void FakeCddbServer::Converse(int fd) {
    Script reply = ReplyTo("banner");
    std::string pending;
    for (;;) {
        Send(fd, reply);
        if (reply.closeAfter)
            return;
        // The next command: up to its LF (the client's CR follows and is kept with it).
        size_t end;
        while ((end = pending.find('\n')) == std::string::npos) {
            char chunk[512];
            if (!AwaitReadable(fd, stop_.Get()))
                return;
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            pending.append(chunk, static_cast<size_t>(n));
            // `pending` belongs to this thread alone, but the test may read `received_` at the
            // same moment.
            const std::lock_guard lock(mutex_);
            received_.append(chunk, static_cast<size_t>(n));
        }
        std::string command = pending.substr(0, end);
        pending.erase(0, end + 1);
        // The CR after the previous LF may arrive in a later read than the LF itself, so it is
        // removed here as well as below, where it has already arrived.
        if (!command.empty() && command.front() == '\r')
            command.erase(0, 1);
        if (!pending.empty() && pending.front() == '\r')
            pending.erase(0, 1);
        reply = ReplyTo(command);
    }
}

void FakeCddbServer::Send(int fd, const Script& reply) {
    // The stop event does not cut this sleep short, so the destructor can take as long as the
    // delay. The delay also passes before a silent reply.
    if (reply.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
    if (reply.silent)
        return;
    if (!reply.byteByByte) {
        WriteAll(fd, reply.bytes.data(), reply.bytes.size());
        return;
    }
    for (const char c : reply.bytes) {
        WriteAll(fd, &c, 1);
        // The pause makes it likely that the client gets a line in many small reads and has to
        // join them.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace testsupport
