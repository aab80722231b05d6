#include <gtest/gtest.h>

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
