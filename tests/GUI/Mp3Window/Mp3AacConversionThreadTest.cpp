// The MP3 layout's AAC conversion: files queued while the worker runs join its run, the
// results enter the layout on the main thread, a file that cannot be converted leaves nothing,
// and a model gone before the end takes nothing. No windows, so that ThreadSanitizer sees only
// the conversion's own threads.

#include <gtest/gtest.h>

#include <filesystem>

#include "GUI/Mp3Layout/Mp3LayoutCtlr.h"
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

}  // namespace
