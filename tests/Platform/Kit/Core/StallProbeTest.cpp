#include "Platform/Kit/Core/Threads/StallProbe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/Kit/KitTesting.h"

namespace {

using namespace platform::kit;
using namespace std::chrono_literals;

// Blocks the calling thread for a second; named so that the stack can be checked for it.
[[gnu::noinline]] void BlockTheMainThreadForASecond() {
    std::this_thread::sleep_for(1s);
    asm volatile("" ::: "memory");  // no tail call: the frame stays on the stack
}

// ThreadSanitizer holds a signal back until the thread next calls into its run time, which a
// loop of its own never does: there the stack comes once the loop is over.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QM_SIGNALS_HELD_BACK 1
#endif
#endif

#if defined(__x86_64__) && !defined(QM_SIGNALS_HELD_BACK)
// A loop with no unwind tables, as the media libraries' hand-written ones are: the unwinder
// stops there, and the stack comes from the frame pointers.
asm(R"(
    .text
    .globl qm_spin_without_unwind_tables
    .type qm_spin_without_unwind_tables, @function
qm_spin_without_unwind_tables:
1:  pause
    movl (%rdi), %eax
    testl %eax, %eax
    je 1b
    ret
    .size qm_spin_without_unwind_tables, .-qm_spin_without_unwind_tables
)");
extern "C" void qm_spin_without_unwind_tables(const std::atomic<int>* until);

// Spins until `done` is set, from a frame of its own, as a library's function calls its loop;
// the loop keeps no frame, so the frame pointers lead from here on.
[[gnu::noinline]] void SpinInALoopWithoutUnwindTables(const std::atomic<int>& done) {
    qm_spin_without_unwind_tables(&done);
    asm volatile("" ::: "memory");  // no tail call: the frame stays on the stack
}
#endif

// Lets the probe answer one ping after everything the test did so far.
void PumpPastTwoPings(const StallProbe& probe) {
    const std::uint64_t seen = probe.answeredPings();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return probe.answeredPings() >= seen + 2; }));
}

bool StackNames(const Stall& stall, const std::string& function) {
    for (const std::string& frame : stall.stack) {
        if (frame.find(function) != std::string::npos)
            return true;
    }
    return false;
}

QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(StallProbeTest, ABlockedSecondIsReportedOverTheBudgetWithTheBlockingFunction) {
    QTemporaryDir folder;
    StallProbe::Options options;
    options.budget = 300ms;
    options.reportPath = folder.filePath(QStringLiteral("stalls.txt")).toStdString();
    StallProbe probe(options);
    PumpPastTwoPings(probe);

    BlockTheMainThreadForASecond();
    PumpPastTwoPings(probe);

    const StallReport report = probe.report();
    EXPECT_GT(report.longest.milliseconds, 300.0);
    ASSERT_FALSE(report.overBudget.empty());
    EXPECT_EQ(report.overBudget.front().milliseconds, report.longest.milliseconds);
    // A loaded machine may add stalls of its own, so the blocked second need not be the longest.
    EXPECT_TRUE(std::any_of(report.overBudget.begin(), report.overBudget.end(),
                            [](const Stall& stall) {
                                return stall.milliseconds > 300.0 &&
                                       StackNames(stall, "BlockTheMainThreadForASecond");
                            }))
        << report.text();
    // The file says the same, while the program still runs.
    const QString written = ReadAll(QString::fromStdString(options.reportPath));
    EXPECT_TRUE(written.startsWith(QStringLiteral("longest-stall-ms: "))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("budget-ms: 300.0\n")));
    EXPECT_TRUE(written.contains(
        QStringLiteral("stalls-over-budget: %1\n").arg(report.overBudget.size())))
        << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("BlockTheMainThreadForASecond")));
}

#if defined(__x86_64__) && !defined(QM_SIGNALS_HELD_BACK)
TEST(StallProbeTest, AStallInCodeWithoutUnwindTablesHasItsStackFromTheFramePointers) {
    StallProbe::Options options;
    options.budget = 300ms;
    StallProbe probe(options);
    PumpPastTwoPings(probe);

    std::atomic<int> done{0};
    std::thread release([&] {
        std::this_thread::sleep_for(1s);
        done = 1;
    });
    SpinInALoopWithoutUnwindTables(done);
    release.join();
    PumpPastTwoPings(probe);

    const StallReport report = probe.report();
    EXPECT_TRUE(std::any_of(report.overBudget.begin(), report.overBudget.end(),
                            [](const Stall& stall) {
                                return !stall.stack.empty() &&
                                       stall.stack.front().find(
                                           "qm_spin_without_unwind_tables") !=
                                           std::string::npos &&
                                       StackNames(stall, "TestBody");
                            }))
        << report.text();
}
#endif

// The report of a probe whose main thread, in one answer, reads a clock a second ahead: to the
// watchdog the ping never waited long, as when it found no CPU until the stall was over. That
// answer also reads `onCpuNs` more time on a CPU (below 0: the kernel does not tell). With
// `firstAnswer` the loop's first answer is a second ahead too, as after a program's slow start.
StallReport OneAnswerASecondAhead(std::int64_t onCpuNs, bool firstAnswer = false) {
    std::atomic<bool> jump{false};
    const auto mainThread = std::this_thread::get_id();
    StallProbe::Options options;
    options.budget = 300ms;
    options.read = [&] {
        const bool ahead = std::this_thread::get_id() == mainThread && jump.exchange(false);
        return StallProbe::Reading{StallProbe::Clock::time_point(ahead ? 1s : 0s), 0,
                                   onCpuNs < 0 ? -1 : ahead ? onCpuNs : 0};
    };
    jump = firstAnswer;
    StallProbe probe(options);
    PumpPastTwoPings(probe);
    jump = true;
    PumpPastTwoPings(probe);
    return probe.report();
}

TEST(StallProbeTest, TheProgramsStartBeforeItsLoopFirstRunsIsNoStall) {
    // Only the later second-long answer counts.
    const StallReport report = OneAnswerASecondAhead(-1, true);
    EXPECT_EQ(report.overBudget.size(), 1u) << report.text();
}

TEST(StallProbeTest, AStallOverBeforeTheWatchdogLookedSaysWhyItHasNoStack) {
    const StallReport report = OneAnswerASecondAhead(-1);
    ASSERT_EQ(report.overBudget.size(), 1u) << report.text();
    EXPECT_TRUE(report.overBudget.front().stack.empty());
    EXPECT_TRUE(report.overBudget.front().noStack.starts_with(
        "the stall ended before the watchdog looked"))
        << report.text();
    EXPECT_NE(report.text().find("\n  no-stack: the stall ended before"), std::string::npos)
        << report.text();
}

TEST(StallProbeTest, AStallTellsHowLongTheMainThreadRanOnACpu) {
    // A quarter of the second on a CPU: the rest the main thread was blocked.
    const StallReport report = OneAnswerASecondAhead(std::chrono::nanoseconds(250ms).count());
    ASSERT_EQ(report.overBudget.size(), 1u) << report.text();
    EXPECT_DOUBLE_EQ(report.overBudget.front().onCpuMilliseconds, 250.0);
    EXPECT_NE(report.text().find("\n  on-cpu-ms: 250.0\n"), std::string::npos) << report.text();
}

TEST(StallProbeTest, TimeWaitingForACpuIsNotAStall) {
    // As on a busy machine: the main thread was ready for a second, but no CPU was free for
    // it. The clock and the wait move together, as the scheduler's count does.
    std::atomic<std::int64_t> lost{0};
    std::atomic<int> watchdogReads{0};
    const auto mainThread = std::this_thread::get_id();
    StallProbe::Options options;
    options.budget = 300ms;
    options.read = [&] {
        if (std::this_thread::get_id() != mainThread)
            ++watchdogReads;
        const std::int64_t at = lost.load();
        return StallProbe::Reading{StallProbe::Clock::time_point(std::chrono::nanoseconds(at)),
                                   at};
    };
    StallProbe probe(options);
    PumpPastTwoPings(probe);

    // The second is lost while a ping waits: two reads of the watchdog after the loop stopped
    // being served mean one was posted and read before the loss.
    const int before = watchdogReads.load();
    while (watchdogReads.load() < before + 2)
        std::this_thread::sleep_for(1ms);
    lost += std::chrono::nanoseconds(1s).count();
    PumpPastTwoPings(probe);

    const StallReport report = probe.report();
    EXPECT_LT(report.longest.milliseconds, 300.0);
    EXPECT_TRUE(report.overBudget.empty()) << report.text();
}

TEST(StallProbeTest, TheEnvironmentNamesTheFolderOfOneReportPerProcess) {
    unsetenv("QM_STALL_PROBE");
    EXPECT_EQ(StallProbe::fromEnvironment(), nullptr);

    QTemporaryDir folder;
    setenv("QM_STALL_PROBE", folder.path().toLocal8Bit().constData(), 1);
    auto probe = StallProbe::fromEnvironment();
    unsetenv("QM_STALL_PROBE");
    ASSERT_NE(probe, nullptr);
    const QString path =
        folder.filePath(QStringLiteral("stalls-%1.txt").arg(static_cast<qint64>(::getpid())));
    const QString written = ReadAll(path);
    EXPECT_TRUE(written.startsWith(QStringLiteral("longest-stall-ms: 0.0\n")))
        << written.toStdString();
    EXPECT_TRUE(
        written.contains(QStringLiteral("budget-ms: %1.0\n").arg(StallProbe::kBuildBudget)));
    probe.reset();
    EXPECT_TRUE(ReadAll(path).startsWith(QStringLiteral("longest-stall-ms: ")));
}

}  // namespace
