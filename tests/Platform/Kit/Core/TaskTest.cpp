/*
 * Runs small command-line programs through Task::run() and checks what comes back: whether the
 * program started, its exit status and its captured output. The later tests cover detached
 * programs and a scoped hook that answers in place of real ones.
 */
#include "Platform/Kit/Core/Tasks/Task.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::kit::Task;

TEST(TaskTest, RunsAnArgumentVectorWithoutAShell) {
    Task::Options capture;
    capture.captureOutput = true;
    // Without a shell the semicolon and $HOME reach echo as plain text; echo joins its arguments
    // with one space.
    const Task::Result echo = Task::run({"/bin/echo", "a; rm -rf /", "$HOME"}, capture);
    EXPECT_TRUE(echo.started);
    EXPECT_EQ(echo.exitStatus, 0);
    EXPECT_EQ(echo.output, "a; rm -rf / $HOME\n");
}

TEST(TaskTest, ReportsExitStatusInputAndFailureToStart) {
    EXPECT_EQ(Task::run({"false"}).exitStatus, 1);
    EXPECT_TRUE(Task::run({"true"}).output.isEmpty());

    Task::Options options;
    options.captureOutput = true;
    // A carriage return without a newline must come back unaltered.
    options.input = "y\r";
    EXPECT_EQ(Task::run({"cat"}, options).output, "y\r");

    const Task::Result missing = Task::run({"/nonexistent/tool", "x"});
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.exitStatus, -1);
    EXPECT_FALSE(Task::run({}).started);
    // A process ended by a signal has no exit code, so it reports -1, like one that never started.
    EXPECT_EQ(Task::run({"sh", "-c", "kill -9 $$"}).exitStatus, -1);
}

TEST(TaskTest, ADetachedProgramIsLeftRunning) {
    Task::Options detached;
    detached.detached = true;
    // A program that outlives the call: run() answers while it still sleeps.
    EXPECT_TRUE(Task::run({"sleep", "0.2"}, detached).started);
    EXPECT_FALSE(Task::run({"/nonexistent/tool"}, detached).started);
}

TEST(TaskTest, AHookRecordsArgumentVectorsAndAnswersInsteadOfThePrograms) {
    std::vector<QStringList> seen;
    {
        Task::ScopedHook hook([&](const QStringList& argv, const Task::Options&) {
            seen.push_back(argv);
            return Task::Result{true, 0, "attached"};
        });
        const Task::Result result = Task::run({"/usr/sbin/disktool", "-e", "disk2"});
        EXPECT_EQ(result.output, "attached");
    }
    EXPECT_EQ(seen, (std::vector<QStringList>{{"/usr/sbin/disktool", "-e", "disk2"}}));
    // The hook ended with its scope, so this call looks for the real program, which must not exist
    // on the test machine.
    EXPECT_FALSE(Task::run({"/usr/sbin/disktool"}).started);
}

}  // namespace
