/*
 * Runs the temporary-folder manager on fake volumes, whose free space is only a number, and on
 * real folders below a scratch directory. Most cases mount volumes, build a manager with Make, ask
 * it for paths, and then look at both the answer and the disk. Volumes and unselected names must
 * be set before Make, since the start reads the selection and removes leftovers; files meant to
 * survive the start are written after it. Destroying the manager is part of what is tested,
 * because that deletes its folders.
 */
#include "GUI/Services/TempFolderMgr.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QRegularExpression>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "tests/GUI/Services/FakeVolumes.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Q;
using testsupport::ReadFile;

const QString kName = TempFolderMgr::kApplicationFolderName;
// The room, 512 KiB, that a volume must have beyond the bytes asked for.
constexpr uint64_t kSpare = 524288;
// 2 to the 40th is ample for ordinary requests, and FakeVolumes can double it for the total size
// without overflow.
constexpr uint64_t kPlenty = uint64_t{1} << 40;

fs::path P(const QString& path) {
    return fs::path(path.toStdString());
}

class TempFolderMgrTest : public ::testing::Test {
  protected:
    // The defaults live in a file of the scratch directory, so no case reads or changes the user's
    // own settings.
    TempFolderMgrTest() : defaults(Q(dir.Path() / "defaults.plist")) {}

    // Volumes "A" and "B" (ids 1 and 2) with the given free space.
    void TwoVolumes(uint64_t freeA = kPlenty, uint64_t freeB = kPlenty) {
        // The volume's root must exist on disk, as the manager makes its folder below it. A is
        // added first and is therefore the first one tried.
        fs::create_directories(dir.Path() / "A");
        fs::create_directories(dir.Path() / "B");
        volumes->Add(1, "A", Q(dir.Path() / "A"), freeA);
        volumes->Add(2, "B", Q(dir.Path() / "B"), freeB);
    }
    // A manager whose start has removed what earlier runs left.
    std::unique_ptr<TempFolderMgr> Make(TempFolderMgr::NameSource names = {}) {
        // The removal runs on a worker thread. Without the wait, it could delete files that a case
        // writes into the folder right after this call.
        auto manager = std::make_unique<TempFolderMgr>(kName, volumes, defaults, std::move(names));
        manager->waitUntilLeftoversRemoved();
        return manager;
    }
    // Holds for volumes mounted below the scratch directory; a volume whose root is "/" keeps its
    // folder elsewhere.
    fs::path Folder(const char* volume) const { return dir.Path() / volume / kName.toStdString(); }

    // Declared before the defaults, which are built from its path, and so also destroyed after
    // them.
    testsupport::TempDir dir;
    std::shared_ptr<testsupport::FakeVolumes> volumes =
        std::make_shared<testsupport::FakeVolumes>();
    platform::kit::UserDefaults defaults;
    engine::ScopedDiagSink quiet{nullptr};
};

struct SpaceCase {
    uint64_t freeA;
    uint64_t bytes;
    const char* expected;  // the volume that answers, or "" for none
};

void PrintTo(const SpaceCase& c, std::ostream* os) {
    *os << "free " << c.freeA << ", bytes " << c.bytes;
}

class TempFolderSpace : public TempFolderMgrTest,
                        public ::testing::WithParamInterface<SpaceCase> {};

// B has room for exactly 1000 bytes plus the spare. With 1000 bytes asked the need is 525288: an A
// with 525287 is passed over and B, with 525288, answers. With 1001 asked, B is one byte short as
// well.
TEST_P(TempFolderSpace, RequestNeedsItsBytesPlus512KiB) {
    TwoVolumes(GetParam().freeA, kSpare + 1000);
    // The manager dies at the end of this statement and takes its folder with it, so only the text
    // of the path can be checked afterwards.
    const QString path = Make()->getTempFilePathBySizeDesiredName(GetParam().bytes);
    if (*GetParam().expected == '\0')
        EXPECT_TRUE(path.isEmpty()) << path.toStdString();
    else
        EXPECT_TRUE(path.startsWith(Q(Folder(GetParam().expected)) + u'/')) << path.toStdString();
}

// In the last case the sum would wrap to 524287 in 64 bits, which A could easily meet; the right
// answer is none.
INSTANTIATE_TEST_SUITE_P(Cases, TempFolderSpace,
                         ::testing::Values(SpaceCase{kSpare, 0, "A"}, SpaceCase{kSpare - 1, 0, "B"},
                                           SpaceCase{kSpare + 1000, 1000, "A"},
                                           SpaceCase{kSpare + 999, 1000, "B"},
                                           SpaceCase{kSpare, 1001, ""},
                                           // Never wraps round to a small need.
                                           SpaceCase{kPlenty, UINT64_MAX, ""}));

// Without a desired name the file itself is called pyqt and a number. With one, that becomes a
// folder of its own, so the file can carry the exact name.
TEST_F(TempFolderMgrTest, AnswersANewEmptyFileWithOrWithoutADesiredName) {
    TwoVolumes();
    auto manager = Make();
    const QString folder = Q(Folder("A"));
    const QString plain = manager->getTempFilePathBySizeDesiredName(0);
    // The folder's path is escaped because it may hold characters that mean something in a
    // pattern.
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(folder) + "/pyqt\\d+$")
                    .match(plain)
                    .hasMatch())
        << plain.toStdString();
    const QString named = manager->getTempFilePathBySizeDesiredName(0, "Track 1.aif");
    EXPECT_TRUE(
        QRegularExpression("^" + QRegularExpression::escape(folder) + "/pyqt\\d+/Track 1\\.aif$")
            .match(named)
            .hasMatch())
        << named.toStdString();
    // The files exist already when the path is answered, which reserves the name for the caller.
    for (const QString& path : {plain, named}) {
        std::error_code ec;
        EXPECT_TRUE(fs::is_regular_file(P(path), ec));
        EXPECT_EQ(fs::file_size(P(path), ec), 0u);
    }
    struct stat info {};
    ASSERT_EQ(::stat(Folder("A").c_str(), &info), 0);
    // Only the owner may enter the folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Both volumes have room, so an empty answer can only come from the name: the two dot names and
// anything with a separator are refused.
TEST_F(TempFolderMgrTest, DesiredNameMustBeAPlainFileName) {
    TwoVolumes();
    auto manager = Make();
    for (const char* name : {"..", ".", "../escape", "a/b", "/abs"})
        EXPECT_TRUE(manager->getTempFilePathBySizeDesiredName(0, name).isEmpty()) << name;
    EXPECT_FALSE(fs::exists(dir.Path() / "A" / "escape"));
}

// The file takes the place of A's folder. B has room, yet it is not tried: something foreign at
// the folder's path ends the request, unlike a lack of space or of free names.
TEST_F(TempFolderMgrTest, PlainFileInTheWayAnswersNothing) {
    TwoVolumes();
    auto manager = Make();
    dir.WriteFile("A/" + kName.toStdString(), "mine");
    EXPECT_TRUE(manager->getTempFilePathBySizeDesiredName(0).isEmpty());
    EXPECT_TRUE(manager->getTempFolderPathByVID(1).isEmpty());
    EXPECT_EQ(ReadFile(Folder("A")), "mine");
}

// The link is planted before the start, so it meets all three stages: the removal of leftovers,
// the requests and the deletion at the end.
TEST_F(TempFolderMgrTest, PlantedLinkIsRefusedAndItsTargetUntouched) {
    TwoVolumes();
    dir.WriteFile("victim/keep.txt", "precious");
    fs::create_directory_symlink(dir.Path() / "victim", Folder("A"));
    auto manager = Make();
    EXPECT_TRUE(manager->getTempFilePathBySizeDesiredName(0).isEmpty());
    EXPECT_TRUE(manager->getTempFolderPathByVID(1).isEmpty());
    manager.reset();
    EXPECT_TRUE(fs::is_symlink(Folder("A")));
    EXPECT_EQ(ReadFile(dir.Path() / "victim" / "keep.txt"), "precious");
    // A single entry means that nothing was created through the link either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "victim"), {}), 1);
}

// Giving a folder away needs root, and root could write into it all the same, so the refusal has
// to come from a check of the owner and not from a failed write.
TEST_F(TempFolderMgrTest, FolderOfAnotherUserIsRefusedAndKept) {
    TwoVolumes();
    fs::create_directory(Folder("A"));
    dir.WriteFile("A/" + kName.toStdString() + "/theirs", "x");
    if (::chown(Folder("A").c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "giving a folder away needs root";
    auto manager = Make();
    EXPECT_TRUE(manager->getTempFolderPathByVID(1).isEmpty());
    EXPECT_TRUE(manager->getTempFilePathBySizeDesiredName(0).isEmpty());
    manager.reset();
    EXPECT_EQ(ReadFile(Folder("A") / "theirs"), "x");
}

// Leftovers of both shapes, a folder with a file and a bare file, must go at the start. The link
// inside them must be removed as a link, without following it to the outside folder.
TEST_F(TempFolderMgrTest, LaunchAndDestructionDeleteTheFolders) {
    TwoVolumes();
    dir.WriteFile("A/" + kName.toStdString() + "/pyqt1/left.aif", "old run");
    dir.WriteFile("B/" + kName.toStdString() + "/pyqt2", "old run");
    dir.WriteFile("outside/keep.txt", "precious");
    fs::create_directory_symlink(dir.Path() / "outside", Folder("A") / "pyqt1" / "link");
    auto manager = Make();
    EXPECT_FALSE(fs::exists(Folder("A")));
    EXPECT_FALSE(fs::exists(Folder("B")));
    EXPECT_EQ(ReadFile(dir.Path() / "outside" / "keep.txt"), "precious");

    // With A unselected the request falls to B, which shows that the end deletes the folder in use
    // and leaves the volume's root alone.
    manager->markVolumeWithVIDSelect(1, false);
    ASSERT_FALSE(manager->getTempFilePathBySizeDesiredName(0, "x.mp3").isEmpty());
    ASSERT_TRUE(fs::exists(Folder("B")));
    manager.reset();
    EXPECT_FALSE(fs::exists(Folder("B")));
    EXPECT_TRUE(fs::exists(dir.Path() / "B"));
}

// The scripted numbers stand in for the manager's own. Each list must hold as many as will be
// drawn, since the source takes the front without checking for an empty list.
TEST_F(TempFolderMgrTest, TakenNamesAreNeverReusedNorTruncated) {
    TwoVolumes();
    std::vector<uint32_t> draws;
    auto manager = Make([&] {
        const uint32_t next = draws.front();
        draws.erase(draws.begin());
        return next;
    });
    // Written after the start, which would have removed them as leftovers.
    dir.WriteFile("A/" + kName.toStdString() + "/pyqt7", "keep me");
    dir.WriteFile("A/" + kName.toStdString() + "/pyqt6/x.aif", "keep me too");

    // 7 is a file already and is refused both times it is drawn; 8 is free.
    draws = {7, 7, 8};
    EXPECT_EQ(manager->getTempFilePathBySizeDesiredName(0), Q(Folder("A") / "pyqt8"));
    // 6 is taken by a folder and 7 by a file. Either kind blocks the name, even when a new folder
    // is wanted.
    draws = {6, 7, 9};
    EXPECT_EQ(manager->getTempFilePathBySizeDesiredName(0, "x.aif"),
              Q(Folder("A") / "pyqt9" / "x.aif"));
    EXPECT_EQ(ReadFile(Folder("A") / "pyqt7"), "keep me");
    EXPECT_EQ(ReadFile(Folder("A") / "pyqt6" / "x.aif"), "keep me too");
}

// The source answers 7 without end, so the manager must give up on a volume after a limited number
// of tries and go on to the next.
TEST_F(TempFolderMgrTest, NoFreeNameTriesTheNextVolume) {
    TwoVolumes();
    auto manager = Make([] { return 7u; });
    dir.WriteFile("A/" + kName.toStdString() + "/pyqt7/x.aif", "keep");
    EXPECT_EQ(manager->getTempFilePathBySizeDesiredName(0), Q(Folder("B") / "pyqt7"));
    // Now pyqt7 is taken on both volumes and no third one is left, so the answer is empty.
    EXPECT_EQ(manager->getTempFilePathBySizeDesiredName(0, "x.aif"), QString());
    fs::remove(Folder("B") / "pyqt7");
    EXPECT_EQ(manager->getTempFilePathBySizeDesiredName(0, "x.aif"),
              Q(Folder("B") / "pyqt7" / "x.aif"));
    EXPECT_EQ(ReadFile(Folder("A") / "pyqt7" / "x.aif"), "keep");
}

struct SelectionCase {
    const char* name;
    QStringList unselected;
    std::vector<bool> selected;  // of A, B, C
};

void PrintTo(const SelectionCase& c, std::ostream* os) {
    *os << c.name;
}

class TempFolderSelection : public TempFolderMgrTest,
                            public ::testing::WithParamInterface<SelectionCase> {};

// The names are stored before the manager is made, as it reads them at its start. Ids begin at 1
// and the expected list at 0, hence the shift by one.
TEST_P(TempFolderSelection, UnselectedDrivesAreReadAtLaunch) {
    TwoVolumes();
    fs::create_directories(dir.Path() / "C");
    volumes->Add(3, "C", Q(dir.Path() / "C"), kPlenty);
    defaults.setObjectForKey(GetParam().unselected, "Array of Unselected Drives");
    auto manager = Make();
    for (int16_t id = 1; id <= 3; ++id)
        EXPECT_EQ(manager->isVolumeSelected(id), GetParam().selected[id - 1]) << id;
}

// Names match whatever their order: in the last case the list begins with C, but it is A, the
// first volume mounted, that is selected again. A name without a volume has no effect.
INSTANTIATE_TEST_SUITE_P(Cases, TempFolderSelection,
                         ::testing::Values(SelectionCase{"none", {}, {true, true, true}},
                                           SelectionCase{"one", {"B"}, {true, false, true}},
                                           SelectionCase{"unknownName", {"Z"}, {true, true, true}},
                                           // Every volume excluded: the first is selected again.
                                           SelectionCase{
                                               "all", {"C", "B", "A"}, {true, false, false}}),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so each case's name must keep to them.
                             return std::string(info.param.name);
                         });

// A volume without room is left out of the table and has no name there. Unknown ids answer zero,
// false or an empty path instead of failing.
TEST_F(TempFolderMgrTest, TableListsVolumesWithRoomInOrder) {
    TwoVolumes();
    fs::create_directories(dir.Path() / "Full");
    volumes->Add(3, "Full", Q(dir.Path() / "Full"), 0);
    auto manager = Make();
    EXPECT_EQ(manager->availableVolumes(), (std::vector<int16_t>{1, 2}));
    EXPECT_EQ(manager->volumeName(2), "B");
    EXPECT_TRUE(manager->volumeName(3).isEmpty());
    EXPECT_EQ(manager->freeSpaceInBytes(1), kPlenty);
    EXPECT_EQ(manager->totalSpaceInBytes(1), 2 * kPlenty);
    EXPECT_EQ(manager->freeSpaceInBytes(0), 0u);
    EXPECT_FALSE(manager->isVolumeSelected(9));
    EXPECT_TRUE(manager->generateTempFolderPath(0).isEmpty());

    manager->markAllVolumes(false);
    manager->markVolumeWithVIDSelect(2, true);
    // No volume has id 9, so marking it changes nothing and the unselected list still holds A
    // alone.
    manager->markVolumeWithVIDSelect(9, true);
    EXPECT_EQ(manager->unselectedVolumesByName(), QStringList{"A"});
    EXPECT_TRUE(manager->getTempFilePathBySizeDesiredName(0).startsWith(Q(Folder("B"))));
    // Unselecting everything while running is obeyed, and no volume answers; the first one is
    // selected again only at the start.
    manager->markAllVolumes(false);
    EXPECT_TRUE(manager->getTempFilePathBySizeDesiredName(0).isEmpty());
}

// For a volume at "/" the folder goes below the user's cache, since an ordinary user cannot write
// at the root.
TEST_F(TempFolderMgrTest, RootVolumeFolderLiesInTheUsersCache) {
    const fs::path cache = P(qEnvironmentVariable("XDG_CACHE_HOME"));
    ASSERT_FALSE(cache.empty());
    // Deletes the whole directory the variable names, so the test run must point it at a
    // disposable one. The cache then has to be created anew.
    fs::remove_all(cache);
    volumes->Add(1, "System", "/", kPlenty);
    auto manager = Make();
    const fs::path folder = cache / "quillmar" / kName.toStdString();
    EXPECT_EQ(manager->generateTempFolderPath(1), Q(folder));
    // The cache itself is made when missing, private to the user.
    const QString path = manager->getTempFilePathBySizeDesiredName(0);
    EXPECT_TRUE(path.startsWith(Q(folder) + u'/')) << path.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat((cache / "quillmar").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_FALSE(fs::exists(P(QDir::homePath()) / "Documents" / kName.toStdString()));
    manager.reset();
    // The manager's own folder goes at the end, as on any other volume.
    EXPECT_FALSE(fs::exists(folder));
}

// Two managers in one process can play two programs, because a flock lock belongs to the opened
// file and not to the process.
TEST_F(TempFolderMgrTest, AFolderAnotherRunningProgramHoldsIsNeverDeleted) {
    TwoVolumes();
    auto first = Make();
    const QString file = first->getTempFilePathBySizeDesiredName(0, "track.aif");
    ASSERT_FALSE(file.isEmpty());
    // A second program starting, and ending, leaves the first one's folder and files alone.
    Make().reset();
    // The second manager ran through its start and its end in the line above, and neither may
    // delete a folder still in use.
    EXPECT_TRUE(fs::exists(P(file)));
    // The first one's end deletes its folder, now that nobody else holds it.
    first.reset();
    EXPECT_FALSE(fs::exists(Folder("A")));

    // Another program holding the lock (a shared lock of its own) keeps the folder at quit.
    auto second = Make();
    ASSERT_FALSE(second->getTempFilePathBySizeDesiredName(0).isEmpty());
    // A descriptor opened separately has a lock of its own, and reading rights are enough for it.
    const int other = ::open((Folder("A") / ".quillmar-lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // The call would block if the manager held an exclusive lock; getting through shows that
    // holders share it.
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    second.reset();
    EXPECT_TRUE(fs::exists(Folder("A")));
    ::close(other);
    // Closing the descriptor gave up the lock, so the folder kept at quit is now a leftover that
    // the next start removes.
    Make().reset();
    EXPECT_FALSE(fs::exists(Folder("A")));
}

TEST_F(TempFolderMgrTest, InsideTheTemporaryFolderIsDecidedOnResolvedPaths) {
    TwoVolumes();
    auto manager = Make();
    const QString file = manager->getTempFilePathBySizeDesiredName(0, "x.aif");
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(manager->isInsideTempFolder(file));
    // Leaves the folder through ".." and comes back in, so it names the same file once resolved.
    EXPECT_TRUE(manager->isInsideTempFolder(
        Q(Folder("A") / ".." / kName.toStdString() / P(file).parent_path().filename() / "x.aif")));
    // A link outside that leads to a file inside counts as inside, because the target decides.
    fs::create_symlink(P(file), dir.Path() / "alias");
    EXPECT_TRUE(manager->isInsideTempFolder(Q(dir.Path() / "alias")));

    // The folder itself is not inside itself, and a path that does not exist is not inside either.
    EXPECT_FALSE(manager->isInsideTempFolder(Q(Folder("A"))));
    EXPECT_FALSE(manager->isInsideTempFolder(Q(Folder("A") / "missing")));
    // The folder's name elsewhere in a path is not enough.
    const fs::path lookalike =
        dir.WriteFile("user/" + kName.toStdString() + "/song.aif", "user's own");
    EXPECT_FALSE(manager->isInsideTempFolder(Q(lookalike)));
    // The sibling's path begins with the folder's whole path plus an "x", so comparing text
    // without the separator would wrongly accept it.
    const fs::path sibling = dir.WriteFile("A/" + kName.toStdString() + "x/song.aif", "");
    EXPECT_FALSE(manager->isInsideTempFolder(Q(sibling)));
    // The reverse of the alias: the link lies in the folder, but its target is the user's own
    // file, so it counts as outside.
    fs::create_symlink(lookalike, Folder("A") / "inbound");
    EXPECT_FALSE(manager->isInsideTempFolder(Q(Folder("A") / "inbound")));
}

}  // namespace
