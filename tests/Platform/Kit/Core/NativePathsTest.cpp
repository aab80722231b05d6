// Paths carried as text come back as the bytes the file system gave, whatever they are.

#include "Platform/Kit/Core/Files/NativePaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

namespace {

using platform::kit::nativePath;
using platform::kit::pathText;

TEST(NativePathsTest, EveryByteStringRoundTripsAndUtf8ReadsAsQtReadsIt) {
    const std::string paths[] = {
        "/music/readme.txt",
        "/music/caf\xC3\xA9 \xF0\x9F\x8E\xB5.mp3",
        "/music/caf\xE9.mp3",         // Latin-1
        "/d\xE9j\xE0/\x80\x81\xFF",   // every kind of stray byte
        "/cut\xC3",                   // a sequence cut short
        "/\xED\xA0\x80\xED\xB3\xA9",  // encoded surrogates, one of them the escape's own range
        "/\xC0\xAF",                  // an overlong slash
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // The comparison is on bytes: a plain UTF-8 decoding would turn a stray byte such as E9
        // into a replacement character, and the name could not be found again.
        EXPECT_EQ(nativePath(pathText(path)).toStdString(), path);
        // The way through a file URL must keep the same bytes, including those that are not valid
        // UTF-8.
        const QUrl url = platform::kit::fileUrlOfPath(pathText(path));
        EXPECT_EQ(nativePath(platform::kit::pathOfFileUrl(url).value_or(QString())).toStdString(),
                  path);
    }
    EXPECT_EQ(pathText(paths[1]), QString::fromUtf8(paths[1]));
    EXPECT_EQ(platform::kit::fileUrlOfPath(pathText(paths[1])),
              QUrl::fromLocalFile(QString::fromUtf8(paths[1])));
    // For display a stray byte is shown as its Latin-1 letter, so E9 appears as é. That text is
    // for reading and is not the form that leads back to the file.
    EXPECT_EQ(platform::kit::pathDisplayText(pathText(paths[2])),
              QStringLiteral("/music/caf\u00E9.mp3"));
    // A URL of another scheme names no local path, so there is no value rather than an empty text.
    EXPECT_FALSE(platform::kit::pathOfFileUrl(QUrl("http://example.invalid/a")).has_value());
}

TEST(NativePathsTest, FactsAreThoseOfThePathsOwnBytes) {
    testsupport::TempDir dir;
    const std::string folder = (dir.Path() / "d\xE9j\xE0").string();
    std::filesystem::create_directory(folder);
    // The names carry single Latin-1 bytes, so the test needs a file system that accepts arbitrary
    // bytes in a name.
    std::ofstream(folder + "/caf\xE9.txt") << "x";
    std::filesystem::create_symlink(folder + "/caf\xE9.txt", folder + "/link\xE9");
    EXPECT_TRUE(platform::kit::isFolderAtPath(pathText(folder)));
    EXPECT_FALSE(platform::kit::isFolderAtPath(pathText(folder + "/caf\xE9.txt")));
    // The question is about the link itself, not about the plain file it leads to.
    EXPECT_TRUE(platform::kit::isLinkAtPath(pathText(folder + "/link\xE9")));
    EXPECT_FALSE(platform::kit::isLinkAtPath(pathText(folder + "/caf\xE9.txt")));
    EXPECT_TRUE(platform::kit::existsAtPath(pathText(folder + "/caf\xE9.txt")));
    // This name would be displayed just like the existing one, but it spells é as C3 A9 and not
    // E9, so it is a different file.
    EXPECT_FALSE(platform::kit::existsAtPath(pathText(folder + "/caf\xC3\xA9.txt")));
}

}  // namespace
