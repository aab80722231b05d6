/*
 * Connects to a server over TCP and exchanges lines with it on a non-blocking socket. Connecting,
 * sending and receiving pause in WaitFor, which watches the socket together with an eventfd, so
 * abort can wake a waiting thread. start must succeed before anything is written or read. Received
 * bytes gather in one fixed buffer, from which TakeHeldLine cuts lines for readLine; the failed,
 * ended and aborted flags decide whether more input may be awaited.
 */
#include "GUI/CDDB/GHSocket.h"

#include <QStringDecoder>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/Kit/Core/Resources/Bundle.h"

namespace gui {
namespace {

using Clock = std::chrono::steady_clock;

// These texts are also string table keys, so rewording one here must be matched in the table.
constexpr const char* kNoReadStream = "Couldn't start read the stream.";
constexpr const char* kNoTcpStart = "Couldn't start the TCP connection.";

// A passed deadline gives 0, because poll takes a negative timeout as endless. Long waits are cut
// into slices that WaitFor repeats: a 90-second limit polls for 60 seconds, then for the rest.
int MillisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

QString DecodeLine(const char* bytes, int length) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Storing the result as a QString runs the conversion, which must happen before hasError is
    // asked. Stateless makes a sequence cut off at the line's end count as an error too.
    QString text = utf8.decode(QByteArrayView(bytes, length));
    if (utf8.hasError())
        return QString::fromLatin1(bytes, length);
    return text;
}

struct AddrInfoDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

}  // namespace

QString SocketFailure::reason() const {
    return platform::kit::Bundle::main().localizedString(reasonKey(), {});
}

std::unique_ptr<GHSocket> GHSocket::makeSocketFromServerAndPort(const QString& host, int port,
                                                                SocketLimits limits) {
    return std::make_unique<GHSocket>(host, port, limits);
}

// The eventfd is made here so that abort can act even before start; whether it opened is checked
// in start.
GHSocket::GHSocket(QString host, int port, SocketLimits limits)
    : host_(std::move(host)),
      port_(port),
      limits_(limits),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      readBuffer_(std::make_unique<std::array<char, kBufferSize>>()) {}

GHSocket::~GHSocket() = default;

void GHSocket::start() {
    if (!wake_.IsOpen())
        throw NoClientStream(kNoReadStream);
    const Clock::time_point deadline = Clock::now() + limits_.connect;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray host = host_.toUtf8();
    const QByteArray service = QByteArray::number(port_);
    if (host.isEmpty() || port_ <= 0 || port_ > 65535 ||
        ::getaddrinfo(host.constData(), service.constData(), &hints, &found) != 0 ||
        found == nullptr) {
        failed_ = true;
        throw NoTCPStart(kNoTcpStart);
    }
    const std::unique_ptr<addrinfo, AddrInfoDeleter> addresses(found);
    for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
        try {
            Connect(*a, deadline);
            return;
        } catch (const NoTCPStart&) {
            // The addresses share one deadline, so the next is tried only while time remains.
            // NoClientStream is not caught here and ends the attempts at once.
            if (aborted_ || a->ai_next == nullptr || Clock::now() >= deadline)
                throw;
        }
    }
}

void GHSocket::Connect(const addrinfo& address, Clock::time_point deadline) {
    fd_ = platform::UniqueFd(
        ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                 address.ai_protocol));
    if (!fd_.IsOpen()) {
        failed_ = true;
        throw NoClientStream(kNoReadStream);
    }
    // Clears the mark that a failed attempt at the previous address left behind.
    failed_ = false;
    if (::connect(fd_.Get(), address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS) {
        Fail();
        throw NoTCPStart(kNoTcpStart);
    }
    int error = 0;
    socklen_t length = sizeof error;
    // Writability only says that the connection attempt is over; SO_ERROR tells whether it
    // succeeded.
    if (!WaitFor(POLLOUT, deadline) ||
        ::getsockopt(fd_.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        Fail();
        throw NoTCPStart(kNoTcpStart);
    }
}

void GHSocket::Fail() {
    failed_ = true;
    fd_.Reset();
}

bool GHSocket::WaitFor(short events, Clock::time_point deadline) {
    for (;;) {
        if (aborted_)
            return false;
        pollfd fds[2] = {{fd_.Get(), events, 0}, {wake_.Get(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, MillisecondsUntil(deadline));
        if (ready < 0 && errno != EINTR)
            return false;
        // The eventfd is never read, so after an abort it stays readable and later waits end at
        // once too. It is tested before the socket, so an abort wins over data that is ready.
        if (fds[1].revents != 0 || aborted_)
            return false;
        if (ready > 0 && fds[0].revents != 0)
            return true;  // also on an error or hang-up: the next call tells which
        // Reached after an interrupted poll or a finished slice; the loop goes on until the real
        // deadline.
        if (Clock::now() >= deadline)
            return false;
    }
}

void GHSocket::writeLine(const QString& line) {
    writeData(line.toUtf8());
}

void GHSocket::writeData(const QByteArray& data) {
    if (failed_ || aborted_ || !fd_.IsOpen())
        throw NetworkError();
    // One deadline covers the whole block, however many partial sends it takes.
    const Clock::time_point deadline = Clock::now() + limits_.line;
    qsizetype sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that could end the process.
        const ssize_t n = ::send(fd_.Get(), data.constData() + sent,
                                 static_cast<size_t>(data.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(POLLOUT, deadline))
            continue;
        // Part of a command may already be sent, so the connection is closed rather than reused.
        Fail();
        throw NetworkError();
    }
    // The answer usually follows at once; a late one is readLine's business.
    if (!data.isEmpty())
        WaitFor(POLLIN, deadline);
}

bool GHSocket::readyToRead() {
    if (!fd_.IsOpen() || failed_ || ended_ || aborted_)
        return false;
    char probe = 0;
    // Peeking leaves the byte for readLine. Bytes already held in readBuffer_ do not count here.
    const ssize_t n = ::recv(fd_.Get(), &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0)
        ended_ = true;
    return n > 0;
}

bool GHSocket::TakeHeldLine(QString* line) {
    char* buffer = readBuffer_->data();
    int start = 0;
    // The second character of a CR LF or LF CR pair that arrived after its first.
    if (validReadBuffer_ > 0 && lastEnd_ != LineEnd::None) {
        // If "200 ok\r" came alone, its line was already returned; a "\n" opening the next bytes
        // belongs to that end and is skipped, or it would read as an empty line.
        const char pairs = lastEnd_ == LineEnd::CR ? '\n' : '\r';
        if (buffer[0] == pairs)
            start = 1;
        lastEnd_ = LineEnd::None;
    }
    int end = start;
    while (end < validReadBuffer_ && !IsLineEnd(buffer[end]))
        ++end;
    if (end == validReadBuffer_) {
        std::memmove(buffer, buffer + start, static_cast<size_t>(validReadBuffer_ - start));
        validReadBuffer_ -= start;
        return false;
    }
    *line = DecodeLine(buffer + start, end - start);
    int next = end + 1;
    const char ending = buffer[end];
    // Only two different characters form one end: "\r\n" closes one line, while "\n\n" closes a
    // line and then an empty one.
    if (next < validReadBuffer_ && IsLineEnd(buffer[next]) && buffer[next] != ending) {
        ++next;
        lastEnd_ = LineEnd::None;
    } else {
        lastEnd_ = ending == '\n' ? LineEnd::LF : LineEnd::CR;
    }
    std::memmove(buffer, buffer + next, static_cast<size_t>(validReadBuffer_ - next));
    validReadBuffer_ -= next;
    return true;
}

QString GHSocket::readLine() {
    const Clock::time_point deadline = Clock::now() + limits_.line;
    for (;;) {
        QString line;
        // Held lines come before the state checks, so lines received before the peer closed are
        // still delivered. An unfinished last line is not returned; it ends in NetworkError.
        if (TakeHeldLine(&line))
            return line;
        // A full buffer without a line end cannot grow, and a receive of zero bytes would look
        // like the peer closing.
        if (failed_ || ended_ || aborted_ || !fd_.IsOpen() || validReadBuffer_ == kBufferSize)
            throw NetworkError();
        if (!WaitFor(POLLIN, deadline))
            throw NetworkError();
        const ssize_t n = ::recv(fd_.Get(), readBuffer_->data() + validReadBuffer_,
                                 static_cast<size_t>(kBufferSize - validReadBuffer_), 0);
        if (n > 0)
            validReadBuffer_ += static_cast<int>(n);
        else if (n == 0)
            ended_ = true;
        else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            Fail();
    }
}

void GHSocket::abort() {
    // The flag is set before the wake-up, so a thread that wakes, or is just about to wait,
    // already sees it.
    aborted_ = true;
    const uint64_t one = 1;
    if (wake_.IsOpen() && ::write(wake_.Get(), &one, sizeof one) < 0)
        return;  // the counter is already raised: poll sees it
}

}  // namespace gui
