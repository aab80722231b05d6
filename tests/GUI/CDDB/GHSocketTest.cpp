/*
 * Runs a GHSocket client against a real listening socket on the loopback address and checks how
 * received bytes become lines, how failures surface as exceptions, and when the socket calls
 * itself ready. A test connects the client first, accepts second, and then sends bytes from the
 * peer's side for the client to read. The line-ending cases go through twice, once in whole pieces
 * and once a byte at a time, and must give the same lines. Where both sides have to act at once, a
 * second thread plays one of them and is joined before its results or the peer go away.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QStringList>

#include <chrono>
#include <thread>

#include "Base/UniqueFd.h"
#include "GUI/CDDB/GHSocket.h"

namespace {

using gui::GHSocket;
using gui::NetworkError;
using namespace std::chrono_literals;

// A listening socket on 127.0.0.1; the client's connect completes against its backlog, so
// a test connects first and accepts afterwards, on one thread.
class LoopbackPeer {
  public:
    LoopbackPeer() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // The zeroed address leaves the port at 0, so the system picks a free one and getsockname
        // reads it back. Tests running side by side therefore don't collide on a fixed port.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(listener_.Get(), 4), 0);
        ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    int Port() const { return port_; }
    // Blocks until a connection is pending, so the client must have started first.
    void Accept() { peer_ = platform::UniqueFd(::accept(listener_.Get(), nullptr, nullptr)); }
    void Write(const QByteArray& bytes) const {
        // MSG_NOSIGNAL turns a write to a closed connection into a failed assertion instead of a
        // signal that would end the whole test program.
        ASSERT_EQ(::send(peer_.Get(), bytes.constData(), static_cast<size_t>(bytes.size()),
                         MSG_NOSIGNAL),
                  bytes.size());
    }
    // Stops at the expected count, or earlier when the stream ends or fails. A read takes whatever
    // fits the chunk, so the result can exceed the expected count, and comparing it also shows
    // surplus bytes that came with the last read.
    QByteArray ReadAll(qsizetype expected) const {
        QByteArray got;
        char chunk[256];
        while (got.size() < expected) {
            const ssize_t n = ::recv(peer_.Get(), chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            got.append(chunk, n);
        }
        return got;
    }
    // Ends only the accepted connection; the listener stays open.
    void Close() { peer_.Reset(); }

  private:
    platform::UniqueFd listener_;
    platform::UniqueFd peer_;
    int port_ = 0;
};

std::unique_ptr<GHSocket> Connected(LoopbackPeer& peer, gui::SocketLimits limits = {}) {
    auto socket = GHSocket::makeSocketFromServerAndPort(QStringLiteral("127.0.0.1"), peer.Port(),
                                                        limits);
    socket->start();
    peer.Accept();
    return socket;
}

// Each step writes its bytes in one piece, then reads the lines it completes.
struct LineStep {
    QByteArray bytes;
    // Empty when the step completes no line: nothing is read then, and its bytes wait for the next
    // step's read.
    QStringList lines;
};
struct LineCase {
    const char* name;
    std::vector<LineStep> steps;

    QStringList AllLines() const {
        QStringList all;
        for (const LineStep& step : steps)
            all += step.lines;
        return all;
    }
};

// CR, LF, CR LF and LF CR each end one line, while CR CR ends two: "A\r\rB\r" gives "A", "" and
// "B". A pair may also be split between reads, so a leftover second half must not produce an empty
// line. The byte E9 alone is not valid UTF-8, which is why that line is expected to be read as
// Latin-1.
const LineCase kLineCases[] = {
    {"CrLfInOneRead", {{"A\r\nB\r\n", {"A", "B"}}}},
    {"LfCrInOneRead", {{"A\n\rB\n\rC\n\r", {"A", "B", "C"}}}},
    {"ThreeLfLines", {{"one\ntwo\nthree\n", {"one", "two", "three"}}}},
    {"LoneCrAfterLfLineIsDropped", {{"A\n", {"A"}}, {"\r", {}}, {"B\n", {"B"}}}},
    {"CrCrEndsAnEmptyLine", {{"A\r\rB\r", {"A", "", "B"}}}},
    {"CrLfSplitAcrossReads", {{"A\r", {"A"}}, {"\nB\r\n", {"B"}}}},
    {"Utf8Line", {{"Caf\xc3\xa9\r\n", {QStringLiteral("Caf\u00e9")}}}},
    {"Latin1LineFallsBack", {{"Caf\xe9\r\n", {QStringLiteral("Caf\u00e9")}}}},
};

class LineEnds : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineEnds, GiveEachLineOnce) {
    LoopbackPeer peer;
    auto socket = Connected(peer);
    QStringList got;
    for (const LineStep& step : GetParam().steps) {
        peer.Write(step.bytes);
        // Reads exactly as many lines as the step completes; one more call would wait for bytes
        // that nobody sends.
        for (qsizetype i = 0; i < step.lines.size(); ++i)
            got << socket->readLine();
    }
    EXPECT_EQ(got, GetParam().AllLines());
}

TEST_P(LineEnds, ByteByByteGiveTheSameLines) {
    LoopbackPeer peer;
    auto socket = Connected(peer);
    std::thread writer([&] {
        for (const LineStep& step : GetParam().steps)
            for (const char c : step.bytes) {
                peer.Write(QByteArray(1, c));
                // The pause makes it likely that the client sees the two halves of a line end in
                // separate reads.
                std::this_thread::sleep_for(200us);
            }
    });
    QStringList got;
    while (got.size() < GetParam().AllLines().size())
        got << socket->readLine();
    // The last line can be complete before its final byte is sent, as with CR LF, so the writer
    // may still be using the peer here.
    writer.join();
    EXPECT_EQ(got, GetParam().AllLines());
}

INSTANTIATE_TEST_SUITE_P(GHSocket, LineEnds, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GHSocketFailures, ALineLongerThanTheBufferIsANetworkError) {
    LoopbackPeer peer;
    auto socket = Connected(peer);
    peer.Write(QByteArray(8001, 'x') + "\r\n");
    EXPECT_THROW(socket->readLine(), NetworkError);
}

TEST(GHSocketFailures, ALineThatFillsTheBufferExactlyIsRead) {
    LoopbackPeer peer;
    auto socket = Connected(peer);
    // 7999 characters and one terminator make 8000 bytes, the longest line these tests expect to
    // be accepted.
    peer.Write(QByteArray(7999, 'x') + "\r");
    EXPECT_EQ(socket->readLine().size(), 7999);
}

TEST(GHSocketFailures, APeerThatNeverAnswersEndsTheWaitAfterTheLimit) {
    LoopbackPeer peer;
    // The second limit bounds the wait for data, so the silent peer costs about 50 ms.
    auto socket = Connected(peer, {10'000ms, 50ms});
    EXPECT_THROW(socket->readLine(), NetworkError);
}

TEST(GHSocketFailures, AClosedPeerEndsReading) {
    LoopbackPeer peer;
    auto socket = Connected(peer);
    peer.Write("last\r\npartial");
    peer.Close();
    EXPECT_EQ(socket->readLine(), QStringLiteral("last"));
    // The unfinished "partial" is not handed out as a line once the stream has ended.
    EXPECT_THROW(socket->readLine(), NetworkError);
    EXPECT_FALSE(socket->readyToRead());
    EXPECT_THROW(socket->readLine(), NetworkError);
}

TEST(GHSocketFailures, AbortFromAnotherThreadEndsAWait) {
    LoopbackPeer peer;
    auto socket = Connected(peer);
    std::thread aborter([&] {
        // Gives the main thread time to enter its wait before the abort comes.
        std::this_thread::sleep_for(20ms);
        socket->abort();
    });
    EXPECT_THROW(socket->readLine(), NetworkError);
    aborter.join();
    EXPECT_THROW(socket->writeLine(QStringLiteral("x")), NetworkError);
}

TEST(GHSocketFailures, NoServerIsNoTcpStart) {
    gui::SocketLimits limits{2000ms, 2000ms};
    int freePort = 0;
    {
        // The listener lives only in this block, so afterwards its port is known but nothing
        // listens there and the connection is refused.
        LoopbackPeer closed;
        freePort = closed.Port();
    }
    GHSocket refused(QStringLiteral("127.0.0.1"), freePort, limits);
    EXPECT_THROW(refused.start(), gui::NoTCPStart);
    // 70000 is above 65535, the highest TCP port.
    GHSocket badPort(QStringLiteral("127.0.0.1"), 70000, limits);
    try {
        badPort.start();
        ADD_FAILURE();
    } catch (const gui::NoTCPStart& failure) {
        EXPECT_EQ(failure.reasonKey(), QStringLiteral("Couldn't start the TCP connection."));
    }
}

TEST(GHSocketWriting, WriteLineSendsExactlyItsBytes) {
    LoopbackPeer peer;
    // Nobody answers this command, so the short second limit keeps the wait after the write brief;
    // running into it must not throw here.
    auto socket = Connected(peer, {10'000ms, 50ms});
    const QString command = QStringLiteral("cddb hello anonymous unknown Quillmar 4.1\n\r");
    socket->writeLine(command);
    EXPECT_EQ(peer.ReadAll(command.size()), command.toLatin1());
}

TEST(GHSocketWriting, ALargeWriteIsSentWhole) {
    LoopbackPeer peer;
    // The limit is generous: a slow reader (sanitizers, a loaded machine) must not fail the
    // write. The answer ends the wait for one after the write at once.
    auto socket = Connected(peer, {10'000ms, 60'000ms});
    const QByteArray big(4 << 20, 'q');
    QByteArray got;
    // Four mebibytes are usually more than the socket buffers hold, so the peer has to read while
    // the client is still writing.
    std::thread reader([&] {
        got = peer.ReadAll(big.size());
        peer.Write("200 ok\n");
    });
    EXPECT_NO_THROW(socket->writeData(big));
    reader.join();
    EXPECT_EQ(got.size(), big.size());
}

TEST(GHSocketReady, IsNoBeforeStartAndAfterThePeerClosed) {
    LoopbackPeer peer;
    GHSocket socket(QStringLiteral("127.0.0.1"), peer.Port());
    // Constructing the socket does not connect it; start does.
    EXPECT_FALSE(socket.readyToRead());
    socket.start();
    peer.Accept();
    EXPECT_FALSE(socket.readyToRead());
    peer.Write("x\n");
    while (!socket.readyToRead())
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(socket.readLine(), QStringLiteral("x"));
    peer.Close();
    // The end of the stream arrives a moment later.
    for (int i = 0; i < 60000 && socket.readyToRead(); ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(socket.readyToRead());
}

}  // namespace
