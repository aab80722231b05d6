#include "GUI/Services/VYRUtils.h"

#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>

#include "Platform/Kit/Core/Volumes/Volumes.h"
#include "tests/GUI/support/FakeFreeSpace.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::Q;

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
        testsupport::FakeFreeSpace fake(7);
        fake.set(folder, 123456789012ull);
        fake.set(folder + "/inner/", 5);
        EXPECT_EQ(VYRUtils::freeBytesAtPath(folder), 123456789012ull);
        EXPECT_EQ(VYRUtils::freeBytesAtPath(folder + "/image.iso"), 123456789012ull);
        EXPECT_EQ(VYRUtils::freeBytesAtPath(folder + "/inner/a/b"), 5u);
        EXPECT_EQ(VYRUtils::freeBytesAtPath(folder + "-sibling"), 7u);
        EXPECT_EQ(VYRUtils::freeBytesAtPath(QString()), 0u);
        EXPECT_EQ(fake.questions(), 4);
    }
    // Gone with the fake: the volumes answer, and know no path two levels short.
    EXPECT_EQ(VYRUtils::freeBytesAtPath(folder + "/inner/a/b"), 0u);
}

TEST(VYRUtils, DocumentsFolderEndsWithASlashAndFallsBackToHome) {
    const std::filesystem::path home = QDir::homePath().toStdString();
    std::filesystem::remove_all(home / "Documents");
    EXPECT_EQ(VYRUtils::getUserDocumentDirectoryPath(), Q(home) + u'/');
    std::filesystem::create_directory(home / "Documents");
    EXPECT_EQ(VYRUtils::getUserDocumentDirectoryPath(), Q(home / "Documents") + u'/');
    std::filesystem::remove_all(home / "Documents");
}

TEST(MountedVolumes, RootComesFirstAndUnknownNumbersHaveNoSpace) {
    const platform::kit::MountedVolumes volumes;
    const std::vector<platform::kit::Volume> list = volumes.mountedVolumes();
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
