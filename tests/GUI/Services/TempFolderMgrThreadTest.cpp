// Workers ask for temporary files while the main thread changes the selection, and while a
// start's worker removes what killed runs left.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Base/Diagnostics.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "tests/GUI/Services/FakeVolumes.h"
#include "tests/GUI/Services/RemovalGate.h"
#include "tests/GUI/support/FakeFreeSpace.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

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

// What killed runs left, removed by a start's worker.
class TempLeftoversThreads : public ::testing::Test {
  protected:
    // Volumes "A" and "B" (ids 1 and 2) with room.
    TempLeftoversThreads() {
        for (const char* volume : {"A", "B"}) {
            fs::create_directories(dir.Path() / volume);
            volumes->Add(static_cast<int16_t>(volume[0] - 'A' + 1), volume,
                         QString::fromStdString((dir.Path() / volume).string()), uint64_t{1} << 40);
        }
    }
    std::unique_ptr<TempFolderMgr> Start() {
        return std::make_unique<TempFolderMgr>(QString::fromStdString(kName), volumes, defaults);
    }
    fs::path Folder(const char* volume) const { return dir.Path() / volume / kName; }
    // A killed run's folder on `volume`: its lock, `files` empty outputs, a converted track's
    // folder and a link to a folder elsewhere.
    void KilledRun(const char* volume, int files) {
        const fs::path folder = Folder(volume);
        dir.WriteFile(std::string(volume) + "/" + kName + "/pyqt0/Track.aif", "old");
        dir.WriteFile(std::string(volume) + "/" + kName + "/.quillmar-lock", "");
        for (int i = 1; i <= files; ++i)
            std::ofstream(folder / ("pyqt" + std::to_string(i)));
        fs::create_directory_symlink(dir.Path() / "outside", folder / "pyqt0" / "link");
    }
    // The folders set aside on `volume`.
    std::vector<std::string> SetAside(const char* volume) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path() / volume)) {
            if (entry.path().filename().string().starts_with(kName + ".left-"))
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    const std::string kName = TempFolderMgr::kApplicationFolderName;
    testsupport::TempDir dir;
    std::shared_ptr<testsupport::FakeVolumes> volumes =
        std::make_shared<testsupport::FakeVolumes>();
    platform::kit::UserDefaults defaults{QString::fromStdString((dir.Path() / "d.plist").string())};
    engine::ScopedDiagSink quiet{nullptr};
};

TEST_F(TempLeftoversThreads, AStartSetsAKilledRunsFilesAsideAndRemovesThemOnAWorker) {
    dir.WriteFile("outside/keep.txt", "precious");
    KilledRun("A", 3000);
    // What an earlier start set aside and could not finish removing.
    dir.WriteFile("A/" + kName + ".left-7/pyqt9", "old");
    // Names that are not ours.
    dir.WriteFile("A/" + kName + "x/song.aif", "user's");
    dir.WriteFile("A/other.left-1/song.aif", "user's");
    // The folder of a program still running, on B.
    dir.WriteFile("B/" + kName + "/pyqt5", "in use");
    const int running =
        ::open((Folder("B") / ".quillmar-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_SH), 0);

    testsupport::RemovalGate gate;
    auto manager = Start();
    // The start returned while the removal is held: the program's own folder serves at once,
    // the killed run's files wait aside.
    const QString fresh = manager->getTempFilePathBySizeDesiredName(0);
    EXPECT_TRUE(fresh.startsWith(QString::fromStdString(Folder("A").string()) + u'/'))
        << fresh.toStdString();
    EXPECT_EQ(SetAside("A").size(), 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder("A")), {}), 2);  // the lock, `fresh`
    gate.Open();
    manager->waitUntilLeftoversRemoved();

    EXPECT_NE(gate.Worker(), std::this_thread::get_id());
    EXPECT_TRUE(SetAside("A").empty());
    EXPECT_TRUE(fs::exists(fresh.toStdString()));
    EXPECT_EQ(testsupport::ReadFile(dir.Path() / "outside" / "keep.txt"), "precious");
    EXPECT_EQ(testsupport::ReadFile(dir.Path() / "A" / (kName + "x") / "song.aif"), "user's");
    EXPECT_EQ(testsupport::ReadFile(dir.Path() / "A" / "other.left-1" / "song.aif"), "user's");
    EXPECT_EQ(testsupport::ReadFile(Folder("B") / "pyqt5"), "in use");
    EXPECT_TRUE(SetAside("B").empty());
    ::close(running);
}

TEST_F(TempLeftoversThreads, AQuitDuringTheRemovalLeavesTheRestAsideForTheNextStart) {
    dir.WriteFile("outside/keep.txt", "precious");
    KilledRun("A", 100);
    {
        testsupport::RemovalGate gate;  // never opened: only the quit ends the pause
        auto manager = Start();
        ASSERT_FALSE(manager->getTempFolderPathByVID(1).isEmpty());
        manager.reset();
    }
    const std::vector<std::string> aside = SetAside("A");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(fs::exists(dir.Path() / "A" / aside.front() / "pyqt100"));
    EXPECT_FALSE(fs::exists(Folder("A")));
    auto next = Start();
    next->waitUntilLeftoversRemoved();
    EXPECT_TRUE(SetAside("A").empty());
    EXPECT_EQ(testsupport::ReadFile(dir.Path() / "outside" / "keep.txt"), "precious");
}

// Workers ask for files while the start's worker removes what a killed run left.
TEST_F(TempLeftoversThreads, WorkersGetFilesWhileAKilledRunsFilesGo) {
    dir.WriteFile("outside/keep.txt", "precious");
    KilledRun("A", 2000);
    auto manager = Start();
    constexpr int kWorkers = 4;
    std::vector<std::vector<QString>> answers(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < 20; ++i)
                answers[w].push_back(manager->getTempFilePathBySizeDesiredName(0));
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    manager->waitUntilLeftoversRemoved();

    std::set<QString> distinct;
    for (const std::vector<QString>& list : answers) {
        for (const QString& path : list) {
            EXPECT_TRUE(fs::is_regular_file(path.toStdString())) << path.toStdString();
            distinct.insert(path);
        }
    }
    EXPECT_EQ(distinct.size(), size_t{kWorkers * 20});
    EXPECT_TRUE(SetAside("A").empty());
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
