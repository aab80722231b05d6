#include "Platform/Kit/Widgets/Workspace/Workspace.h"

#include <gtest/gtest.h>

#include <QDir>

#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::Q;
using platform::kit::Workspace;

TEST(Workspace, IconsOfFoldersFilesAndExtensionsComeFromTheTheme) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "Music");
    const QString song = Q(dir.WriteFile("song.mp3", "ID3"));
    const QString photo = Q(dir.WriteFile("photo.jpg", "\xFF\xD8\xFF"));
    EXPECT_FALSE(Workspace::iconForFile(Q(dir.Path() / "Music")).isNull());
    EXPECT_FALSE(Workspace::folderIcon().isNull());
    EXPECT_FALSE(Workspace::iconForFile(song).isNull());
    EXPECT_FALSE(Workspace::iconForFile(photo).isNull());
    for (const char* extension : {"mp3", "jpg", "qrz-unknown-extension", ""}) {
        SCOPED_TRACE(extension);
        EXPECT_FALSE(Workspace::iconForFileType(QString::fromLatin1(extension)).isNull());
    }
    // A missing file still gets the icon its name suggests.
    EXPECT_FALSE(Workspace::iconForFile(Q(dir.Path() / "gone.wav")).isNull());
}

TEST(Workspace, PackagesAreFoldersByNameOrByTheirInfoFile) {
    testsupport::TempDir dir;
    struct Case {
        const char* path;
        bool folder;
        bool infoFile;
        bool package;
    };
    const Case cases[] = {
        {"Tool.app", true, false, true},         {"Tool.APP", true, false, true},
        {"Kit.bundle", true, false, true},       {"Kit.Framework", true, false, true},
        {"Ext.plugin", true, false, true},       {"Drv.kext", true, false, true},
        {"Inst.pkg", true, false, true},         {"Inst.mpkg", true, false, true},
        {"Plain", true, false, false},           {"Disguised", true, true, true},
        {"notes.app", false, false, false},      {"Apps.application", true, false, false},
        {"Missing.app-not", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::filesystem::path path = dir.Path() / c.path;
        if (c.folder)
            std::filesystem::create_directories(path);
        else
            dir.WriteFile(c.path, "text");
        if (c.infoFile)
            dir.WriteFile(std::string(c.path) + "/Contents/Info.plist", "<plist/>");
        EXPECT_EQ(Workspace::isFilePackageAtPath(Q(path)), c.package);
    }
    EXPECT_FALSE(Workspace::isFilePackageAtPath(Q(dir.Path() / "nothing.app")));
}

TEST(Workspace, OpeningFilesAndUrlsReachesTheOpener) {
    QList<QUrl> opened;
    Workspace::setOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    testsupport::TempDir dir;
    const QString log = Q(dir.WriteFile("log file.txt", "burn"));
    EXPECT_TRUE(Workspace::openFile(log));
    EXPECT_TRUE(Workspace::openURL(QUrl(QStringLiteral("https://example.org/help?x=1;rm -rf"))));
    EXPECT_FALSE(Workspace::openFile(QString()));
    EXPECT_FALSE(Workspace::openURL(QUrl()));
    Workspace::setOpener({});
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(log));
    EXPECT_EQ(opened[0].toLocalFile(), log);
    EXPECT_EQ(opened[1].toString(), QStringLiteral("https://example.org/help?x=1;rm -rf"));
}

}  // namespace
