// The source-file layer over POSIX paths: links, AppleDouble companions, forks, errors.

#include "Platform/Files/FS_FileWrapper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Base/EngineErrors.h"
#include "Platform/Files/AppleDouble.h"
#include "tests/Platform/Files/AppleDoubleBuilder.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kTypeText = 0x54455854;     // 'TEXT'
constexpr uint32_t kCreator = 0x74747874;      // 'ttxt'
constexpr uint32_t kSymlinkType = 0x736C6E6B;  // 'slnk'

class SourceFiles : public ::testing::Test {
  protected:
    SourceFiles() {
        dir.WriteFile("file.txt", "hello world");
        dir.WriteFile("folder/inside", "x");
        fs::create_symlink(dir.Path() / "folder", dir.Path() / "folder-link");
        fs::create_symlink(dir.Path() / "nowhere", dir.Path() / "dangling");
    }
    std::string At(const char* name) const { return (dir.Path() / name).string(); }

    testsupport::TempDir dir;
};

struct OpenCase {
    const char* name;
    bool symbolic;
    bool valid;
    bool folder;
    bool shortcut;
};

TEST_F(SourceFiles, OpensLinksAndItemsAsAsked) {
    const std::string folderLinkText = (dir.Path() / "folder").string();
    const std::string danglingText = (dir.Path() / "nowhere").string();
    const OpenCase cases[] = {
        {"file.txt", false, true, false, false},   {"folder", false, true, true, false},
        {"folder-link", false, true, true, false},  // the target: a folder
        {"folder-link", true, true, false, true},   // the link itself: a shortcut
        {"dangling", true, true, false, true},     {"dangling", false, false, false, false},
        {"missing", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.symbolic ? " symbolic" : ""));
        FS_FileWrapper w(nullptr, c.symbolic);
        const int16_t rc = w.SetFullPathName(At(c.name).c_str());
        EXPECT_EQ(rc, c.valid ? engine_error::kNone : engine_error::kSourceFileNotFound);
        EXPECT_EQ(w.IsValid(), c.valid);
        EXPECT_EQ(w.isFolder(), c.folder);
        EXPECT_EQ(w.isShortcut(), c.shortcut);
    }
    FS_FileWrapper link(At("folder-link").c_str(), true);
    EXPECT_EQ(link.dataSize(), folderLinkText.size());
    FS_FileWrapper dangling(At("dangling").c_str(), true);
    EXPECT_EQ(dangling.dataSize(), danglingText.size());
    ASSERT_EQ(dangling.Open(1, true), engine_error::kNone);
    std::string text(danglingText.size() + 8, '\0');
    EXPECT_EQ(dangling.Read(text.data(), static_cast<uint32_t>(text.size())), danglingText.size());
    EXPECT_EQ(text.substr(0, danglingText.size()), danglingText);
}

TEST_F(SourceFiles, CompanionSuppliesResourceForkAndFinderInfo) {
    const std::string rsrc = "resource-bytes-0123456789";
    dir.WriteFile("._file.txt", testsupport::MakeAppleDouble(rsrc, kTypeText, kCreator, 0x0100));
    dir.WriteFile("plain", "abc");

    FS_FileWrapper with(At("file.txt").c_str(), false);
    EXPECT_EQ(with.rsrcSize(), rsrc.size());
    EXPECT_EQ(with.fileType(), kTypeText);
    EXPECT_EQ(with.creatorType(), kCreator);
    EXPECT_EQ(with.FinderFlags(), 0x0100);
    ASSERT_EQ(with.Open(1, false), engine_error::kNone);
    std::string got(64, '\0');
    EXPECT_EQ(with.Read(got.data(), 64), rsrc.size());
    EXPECT_EQ(got.substr(0, rsrc.size()), rsrc);

    FS_FileWrapper without(At("plain").c_str(), false);
    EXPECT_EQ(without.rsrcSize(), 0u);
    EXPECT_EQ(without.fileType(), 0u);
    EXPECT_EQ(without.creatorType(), 0u);
    EXPECT_EQ(without.FinderFlags(), 0);
}

TEST_F(SourceFiles, SymlinkFileTypeMakesAShortcut) {
    dir.WriteFile("._file.txt", testsupport::MakeAppleDouble("", kSymlinkType, 0, 0));
    FS_FileWrapper w(At("file.txt").c_str(), false);
    EXPECT_TRUE(w.isShortcut());
    EXPECT_FALSE(w.isFolder());
}

TEST_F(SourceFiles, SeekAndReadFollowTheMark) {
    FS_FileWrapper w(At("file.txt").c_str(), false);
    char byte = 0;
    EXPECT_EQ(w.Read(&byte, 1), 0u);  // no fork open
    EXPECT_EQ(w.Seek(0, 2), 0);
    ASSERT_EQ(w.Open(1, true), engine_error::kNone);
    EXPECT_EQ(w.Seek(0, 2), 11);  // the fork's length
    EXPECT_EQ(w.Seek(6, 0), 6);
    EXPECT_EQ(w.Seek(1, 7), 7);  // any other origin: from the mark
    EXPECT_EQ(w.Seek(-2, 1), 5);
    char buf[16] = {};
    EXPECT_EQ(w.Read(buf, sizeof buf), 6u);
    EXPECT_STREQ(buf, " world");
    EXPECT_EQ(w.Read(buf, sizeof buf), 0u);
    EXPECT_EQ(w.Seek(-100, 0), 0);
    EXPECT_EQ(w.Close(), engine_error::kNone);
    EXPECT_EQ(w.Read(buf, sizeof buf), 0u);
}

TEST_F(SourceFiles, FoldersHaveNoForkToRead) {
    FS_FileWrapper w(At("folder").c_str(), false);
    EXPECT_EQ(w.Open(1, true), engine_error::kSourceFileNotFound);
}

// A named pipe has no writer here: opening it, as an item or as a companion, must not wait.
TEST_F(SourceFiles, NamedPipesNeverBlock) {
    ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(At("._file.txt").c_str(), 0600), 0);

    FS_FileWrapper withPipeCompanion(At("file.txt").c_str(), false);
    EXPECT_TRUE(withPipeCompanion.IsValid());
    EXPECT_EQ(withPipeCompanion.rsrcSize(), 0u);

    FS_FileWrapper pipe(At("pipe").c_str(), false);
    ASSERT_TRUE(pipe.IsValid());
    EXPECT_EQ(pipe.dataSize(), 0u);
    char byte = 0;
    if (pipe.Open(1, true) == engine_error::kNone) {
        EXPECT_EQ(pipe.Read(&byte, 1), 0u);
    }
}

// Found (its folder can be searched) but not readable: the fork cannot be opened.
bool UnreadableGivesNotFound(const std::string& path) {
    FS_FileWrapper w(path.c_str(), false);
    return w.IsValid() && w.Open(1, true) == engine_error::kSourceFileNotFound;
}

TEST_F(SourceFiles, UnreadableFileCannotBeOpened) {
    const auto path = dir.WriteFile("secret", "x");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    if (::geteuid() != 0) {
        EXPECT_TRUE(UnreadableGivesNotFound(path));
        return;
    }
    // Root reads every file: check as an unprivileged user in a child process.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                std::_Exit(2);
            std::_Exit(UnreadableGivesNotFound(path) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SourceFiles, DatesAreLocalTime) {
    FS_FileWrapper w(At("file.txt").c_str(), false);
    EXPECT_EQ(w.creationDate(nullptr), engine_error::kBadArgument);
    struct tm date {};
    ASSERT_EQ(w.modificationDate(&date), engine_error::kNone);
    struct stat st {};
    ASSERT_EQ(::stat(At("file.txt").c_str(), &st), 0);
    struct tm expected {};
    localtime_r(&st.st_mtime, &expected);
    EXPECT_EQ(date.tm_year, expected.tm_year);
    EXPECT_EQ(date.tm_min, expected.tm_min);
    EXPECT_EQ(date.tm_sec, expected.tm_sec);
    EXPECT_EQ(date.tm_gmtoff, expected.tm_gmtoff);

    FS_FileWrapper missing(At("missing").c_str(), false);
    struct tm untouched {};
    untouched.tm_year = 42;
    EXPECT_EQ(missing.creationDate(&untouched), engine_error::kNone);
    EXPECT_EQ(untouched.tm_year, 42);
}

TEST_F(SourceFiles, OpensByReferenceAndCopiesCatalogInfo) {
    FSRef ref{At("file.txt"), false};
    FS_FileWrapper w(&ref, nullptr);
    EXPECT_TRUE(w.IsValid());
    EXPECT_TRUE(w.isExisted());
    EXPECT_EQ(w.dataSize(), 11u);
    FSCatalogInfo info;
    EXPECT_EQ(w.GetFSCatalogInfo(nullptr, 4), engine_error::kBadArgument);
    EXPECT_EQ(w.GetFSCatalogInfo(&info, sizeof info + 50), engine_error::kNone);
    EXPECT_EQ(info.dataLogicalSize, 11u);

    info.dataLogicalSize = 99;
    FS_FileWrapper given(&ref, &info);
    EXPECT_EQ(given.dataSize(), 99u);

    FS_FileWrapper none(static_cast<const FSRef*>(nullptr), nullptr);
    EXPECT_FALSE(none.IsValid());
    FSRef gone{At("missing"), false};
    FS_FileWrapper missing(&gone, nullptr);
    EXPECT_FALSE(missing.IsValid());
}

TEST(AppleDouble, HostileHeadersAreIgnoredOrCut) {
    std::string good = testsupport::MakeAppleDouble("RSRC", kTypeText, kCreator, 1);
    auto parse = [](const std::string& bytes, uint64_t fileSize) {
        return platform::files::ParseAppleDouble(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                 bytes.size(), fileSize);
    };
    ASSERT_TRUE(parse(good, good.size()));
    EXPECT_EQ(parse(good, good.size())->rsrcLength, 4u);
    EXPECT_FALSE(parse(good.substr(0, 10), good.size()));
    std::string badMagic = good;
    badMagic[3] = 0;
    EXPECT_FALSE(parse(badMagic, badMagic.size()));
    // A resource fork running past the end is cut; entries past the buffer are ignored.
    const auto cut = parse(good, good.size() - 2);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->rsrcLength, 2u);
    std::string many = good;
    many[24] = '\xFF';
    many[25] = '\xFF';
    EXPECT_TRUE(parse(many, many.size()));
    const auto noFinder = parse(good.substr(0, 55), good.size());
    ASSERT_TRUE(noFinder);
    EXPECT_FALSE(noFinder->hasFinderInfo);
}

}  // namespace
