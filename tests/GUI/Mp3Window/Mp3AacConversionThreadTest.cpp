// The MP3 layout's AAC conversion: files queued while the worker runs join its run, the
// results enter the layout on the main thread, a file that cannot be converted leaves nothing,
// and a model gone before the end takes nothing. No windows, so that ThreadSanitizer sees only
// the conversion's own threads.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <string>
#include <vector>

#include "GUI/LeftOut/CancelledConversion.h"
#include "GUI/Mp3Layout/Mp3LayoutCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

class Mp3AacConversionThreadTest : public ::testing::Test {
  protected:
    Mp3AacConversionThreadTest() {
        gui::tmpFolderMgr = std::make_unique<TempFolderMgr>(
            QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
    }
    ~Mp3AacConversionThreadTest() override {
        testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; }, 30000);
        gui::tmpFolderMgr.reset();
    }
    // A copy of the AAC tone made at build time.
    QString Aac(const std::string& name) {
        const auto path = scratch.Path() / name;
        std::filesystem::copy_file(QM_AAC_TONE, path);
        return QString::fromStdString(path.string());
    }
    // The AIFF files in the temporary folder.
    static std::vector<std::string> TemporaryAiffs() {
        const QString probe = gui::tmpFolderMgr->getTempFilePathBySizeDesiredName(1, "probe");
        const std::string folder = QFile::encodeName(QFileInfo(probe).absolutePath()).toStdString();
        QFile::remove(probe);
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.path().extension() == ".aif")
                files.push_back(entry.path().filename().string());
        return files;
    }
    testsupport::TempDir scratch;
};

TEST_F(Mp3AacConversionThreadTest, FilesQueuedDuringARunEnterTheLayoutTogetherAtItsEnd) {
    gui::Mp3LayoutCtlr model;
    model.setNewFilter(QStringLiteral("All"));
    const QString first = Aac("one.m4a");
    const QString second = Aac("two.m4a");
    scratch.WriteFile("bad.m4a", "no audio here");
    FS_Node* root = GetRootTreeNode(model.treeData());
    model.convertAACToAIFFParentNode(first, nullptr);
    model.convertAACToAIFFParentNode(second, root);
    model.convertAACToAIFFParentNode(QString::fromStdString((scratch.Path() / "bad.m4a").string()),
                                     nullptr);
    EXPECT_TRUE(model.isConvertingAAC());
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return !model.isConvertingAAC() && GetNumberOfChildren(root) == 2; }, 30000));
    EXPECT_EQ(model.nodesToEncodeArray().size(), 2u);
    EXPECT_EQ(SizeOfList(model.listRef()), 2u);
}

TEST_F(Mp3AacConversionThreadTest, AModelGoneBeforeTheEndTakesNothing) {
    const QString first = Aac("one.m4a");
    {
        gui::Mp3LayoutCtlr model;
        model.convertAACToAIFFParentNode(first, nullptr);
    }
    ASSERT_TRUE(testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; }, 30000));
    testsupport::pumpUntil([] { return false; }, 50);
}

// The sheet's Cancel gives up every file queued so far, whether it waits, converts or is
// converted: nothing enters the layout, no temporary file stays, and the run's end names
// them. A file queued afterwards has a run of its own.
TEST_F(Mp3AacConversionThreadTest, ACancelledConversionAddsNothingAndLeavesNoFile) {
    gui::Mp3LayoutCtlr model;
    model.setNewFilter(QStringLiteral("All"));
    testsupport::NotificationRecorder posts({gui::PYQ_FinishedConvertingAACToAIFFNotification,
                                             gui::PYQ_FilesAddedNotification,
                                             gui::PYQ_LayoutChangedNotification});
    const QString first = Aac("one.m4a");
    const QString second = Aac("two.m4a");
    FS_Node* root = GetRootTreeNode(model.treeData());
    model.convertAACToAIFFParentNode(first, nullptr);
    model.convertAACToAIFFParentNode(second, root);
    model.cancelAACConversion();
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] {
            return !model.isConvertingAAC() && platform::kit::liveWorkers() == 0 &&
                   !posts.received().empty();
        },
        30000));
    ASSERT_EQ(posts.received().size(), 1u);
    const platform::kit::Notification& end = posts.received().front();
    EXPECT_EQ(end.name, gui::PYQ_FinishedConvertingAACToAIFFNotification);
    EXPECT_TRUE(gui::conversionWasCancelled(end.userInfo));
    EXPECT_EQ(
        gui::leftOutOfUserInfo(end.userInfo),
        (gui::LeftOutFiles{gui::cancelledConversion(first), gui::cancelledConversion(second)}));
    EXPECT_EQ(GetNumberOfChildren(root), 0u);
    EXPECT_EQ(SizeOfList(model.listRef()), 0u);
    EXPECT_TRUE(model.nodesToEncodeArray().empty());
    EXPECT_EQ(TemporaryAiffs(), std::vector<std::string>{});

    model.convertAACToAIFFParentNode(Aac("three.m4a"), nullptr);
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return !model.isConvertingAAC() && GetNumberOfChildren(root) == 1; }, 30000));
    EXPECT_FALSE(gui::conversionWasCancelled(posts.received().back().userInfo));
}

}  // namespace
