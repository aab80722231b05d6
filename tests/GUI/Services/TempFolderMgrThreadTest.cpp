// Workers ask for temporary files while the main thread changes the selection.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "GUI/Services/VYRUtils.h"
#include "tests/GUI/Services/FakeVolumes.h"
#include "tests/GUI/support/FakeFreeSpace.h"
#include "tests/support/TempDir.h"

namespace {

TEST(TempFolderMgrThreads, EightWorkersGetDistinctPaths) {
    testsupport::TempDir dir;
    auto volumes = std::make_shared<testsupport::FakeVolumes>();
    for (const char* name : {"A", "B", "C"}) {
        std::filesystem::create_directories(dir.Path() / name);
        volumes->Add(static_cast<int16_t>(name[0] - 'A' + 1), name,
                     QString::fromStdString((dir.Path() / name).string()), uint64_t{1} << 40);
    }
    platform::kit::UserDefaults defaults(QString::fromStdString((dir.Path() / "d.plist").string()));
    // Every number is drawn twice, so workers keep meeting names that are taken.
    TempFolderMgr racing(QStringLiteral("VYRPYQ_TEMPDIR_1456AHG"), volumes, defaults,
                         [n = 0u]() mutable { return n++ / 2; });

    // Every volume is selected until the first answer, so a worker that runs all its requests
    // in one stretch while nothing is selected cannot leave the test without answers.
    racing.markAllVolumes(true);
    std::atomic<int> answeredSoFar{0};

    constexpr int kWorkers = 8;
    constexpr int kEach = 40;
    std::vector<std::vector<QString>> answers(kWorkers);
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                answers[w].push_back(racing.getTempFilePathBySizeDesiredName(
                    0, i % 2 ? QStringLiteral("t.aif") : QString()));
                if (!answers[w].back().isEmpty())
                    ++answeredSoFar;
                (void)racing.isInsideTempFolder(answers[w].back());
            }
            ++finished;
        });
    }
    while (answeredSoFar == 0 && finished < kWorkers)
        std::this_thread::yield();
    for (int round = 0; finished < kWorkers; ++round) {
        racing.markVolumeWithVIDSelect(static_cast<int16_t>(round % 3 + 1), round % 2 == 0);
        racing.markAllVolumes(round % 7 != 0);
        (void)racing.unselectedVolumesByName();
    }
    for (std::thread& worker : workers)
        worker.join();

    std::set<QString> distinct;
    int answered = 0;
    for (const std::vector<QString>& list : answers) {
        for (const QString& path : list) {
            if (path.isEmpty())
                continue;
            ++answered;
            EXPECT_TRUE(distinct.insert(path).second) << path.toStdString();
            EXPECT_TRUE(std::filesystem::is_regular_file(path.toStdString()));
        }
    }
    EXPECT_GT(answered, 0);
}

// A start removes what a killed run left on its worker while workers ask for files.
TEST(TempFolderMgrThreads, WorkersGetFilesWhileAKilledRunsFilesGo) {
    testsupport::TempDir dir;
    const std::string name = TempFolderMgr::kApplicationFolderName;
    for (int i = 0; i < 2000; ++i)
        dir.WriteFile("A/" + name + "/pyqt" + std::to_string(i), "");
    auto volumes = std::make_shared<testsupport::FakeVolumes>();
    volumes->Add(1, "A", QString::fromStdString((dir.Path() / "A").string()), uint64_t{1} << 40);
    platform::kit::UserDefaults defaults(QString::fromStdString((dir.Path() / "d.plist").string()));
    TempFolderMgr manager(QString::fromStdString(name), volumes, defaults);

    constexpr int kWorkers = 4;
    std::vector<std::vector<QString>> answers(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < 20; ++i)
                answers[w].push_back(manager.getTempFilePathBySizeDesiredName(0));
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    manager.waitUntilLeftoversRemoved();

    std::set<QString> distinct;
    for (const std::vector<QString>& list : answers) {
        for (const QString& path : list) {
            EXPECT_TRUE(std::filesystem::is_regular_file(path.toStdString())) << path.toStdString();
            distinct.insert(path);
        }
    }
    EXPECT_EQ(distinct.size(), size_t{kWorkers * 20});
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "A"))
        EXPECT_EQ(entry.path().filename().string(), name);
}

TEST(FreeSpaceThreads, WorkersAskWhileTheFiguresChange) {
    testsupport::FakeFreeSpace fake(1);
    constexpr int kWorkers = 4;
    constexpr int kEach = 200;
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                const uint64_t bytes = VYRUtils::freeBytesAtPath(QStringLiteral("/burn/image.iso"));
                if (bytes != 1 && bytes != 2)
                    ++wrong;
            }
        });
    for (int i = 0; i < kEach; ++i)
        fake.set(QStringLiteral("/burn"), 1 + i % 2);
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(fake.questions(), kWorkers * kEach);
}

}  // namespace
