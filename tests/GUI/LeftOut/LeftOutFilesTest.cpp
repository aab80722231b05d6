/*
 * Checks how a path that cannot be taken is judged, worded and carried along. Real files, links,
 * pipes and modes in temporary directories are put to the judging functions, while the choice of
 * folders to name and the wording are tested on plain strings that need not exist on disk. The
 * kind cases and the walk test share one static directory, built before the first test of a suite
 * and only read by the tests. The permission tests must drop to an ordinary user before they make
 * their own directories. Lists of left-out files are also sent through the user info and back,
 * which must lose nothing.
 */
#include "GUI/LeftOut/LeftOutFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QVariantList>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Kit/Core/Files/NativePaths.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using gui::LeftOutReason;

// One entry of the shared directory and the verdict on it; an empty expected means that nothing
// about the kind of file stands in the way.
struct KindCase {
    const char* name;
    std::optional<LeftOutReason> expected;
};

// Serves both TEST_P and TEST_F. GoogleTest treats these as two suites, so the directory is built
// and deleted once for each. GetParam may be called only from the TEST_P cases.
class LeftOutKindTest : public ::testing::TestWithParam<KindCase> {
  protected:
    static void SetUpTestSuite() {
        dir = new testsupport::TempDir;
        dir->WriteFile("file.wav", "bytes");
        // The byte E9 before a full stop is not valid UTF-8. The file is found again only if its
        // name keeps its exact bytes on the way through QString and back.
        dir->WriteFile("caf\xE9.wav", "bytes");  // a Latin-1 name
        ::mkfifo((dir->Path() / "p\xEFpe").c_str(), 0600);
        fs::create_directory(dir->Path() / "folder");
        ::mkfifo((dir->Path() / "pipe").c_str(), 0600);
        fs::create_symlink(dir->Path() / "file.wav", dir->Path() / "to-file");
        fs::create_symlink(dir->Path() / "folder", dir->Path() / "to-folder");
        // Nothing named "gone" is ever made, so the link itself exists while its target does not.
        // That must read differently from "nothing", where there is not even a link.
        fs::create_symlink(dir->Path() / "gone", dir->Path() / "dangling");
        // A link to itself and the overlong chain below both make the system fail with ELOOP, so
        // the error code alone cannot tell kLinkLoop from kLinkChain.
        fs::create_symlink(dir->Path() / "loop", dir->Path() / "loop");
        fs::create_symlink("/dev/null", dir->Path() / "to-device");
        // chain0 -> chain1 -> ... -> chain99 -> file.wav: longer than the system follows.
        for (int i = 0; i < 100; ++i)
            fs::create_symlink(i == 99 ? "file.wav" : "chain" + std::to_string(i + 1),
                               dir->Path() / ("chain" + std::to_string(i)));
    }
    static void TearDownTestSuite() { delete dir; }
    // Static because SetUpTestSuite runs before any fixture object exists. It is not cleared on
    // teardown, so it may be used only between the two suite hooks.
    static testsupport::TempDir* dir;
};

testsupport::TempDir* LeftOutKindTest::dir = nullptr;

TEST_P(LeftOutKindTest, TheFileSystemSaysWhyAPathMakesNoTrack) {
    // QString::fromStdString would turn the stray bytes of the Latin-1 names into replacement
    // characters, and the path would then point at no file; pathText is used to keep them.
    const QString path = platform::kit::pathText((dir->Path() / GetParam().name).string());
    EXPECT_EQ(gui::fileKindProblem(path), GetParam().expected);
}

// The links to a good file, a folder and a device show that a link is judged by what it leads to,
// not as a link.
INSTANTIATE_TEST_SUITE_P(Kinds, LeftOutKindTest,
                         ::testing::Values(KindCase{"file.wav", std::nullopt},
                                           KindCase{"to-file", std::nullopt},
                                           KindCase{"folder", LeftOutReason::kFolder},
                                           KindCase{"to-folder", LeftOutReason::kFolder},
                                           KindCase{"pipe", LeftOutReason::kNotRegular},
                                           KindCase{"to-device", LeftOutReason::kNotRegular},
                                           KindCase{"dangling", LeftOutReason::kDanglingLink},
                                           KindCase{"loop", LeftOutReason::kLinkLoop},
                                           KindCase{"chain0", LeftOutReason::kLinkChain},
                                           KindCase{"nothing", LeftOutReason::kMissing},
                                           KindCase{"caf\xE9.wav", std::nullopt},
                                           KindCase{"p\xEFpe", LeftOutReason::kNotRegular}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a case
                             // name, and each must be unique: "to-file" becomes "to_file", and
                             // "file.wav" becomes "file_wav".
                             std::string name = info.param.name;
                             // The cast matters for the bytes E9 and EF: where char is signed they
                             // are negative, and passing such a value to isalnum is undefined.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Told apart from a file without sound, which the user would throw away.
TEST(LeftOutUnreadable, AFileTheUserMayNotReadIsNamedSo) {
    // Root reads files whatever their mode, so the test would prove nothing as root. This comes
    // before the directory is made, so that the user who changes the modes also owns the files.
    ASSERT_TRUE(testsupport::BecomeOrdinaryUser());
    const testsupport::TempDir dir;
    const fs::path file = dir.WriteFile("song.wav", "bytes");
    fs::permissions(file, fs::perms::none);
    EXPECT_EQ(gui::fileKindProblem(QString::fromStdString(file.string())),
              LeftOutReason::kNoReadPermission);
}

// The string table of the tests is empty: the texts are their keys.
// A folder the user may not list, or may list but not enter, reads as empty to a listing: it
// is named for what it is wherever a folder is judged.
TEST(LeftOutUnreadable, AFolderTheUserMayNotReadIsNamedSoNeverAsEmpty) {
    ASSERT_TRUE(testsupport::BecomeOrdinaryUser());
    const testsupport::TempDir dir;
    // The files go in before the modes change, since afterwards nothing could be written into the
    // first two folders. Each folder holds a file, so calling one empty would be false.
    dir.WriteFile("locked/song.wav", "bytes");
    dir.WriteFile("listed/song.wav", "bytes");
    dir.WriteFile("open/song.wav", "bytes");
    fs::permissions(dir.Path() / "locked", fs::perms::none);
    // Read without execute on a folder lets its names be listed, but nothing inside can be
    // reached.
    fs::permissions(dir.Path() / "listed", fs::perms::owner_read);
    // One whose names show is not said to be unreadable: it may not be opened.
    const std::pair<const char*, LeftOutReason> folders[] = {
        {"locked", LeftOutReason::kNoReadPermission},
        {"listed", LeftOutReason::kNoOpenPermission},
    };
    for (const auto& [name, reason] : folders) {
        SCOPED_TRACE(name);
        const QString path = QString::fromStdString((dir.Path() / name).string());
        EXPECT_EQ(gui::chosenFolderProblem(path), reason);
        EXPECT_EQ(gui::folderLeftOutReason(path), reason);
        // The walk's own words are dropped here: the expected item holds only path and reason,
        // because the file system already explains the failure.
        EXPECT_EQ(gui::leftOutOfWalk(path, "Permission denied"), (gui::LeftOutFile{path, reason}));
    }
    // The control case: the folder can be read and is not empty, so it is no problem when chosen,
    // and if nothing of it was taken the reason is the kind of its contents.
    const QString open = QString::fromStdString((dir.Path() / "open").string());
    EXPECT_EQ(gui::chosenFolderProblem(open), std::nullopt);
    EXPECT_EQ(gui::folderLeftOutReason(open), LeftOutReason::kNothingOfKind);
}

// Of a folder read, the inner folders in which nothing was taken or named are named, only the
// innermost of a branch; the folder read alone when nothing of it was.
TEST(LeftOutFolders, FoldersHoldingNothingAreNamedInnermostOrTheFolderReadAlone) {
    // A constant reason, so the checks below turn only on which folders are picked.
    const auto reason = [](const QString&) { return LeftOutReason::kNoTracks; };
    const std::vector<std::string> inner{"/in/a", "/in/a/b", "/in/c", "/in/d", "/in/d/e"};
    // /in/c holds a taken file, and /in/d is spared because /in/d/e holds one. /in/a and /in/a/b
    // hold nothing, and only the inner one is named. The trailing slash of the folder read must
    // make no difference.
    EXPECT_EQ(gui::foldersHoldingNothing("/in/", inner, {"/in/c/song.wav", "/in/d/e/x"},
                                         reason),
              (gui::LeftOutFiles{{"/in/a/b", LeftOutReason::kNoTracks}}));
    EXPECT_EQ(gui::foldersHoldingNothing("/in", inner, {}, reason),
              (gui::LeftOutFiles{{"/in", LeftOutReason::kNoTracks}}));
    // A folder that is itself among the paths already taken or named is not named a second time.
    EXPECT_EQ(gui::foldersHoldingNothing("/in", {"/in/a"}, {"/in/a"}, reason),
              gui::LeftOutFiles{});
    // A sibling whose name starts as the folder's is no part of it.
    EXPECT_EQ(gui::foldersHoldingNothing("/in", {"/in/a", "/in/ab"}, {"/in/ab/x"}, reason),
              (gui::LeftOutFiles{{"/in/a", LeftOutReason::kNoTracks}}));
    // The root already ends in a slash. If another were added, "/b" would not count as lying under
    // it, and the root would be named in place of "/a".
    EXPECT_EQ(gui::foldersHoldingNothing("/", {"/a"}, {"/b"}, reason),
              (gui::LeftOutFiles{{"/a", LeftOutReason::kNoTracks}}));
}

TEST(LeftOutLines, EachReasonHasItsOwnWords) {
    // kOther has no row because its text is not fixed: it is the words the item carries, as the
    // walk test checks. Four keys lack the "Left Out" prefix, so a key cannot be worked out from
    // its reason.
    const std::pair<LeftOutReason, const char*> table[] = {
        {LeftOutReason::kNotSound, "Left Out Not Sound"},
        {LeftOutReason::kNoSamples, "Left Out No Samples"},
        {LeftOutReason::kFolder, "Left Out Folder"},
        {LeftOutReason::kDanglingLink, "Dangling Link"},
        {LeftOutReason::kLinkLoop, "Link Loop"},
        {LeftOutReason::kLinkChain, "Link Chain Too Long"},
        {LeftOutReason::kNotRegular, "Not A Regular File"},
        {LeftOutReason::kNoReadPermission, "Left Out No Read Permission"},
        {LeftOutReason::kNoOpenPermission, "Left Out No Open Permission"},
        {LeftOutReason::kMissing, "Left Out Missing"},
        {LeftOutReason::kTrackLimit, "Left Out Track Limit"},
        {LeftOutReason::kNotConverted, "Left Out Not Converted"},
        {LeftOutReason::kNoTracks, "Left Out No Tracks"},
        {LeftOutReason::kFilter, "Left Out Filter"},
        {LeftOutReason::kNotMp3, "Left Out Not MP3"},
        {LeftOutReason::kNotJpeg, "Left Out Not JPEG"},
        {LeftOutReason::kNotMpeg, "Left Out Not MPEG"},
        {LeftOutReason::kNotMpeg1, "Left Out Not MPEG-1"},
        {LeftOutReason::kNotMpeg2, "Left Out Not MPEG-2"},
        {LeftOutReason::kEmptyFolder, "Left Out Empty Folder"},
        {LeftOutReason::kNothingOfKind, "Left Out Nothing Of Kind"},
        {LeftOutReason::kKindNotTaken, "Left Out Kind Not Taken"},
        {LeftOutReason::kNameTaken, "Left Out Name Taken"},
    };
    for (const auto& [reason, key] : table)
        EXPECT_EQ(gui::leftOutReasonText(reason), QString::fromLatin1(key));
}

// A name that is not UTF-8 is named as a disc would hold it.
TEST(LeftOutLines, ANameThatIsNotUtf8IsNamedReadably) {
    // The expected line shows the stray byte E9 as the character U+00E9, that is, read as Latin-1.
    const gui::LeftOutFiles files{
        {platform::kit::pathText(std::string("/music/caf\xE9.wav")), LeftOutReason::kNotSound}};
    EXPECT_EQ(gui::leftOutLines(files),
              QStringLiteral("/music/caf\u00E9.wav: ") +
                  gui::leftOutReasonText(LeftOutReason::kNotSound));
}

TEST(LeftOutLines, TheFirstTenAreNamedThenTheRestCounted) {
    // The counts sit on both sides of the limit: 10 files give ten lines, 11 give ten names and
    // one closing line, and 250 still give eleven lines.
    for (const int count : {0, 1, 10, 11, 250}) {
        SCOPED_TRACE(count);
        gui::LeftOutFiles files;
        for (int i = 0; i < count; ++i)
            files.push_back({QStringLiteral("/in/f%1.wav").arg(i), LeftOutReason::kNotSound});
        // Splitting an empty text yields one empty part, so without SkipEmptyParts a count of 0
        // would seem to give one line.
        const QStringList lines = gui::leftOutLines(files).split(u'\n', Qt::SkipEmptyParts);
        // An assertion that stops the test, since front and back below must not be called on an
        // empty list.
        ASSERT_EQ(lines.size(), std::min(count, 10) + (count > 10 ? 1 : 0));
        if (count > 0)
            EXPECT_EQ(lines.front(), QStringLiteral("/in/f0.wav: Left Out Not Sound"));
        if (count > 10)
            EXPECT_EQ(lines.back(), QStringLiteral("More Files Left Out"));
        // The user info carries the whole list, not just the ten that are named: all 250 files
        // must come back, in order.
        EXPECT_EQ(gui::leftOutOfUserInfo(gui::leftOutUserInfo(files)), files);
    }
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << QString::number(i);
    EXPECT_EQ(gui::firstLinesNamed(twelve),
              QStringLiteral("0\n1\n2\n3\n4\n5\n6\n7\n8\n9\nMore Files Left Out"));
    EXPECT_EQ(gui::firstLinesNamed(twelve.first(3)), QStringLiteral("0\n1\n2"));
    // With nothing left out the message stays as it is, without a trailing blank line.
    EXPECT_EQ(gui::withLeftOutLines(QStringLiteral("Message"), {}), QStringLiteral("Message"));
    EXPECT_EQ(gui::withLeftOutLines(QStringLiteral("Message"),
                                    {{QStringLiteral("/a"), LeftOutReason::kFolder}}),
              QStringLiteral("Message\n\n/a: Left Out Folder"));
}

// The short form names ten; the details name every one, to read whole and copy.
TEST(LeftOutLines, TheDetailsNameEveryFileWhenTheShortFormIsCut) {
    for (const int count : {0, 10, 11, 23}) {
        SCOPED_TRACE(count);
        gui::LeftOutFiles files;
        QStringList lines;
        for (int i = 0; i < count; ++i) {
            files.push_back({QStringLiteral("/in/f%1.wav").arg(i), LeftOutReason::kNotSound});
            lines << QStringLiteral("/in/f%1.wav: Left Out Not Sound").arg(i);
        }
        const QString details = gui::allLeftOutLines(files);
        // Details are empty up to ten files, when the short form has already named them all; from
        // eleven on they repeat the first ten as well.
        EXPECT_EQ(details, count > 10 ? lines.join(u'\n') : QString());
        EXPECT_EQ(gui::allLinesWhenCut(lines), details);
    }
}

// What the folder walk leaves out is named by what the file system says of it; anything
// else keeps the walk's words, and travels with them.
TEST_F(LeftOutKindTest, TheWalksItemsAreNamedByTheirKind) {
    auto path = [](const char* name) { return QString::fromStdString((dir->Path() / name).string()); };
    const QString why = QStringLiteral("folders nested too deep");
    // A folder or a regular file has nothing wrong with its kind, so these two keep the walk's
    // words under kOther. This differs from fileKindProblem, which calls a folder a problem.
    const std::pair<const char*, gui::LeftOutFile> table[] = {
        {"pipe", {path("pipe"), LeftOutReason::kNotRegular}},
        {"to-device", {path("to-device"), LeftOutReason::kNotRegular}},
        {"dangling", {path("dangling"), LeftOutReason::kDanglingLink}},
        {"loop", {path("loop"), LeftOutReason::kLinkLoop}},
        {"folder", {path("folder"), LeftOutReason::kOther, why}},
        {"file.wav", {path("file.wav"), LeftOutReason::kOther, why}},
    };
    for (const auto& [name, expected] : table) {
        const gui::LeftOutFile named = gui::leftOutOfWalk(path(name), why);
        EXPECT_EQ(named, expected) << name;
        // The expected item includes the words, so the round trip must keep them as well as the
        // path and reason.
        EXPECT_EQ(gui::leftOutOfUserInfo(gui::leftOutUserInfo({named})),
                  gui::LeftOutFiles{expected});
    }
    EXPECT_EQ(gui::leftOutReasonText(gui::leftOutOfWalk(path("folder"), why)), why);
}

TEST(LeftOutLines, AUserInfoWithoutAListOrWithAStrangeReasonNamesNothing) {
    EXPECT_TRUE(gui::leftOutOfUserInfo({}).empty());
    // The keys must match the ones the reader looks up; with a misspelt key the list would come
    // back empty without the reason 99 ever being judged.
    const QVariantMap strange{
        {QStringLiteral("LeftOutFiles"),
         QVariantList{QVariantMap{{QStringLiteral("Path"), QStringLiteral("/a")},
                                  {QStringLiteral("Reason"), 99}}}}};
    EXPECT_TRUE(gui::leftOutOfUserInfo(strange).empty());
}

}  // namespace
