#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Utilities/GeneralUtilities.h"
#include "tests/support/TempDir.h"

TEST(GeneralUtilitiesLog, NullStreamWritesNothing) {
    EXPECT_EQ(GU_Log_Write(nullptr, "0123456789", 10), 0u);
    EXPECT_EQ(GU_Log_Close(nullptr), 0);
}

TEST(GeneralUtilitiesLog, AppendsToExistingFile) {
    testsupport::TempDir dir;
    auto path = dir.WriteFile("log.txt", "old\n");
    FILE* log = GU_Log_Open(path.c_str());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(GU_Log_Write(log, "new\n", 4), 4u);
    EXPECT_EQ(GU_Log_Close(log), 0);
    EXPECT_EQ(testsupport::ReadFile(path), "old\nnew\n");
}

TEST(GeneralUtilitiesLog, LinesOfManyThreadsStayWhole) {
    testsupport::TempDir dir;
    auto path = dir.Path() / "threads.log";
    FILE* log = GU_Log_Open(path.c_str());
    ASSERT_NE(log, nullptr);
    constexpr int kThreads = 8, kLines = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([log, t] {
            for (int i = 0; i < kLines; ++i) {
                std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) +
                                   " " + std::string(40, static_cast<char>('a' + t)) + "\n";
                GU_Log_Write(log, line.data(), line.size());
            }
        });
    }
    for (auto& th : threads)
        th.join();
    GU_Log_Close(log);

    std::istringstream in(testsupport::ReadFile(path));
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        int t = -1, i = -1;
        char fill[64] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d %63s", &t, &i, fill), 3) << line;
        EXPECT_EQ(std::string(fill), std::string(40, static_cast<char>('a' + t))) << line;
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

namespace {

void IgnoreAlarm(int) {}

// Interrupts this thread's system calls every `microseconds` while it lives.
class ScopedInterruptions {
  public:
    explicit ScopedInterruptions(long microseconds) {
        struct sigaction action {};
        action.sa_handler = IgnoreAlarm;  // no SA_RESTART: a blocking write returns early
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, &previous_);
        const itimerval timer{{0, microseconds}, {0, microseconds}};
        setitimer(ITIMER_REAL, &timer, nullptr);
    }
    ~ScopedInterruptions() {
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &previous_, nullptr);
    }

  private:
    struct sigaction previous_ {};
};

}  // namespace

TEST(GeneralUtilitiesLog, InterruptedAndShortWritesAreCompleted) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string block(2 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>('a' + i % 26);
    block.front() = '\r';
    std::string received;
    // Reads slowly, so the writer blocks on a full pipe again and again.
    std::thread reader([&] {
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
        char chunk[4096];
        ssize_t n;
        while ((n = read(ends[0], chunk, sizeof chunk)) > 0) {
            received.append(chunk, static_cast<size_t>(n));
            std::this_thread::yield();
        }
    });
    FILE* log = fdopen(ends[1], "a");
    ASSERT_NE(log, nullptr);
    size_t written = 0;
    {
        ScopedInterruptions interruptions(200);
        written = GU_Log_Write(log, block.data(), block.size());
    }
    GU_Log_Close(log);
    reader.join();
    close(ends[0]);
    EXPECT_EQ(written, block.size());
    EXPECT_TRUE(received == block) << received.size() << " of " << block.size() << " bytes";
}
