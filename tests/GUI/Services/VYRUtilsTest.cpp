/*
 * Pins down the answers of the VYRUtils helpers, among them free space, home folders, size and
 * time arithmetic, file-type filters and the start of a label program, and ends with a short check
 * of the mounted volumes. Inputs are temporary folders, literal names or fakes, and the results
 * are compared directly. Free space and process starts are steered by objects that last for one
 * scope. The home folder and the standard defaults outlive a single test, so the tests that change
 * them set their own starting state and clean up at the end.
 */
#include "GUI/Services/VYRUtils.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>

#include <filesystem>
#include <string>
#include <vector>

#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Tasks/Task.h"

#include "Platform/Kit/Core/Volumes/Volumes.h"
#include "Platform/Kit/Widgets/Panels/FilePanelDialog.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "tests/GUI/support/FakeFreeSpace.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::Q;

// A file about to be written does not exist yet, so its parent folder answers for it. The climb
// stops after one level: "missing/not yet" has a missing parent and gives 0, although the folder
// above that exists.
TEST(VYRUtils, FreeBytesOfAPathOrOfItsParentOneLevelUp) {
    testsupport::TempDir dir;
    const uint64_t here = VYRUtils::freeBytesAtPath(Q(dir.Path()));
    EXPECT_GT(here, 0u);
    EXPECT_GT(VYRUtils::freeBytesAtPath(Q(dir.Path() / "not yet")), 0u);
    EXPECT_EQ(VYRUtils::freeBytesAtPath(Q(dir.Path() / "missing" / "not yet")), 0u);
    EXPECT_EQ(VYRUtils::freeBytesAtPath(QString()), 0u);
}

TEST(VYRUtils, FreeBytesComeFromAnInstalledProviderWhileItLives) {
    testsupport::TempDir dir;
    const QString folder = Q(dir.Path());
    {
        // 7 is the figure for paths under no folder that was set.
        testsupport::FakeFreeSpace fake(7);
        fake.set(folder, 123456789012ull);
        // The deepest folder that was set wins, so "inner/a/b" gets 5 while "image.iso" gets the
        // outer figure. The trailing slash must make no difference to the match.
        fake.set(folder + "/inner/", 5);
        EXPECT_EQ(VYRUtils::freeBytesAtPath(folder), 123456789012ull);
        EXPECT_EQ(VYRUtils::freeBytesAtPath(folder + "/image.iso"), 123456789012ull);
        EXPECT_EQ(VYRUtils::freeBytesAtPath(folder + "/inner/a/b"), 5u);
        // Folders match by whole path components: "-sibling" shares the leading characters of the
        // folder but lies outside it, so it gets the default.
        EXPECT_EQ(VYRUtils::freeBytesAtPath(folder + "-sibling"), 7u);
        EXPECT_EQ(VYRUtils::freeBytesAtPath(QString()), 0u);
        // Five paths were asked about, but the empty one is answered with 0 before the provider is
        // reached.
        EXPECT_EQ(fake.questions(), 4);
    }
    // Gone with the fake: the volumes answer, and know no path two levels short.
    EXPECT_EQ(VYRUtils::freeBytesAtPath(folder + "/inner/a/b"), 0u);
}

// Both outcomes end with a slash, so callers can append a file name directly. The test deletes and
// recreates Documents under QDir::homePath(), so it needs a home folder whose contents may be
// lost.
TEST(VYRUtils, DocumentsFolderEndsWithASlashAndFallsBackToHome) {
    const std::filesystem::path home = QDir::homePath().toStdString();
    std::filesystem::remove_all(home / "Documents");
    EXPECT_EQ(VYRUtils::getUserDocumentDirectoryPath(), Q(home) + u'/');
    std::filesystem::create_directory(home / "Documents");
    EXPECT_EQ(VYRUtils::getUserDocumentDirectoryPath(), Q(home / "Documents") + u'/');
    std::filesystem::remove_all(home / "Documents");
}

// Kilobytes are cut off, not rounded: 1048575 bytes read as 1023 KB. From megabytes on, the
// decimal is the remainder in the next smaller unit, rounded to hundreds: 949 KB gives 9, while
// 950 KB gives 10 and carries, so 1 MB and 950 KB read as 2.0 MB. The unit is chosen before that
// carry, which is why one byte less than 1 GB reads as 1024.0 MB.
TEST(VYRUtils, BytesToStringRoundsTheDecimalAndSwitchesUnits) {
    const QString bytesText = gui::GuiString(gui::GuiKey("Byte(s)"));
    const struct {
        uint64_t bytes;
        QString text;
    } cases[] = {
        {0, "0" + bytesText},
        {1023, "1023" + bytesText},
        {1024, "1 KB"},
        {1048575, "1023 KB"},
        {1048576, "1.0 MB"},
        {(1u << 20) + 949 * 1024, "1.9 MB"},
        {(1u << 20) + 950 * 1024, "2.0 MB"},
        {(1ull << 30) - 1, "1024.0 MB"},
        {1ull << 30, "1.0 GB"},
        {4700000000ull, "4.4 GB"},
        {700ull << 20, "700.0 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VYRUtils::bytesToString(c.bytes), c.text) << c.bytes;
}

// The result is a plain count from zero, with no lead-in subtracted: (74 * 60 + 59) * 75 + 74 =
// 337499, and two seconds give 150.
TEST(VYRUtils, MinutesSecondsFramesCountSeventyFiveFramesASecond) {
    EXPECT_EQ(VYRUtils::MSFToSectorsSecondsFrames(74, 59, 74), 337499u);
    EXPECT_EQ(VYRUtils::MSFToSectorsSecondsFrames(0, 2, 0), 150u);
}

// A file without extension whose AppleDouble companion gives `type` as its Finder type.
std::filesystem::path FileOfFinderType(const testsupport::TempDir& dir, const std::string& name,
                                       const char (&type)[5]) {
    // 82 bytes are the 50 before the Finder information plus its 32. Bytes not written below stay
    // zero.
    std::string companion(82, '\0');
    // AppleDouble numbers are big-endian whatever the host's byte order: 0x00051607 is stored as
    // 00 05 16 07.
    const auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            companion[at + i] = static_cast<char>(value >> (24 - 8 * i));
    };
    put32(0, 0x00051607);  // magic
    put32(4, 0x00020000);  // version 2
    // The entry count is a 16-bit big-endian number at offset 24, so its low byte is at 25.
    companion[25] = 1;     // one entry
    put32(26, 9);          // Finder information
    put32(30, 50);         // at
    put32(34, 32);         // long
    // The type is the first four bytes of the Finder information. The array parameter takes a
    // four-letter literal with its terminator, and the terminator is not copied.
    companion.replace(50, 4, type, 4);
    dir.WriteFile("._" + name, companion);
    return dir.WriteFile(name, "sound");
}

TEST(VYRUtils, FiltersMatchNamesExtensionsAndFinderTypes) {
    testsupport::TempDir dir;
    const QString all = gui::GuiString(gui::GuiKey("All"));
    EXPECT_TRUE(VYRUtils::filterTestFilter("x.aif", "AIFF"));
    EXPECT_TRUE(VYRUtils::filterTestFilter("x.AIFF", "AIFF"));
    EXPECT_FALSE(VYRUtils::filterTestFilter("x.wav", "MP3"));
    EXPECT_FALSE(VYRUtils::filterTestFilter("x", "MP3"));
    EXPECT_TRUE(VYRUtils::filterTestFilter("/music/x.Mp3", all));
    EXPECT_FALSE(VYRUtils::filterTestFilter("/music/x.m4p", all));  // cannot be decoded here
    // The name has no extension and the content is plain text, so the companion's type alone
    // decides.
    EXPECT_TRUE(VYRUtils::filterTestFilter(Q(FileOfFinderType(dir, "sd2sound", "Sd2f")), all));
    EXPECT_FALSE(VYRUtils::filterTestFilter(Q(FileOfFinderType(dir, "notes", "TEXT")), all));
    EXPECT_FALSE(VYRUtils::filterTestFilter(Q(dir.Path() / "no companion"), all));

    EXPECT_TRUE(VYRUtils::filterVideoTestFilter("clip.M2V", all));
    EXPECT_TRUE(VYRUtils::filterVideoTestFilter(Q(FileOfFinderType(dir, "movie", "MPEG")), all));
    EXPECT_TRUE(VYRUtils::filterVideoTestFilter("clip.Mpeg", "MPEG"));
    // A named filter takes the name and its first three letters, here "mpeg" and "mpe", and "mpg"
    // is neither.
    EXPECT_FALSE(VYRUtils::filterVideoTestFilter("clip.mpg", "MPEG"));
    EXPECT_FALSE(VYRUtils::filterVideoTestFilter("clip.avi", all));

    EXPECT_TRUE(VYRUtils::imageFilterTest("image.ISO"));
    EXPECT_TRUE(VYRUtils::imageFilterTest("x.Toast"));
    EXPECT_FALSE(VYRUtils::imageFilterTest("x.sparseimage"));
    EXPECT_TRUE(VYRUtils::audioNeedsConvert("song.M4A"));
    // Raw AAC (ADTS) converts as AAC in its MP4 container does, and "All" shows it.
    EXPECT_TRUE(VYRUtils::audioNeedsConvert("raw.AAC"));
    EXPECT_TRUE(VYRUtils::filterTestFilter("/music/raw.aac", all));
    // Every container the decoder opens, under "All" only.
    for (const char* name : {"x.FLAC", "x.ogg", "x.oga", "x.opus", "x.caf", "x.au", "x.w64"})
        EXPECT_TRUE(VYRUtils::filterTestFilter(name, all)) << name;
    EXPECT_FALSE(VYRUtils::filterTestFilter("x.flac", "WAVE"));
    EXPECT_FALSE(VYRUtils::filterTestFilter("x.txt", all));
    EXPECT_FALSE(VYRUtils::audioNeedsConvert(QString()));
    EXPECT_FALSE(VYRUtils::audioNeedsConvert("song.mp3"));
}

TEST(VYRUtils, FilterTypeListsForOpenPanels) {
    // The list holds the name, its first three letters, then both in lower case. A three-letter
    // name therefore appears twice in each case, and the duplicates are kept.
    EXPECT_EQ(VYRUtils::audioFilterTypes("WAV"), (QStringList{"WAV", "WAV", "wav", "wav"}));
    EXPECT_EQ(VYRUtils::videoFilterTypes("MPEG"), (QStringList{"MPEG", "MPE", "mpeg", "mpe"}));
    const QStringList all = VYRUtils::audioFilterTypes(gui::GuiString(gui::GuiKey("All")));
    EXPECT_GT(VYRUtils::quickTimeVersionLong(), 0x06517FFF);
    EXPECT_EQ(all.size(), 32);
    EXPECT_FALSE(all.contains("m4p"));
    EXPECT_TRUE(all.contains("aac"));
    EXPECT_TRUE(all.contains("flac") && all.contains("FLAC"));
    // The order of the list is fixed as well as its size; a type inserted before "m4a" moves this
    // index.
    EXPECT_EQ(all.indexOf("m4a"), 17);
    EXPECT_EQ(VYRUtils::videoFilterTypes(gui::GuiString(gui::GuiKey("All"))).size(), 8);
}

// The Add panels of the audio, MP3 and video windows with every type they take fit a screen of
// 1,280 x 800, at their least size and at the size they open at.
TEST(VYRUtils, AddPanelsWithEveryTypeFitASmallScreen) {
    const QString all = gui::GuiString(gui::GuiKey("All"));
    for (const QStringList& types :
         {VYRUtils::audioFilterTypes(all), VYRUtils::videoFilterTypes(all)}) {
        SCOPED_TRACE(types.join(u' ').toStdString());
        platform::kit::OpenPanel panel;  // as the windows' Add buttons make it
        panel.setAllowsMultipleSelection(true);
        panel.setCanChooseDirectories(true);
        panel.setAllowedFileTypes(types);
        QDialog* dialog = panel.dialog();
        // expandedTo takes the larger value of each dimension separately: a hint of 600 x 900 and
        // a minimum of 700 x 400 would give 700 x 900.
        const QSize least = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
        const QSize shown = dialog->sizeHint();
        for (const QSize size : {least, shown}) {
            EXPECT_LE(size.width(), 1280);
            EXPECT_LE(size.height(), 800);
        }
    }
}

TEST(VYRUtils, NoMacVersionAndEveryVersionTestAnswersNo) {
    EXPECT_TRUE(VYRUtils::currentOSXVersion().isNull());
    EXPECT_FALSE(VYRUtils::isX2orLater() || VYRUtils::isX3orLater() || VYRUtils::isX4orLater());
}

// Unlike the documents folder, this path has no trailing slash and no fallback to home, so callers
// must handle an empty answer.
TEST(VYRUtils, MusicFolderOnlyWhenItExists) {
    const std::filesystem::path home = QDir::homePath().toStdString();
    std::filesystem::remove_all(home / "Music");
    EXPECT_EQ(VYRUtils::getUserMusicDirectoryPath(), QString());
    std::filesystem::create_directory(home / "Music");
    EXPECT_EQ(VYRUtils::getUserMusicDirectoryPath(), Q(home / "Music"));
    std::filesystem::remove_all(home / "Music");
}

TEST(VYRUtils, LabelProgramStartsDetachedOnlyWhenSet) {
    platform::kit::UserDefaults& defaults = platform::kit::UserDefaults::standard();
    std::vector<QStringList> started;
    std::vector<bool> detached;
    // The hook answers in place of a real start and records what was asked for. Its first result
    // field reports whether the program started, and only "/missing" fails.
    platform::kit::Task::ScopedHook hook(
        [&](const QStringList& argv, const platform::kit::Task::Options& options) {
            started.push_back(argv);
            detached.push_back(options.detached);
            return platform::kit::Task::Result{argv.front() != "/missing", 0, {}};
        });
    constexpr uint32_t kLabelCreator = 0x41525444;  // 'ARTD'
    defaults.removeObjectForKey(gui::PYQLabelProgramKey);
    EXPECT_FALSE(VYRUtils::LaunchApplicationByCreator(kLabelCreator));
    // A setting of blanks counts as unset and must not reach the hook.
    defaults.setObjectForKey(QStringLiteral("  "), gui::PYQLabelProgramKey);
    EXPECT_FALSE(VYRUtils::LaunchApplicationByCreator(kLabelCreator));
    EXPECT_TRUE(started.empty());

    // The whole setting is one program path: spaces do not split it and no shell reads it, so the
    // semicolon and what follows stay part of a single argument.
    defaults.setObjectForKey(QStringLiteral("/opt/label maker/bin/labels; rm -rf ~"),
                             gui::PYQLabelProgramKey);
    EXPECT_TRUE(VYRUtils::LaunchApplicationByCreator(kLabelCreator));
    defaults.setObjectForKey(QStringLiteral("/missing"), gui::PYQLabelProgramKey);
    EXPECT_FALSE(VYRUtils::LaunchApplicationByCreator(kLabelCreator));
    // The failed start is recorded too, because the failure comes from the hook's answer and not
    // from an earlier check.
    EXPECT_EQ(started, (std::vector<QStringList>{{"/opt/label maker/bin/labels; rm -rf ~"},
                                                 {"/missing"}}));
    EXPECT_EQ(detached, (std::vector<bool>{true, true}));
    defaults.removeObjectForKey(gui::PYQLabelProgramKey);
}

TEST(MountedVolumes, RootComesFirstAndUnknownNumbersHaveNoSpace) {
    const platform::kit::MountedVolumes volumes;
    const std::vector<platform::kit::Volume> list = volumes.mountedVolumes();
    // An empty list is accepted, so the test also passes where no volume is reported.
    if (!list.empty()) {
        EXPECT_EQ(list.front().rootPath, "/");
        EXPECT_GT(volumes.totalBytes(list.front().id), 0u);
    }
    for (const platform::kit::Volume& volume : list)
        EXPECT_TRUE(volume.rootPath.startsWith(u'/')) << volume.rootPath.toStdString();
    EXPECT_EQ(volumes.freeBytes(0), 0u);
    EXPECT_EQ(volumes.totalBytes(-5), 0u);
}

}  // namespace
