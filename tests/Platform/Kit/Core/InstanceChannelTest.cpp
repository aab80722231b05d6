/*
 * Plays both ends of InstanceChannel inside one process: the first to claim a folder is the
 * running program, and a later one hands its files to it. The running end answers from this
 * thread's event loop, so a later start that should succeed goes on a thread of its own while the
 * test pumps the loop. The receiver is set after the claim and is called from that loop. The last
 * test checks the message coding alone, without a socket.
 */
#include "Platform/Kit/Core/Instance/InstanceChannel.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>

#include <future>
#include <thread>

#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

using platform::kit::decodeHandOver;
using platform::kit::encodeHandOver;
using platform::kit::InstanceChannel;
using Role = InstanceChannel::Role;
using testsupport::Q;

constexpr int kGenerousMs = 60000;  // only a hang reaches it

// A later start runs its own thread: the running program answers from this thread's loop.
std::future<Role> StartLater(const QString& folder, const QStringList& files, int timeoutMs) {
    // The async policy is needed: a deferred call would never report ready to WaitFor's polling.
    // The captures are copies because the caller's arguments, such as a braced list, can be gone
    // before the thread reads them.
    return std::async(std::launch::async, [folder, files, timeoutMs] {
        InstanceChannel later(folder);
        return later.claimOrHandOver(files, timeoutMs);
    });
}

// The loop is pumped before get(), since blocking in get() at once would stop the very loop that
// has to answer the later start.
Role WaitFor(std::future<Role>& later) {
    testsupport::pumpUntil(
        [&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return later.get();
}

TEST(InstanceChannelTest, ALaterStartHandsItsFilesToTheRunningProgram) {
    testsupport::TempDir home;
    const QString folder = Q(home.Path() / "quillmar");
    InstanceChannel running(folder);
    ASSERT_EQ(running.claimOrHandOver({}, kGenerousMs), Role::kRunning);
    std::vector<QStringList> received;
    running.setReceiver([&](const QStringList& files) { received.push_back(files); });

    const QStringList files{QStringLiteral("/a/Holiday Photos.qdat"), QStringLiteral("/b/ü.iso")};
    std::future<Role> later = StartLater(folder, files, kGenerousMs);
    EXPECT_EQ(WaitFor(later), Role::kHandedOver);
    // The later start's success does not say that the receiver has already run here, so the loop
    // is pumped until it has.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received.front(), files);

    // A start without files is handed over too (it only wakes the running program).
    std::future<Role> bare = StartLater(folder, {}, kGenerousMs);
    EXPECT_EQ(WaitFor(bare), Role::kHandedOver);
}

TEST(InstanceChannelTest, TheSocketOfAProgramThatDiedIsTakenOver) {
    testsupport::TempDir home;
    const QString folder = Q(home.Path() / "quillmar");
    {
        // Claiming and then destroying a channel leaves the folder in place, with the lock
        // released for the next one.
        InstanceChannel first(folder);
        ASSERT_EQ(first.claimOrHandOver({}, kGenerousMs), Role::kRunning);
    }
    // What a killed program leaves: a bound socket nobody listens on, and no lock.
    const QByteArray path = QFile::encodeName(InstanceChannel(folder).socketPath());
    // Closing a bound Unix socket does not remove its file, so after bind and close the path still
    // exists but connecting to it is refused.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address supplies the ending NUL, so the path must be shorter than sun_path.
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    // Binding fails on a path that exists, so success also shows that the first channel removed
    // its socket file.
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);

    InstanceChannel next(folder);
    ASSERT_EQ(next.claimOrHandOver({}, kGenerousMs), Role::kRunning);
    bool woken = false;
    next.setReceiver([&](const QStringList&) { woken = true; });
    std::future<Role> later = StartLater(folder, {QStringLiteral("/x.iso")}, kGenerousMs);
    EXPECT_EQ(WaitFor(later), Role::kHandedOver);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return woken; }));
}

TEST(InstanceChannelTest, ProgramsOfTwoRuntimeFoldersNeverMeet) {
    testsupport::TempDir home;
    InstanceChannel one(Q(home.Path() / "one"));
    InstanceChannel two(Q(home.Path() / "two"));
    EXPECT_EQ(one.claimOrHandOver({}, kGenerousMs), Role::kRunning);
    EXPECT_EQ(two.claimOrHandOver({}, kGenerousMs), Role::kRunning);
}

TEST(InstanceChannelTest, ALockHolderThatDoesNotAnswerFailsTheHandOver) {
    testsupport::TempDir home;
    const QString folder = Q(home.Path() / "quillmar");
    InstanceChannel running(folder);
    ASSERT_EQ(running.claimOrHandOver({}, kGenerousMs), Role::kRunning);
    // This thread's loop does not run while the later start waits: nobody answers.
    InstanceChannel later(folder);
    QString error;
    // The lock is held, so the second channel cannot become the running one. The whole 300 ms are
    // waited out, which is why this limit is short.
    EXPECT_EQ(later.claimOrHandOver({QStringLiteral("/x.iso")}, 300, &error), Role::kFailed);
    EXPECT_TRUE(error.contains(QStringLiteral("does not answer"))) << error.toStdString();
}

TEST(InstanceChannelTest, AFolderThatIsNotOursIsRefused) {
    testsupport::TempDir home;
    home.WriteFile("file", "x");
    // The path names a plain file where the channel needs a folder.
    InstanceChannel channel(Q(home.Path() / "file"));
    QString error;
    EXPECT_EQ(channel.claimOrHandOver({}, 100, &error), Role::kFailed);
    EXPECT_FALSE(error.isEmpty());
}

TEST(InstanceChannelTest, HandOverMessagesAreCheckedBeforeUse) {
    const QByteArray good = encodeHandOver({QStringLiteral("/a"), QStringLiteral("/b")});
    struct Case {
        const char* what;
        QByteArray bytes;
        bool complete;
        bool bad;
        QStringList files;
    };
    // These four bytes read as 0x00100001 = 1048577, one more than 1 MiB. The message is refused
    // by its length alone, before a body has come.
    QByteArray tooLong("\x00\x10\x00\x01", 4);
    // A message is a four-byte big-endian length followed by paths that each end in a NUL. In
    // "\0\0\0\4\0/a\0" the 4 covers an empty path (1 byte) and "/a" with its NUL (3 bytes).
    // Neither complete nor bad means that more bytes may still arrive.
    const Case cases[] = {
        {"whole", good, true, false, {QStringLiteral("/a"), QStringLiteral("/b")}},
        {"length only", good.left(3), false, false, {}},
        {"body short", good.left(good.size() - 1), false, false, {}},
        {"bytes beyond the length", good + "x", false, true, {}},
        {"declared over the limit", tooLong, false, true, {}},
        {"path without its end", QByteArray("\0\0\0\2/a", 6), false, true, {}},
        {"empty paths name nothing",
         QByteArray("\0\0\0\4\0/a\0", 8),
         true,
         false,
         {QStringLiteral("/a")}},
        {"no files", encodeHandOver({}), true, false, {}},
    };
    for (const Case& c : cases) {
        // Both flags start as true, so a decoder that left one unset would fail the cases that
        // expect false.
        bool complete = true;
        bool bad = true;
        const QStringList files = decodeHandOver(c.bytes, &complete, &bad);
        EXPECT_EQ(complete, c.complete) << c.what;
        EXPECT_EQ(bad, c.bad) << c.what;
        EXPECT_EQ(files, c.files) << c.what;
    }
}

}  // namespace
