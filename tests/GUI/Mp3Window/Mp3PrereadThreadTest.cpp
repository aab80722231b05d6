// The MP3 layout's folder read ahead on a worker: the worker decides each file by a copy of the
// switch and the filter, and everything that touches the model (queueing, listing, the
// notifications) waits for the main thread, in the read's order; a model gone before its steps
// run is never touched. No windows, so that ThreadSanitizer sees only the fill's own threads.

#include <gtest/gtest.h>

#include "GUI/LayoutFill/LayoutFiller.h"
#include "GUI/Mp3Layout/Mp3LayoutCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/SoundBytes.h"
#include "tests/support/TempDir.h"

namespace {

using gui::layoutfill::LayoutFiller;

// Writes an album of mixed files and reads it ahead through a LayoutFiller, whose worker reads
// while the test's thread pumps the main-thread steps. One test lets the steps fill the model and
// counts the result; the other destroys the model before pumping. The temporary folder manager is
// a global that has to outlast the workers.
class Mp3PrereadThreadTest : public ::testing::Test {
  protected:
    Mp3PrereadThreadTest() {
        gui::tmpFolderMgr = std::make_unique<TempFolderMgr>(
            QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
        // Even numbers give WAV files in part0 and part2, odd ones MP3 files in part1 and part3:
        // 100 of each kind, 50 to a folder. Counting from 1000 keeps the names equally long, so
        // they sort by number.
        for (int i = 0; i < 200; ++i) {
            const std::string name =
                "album/part" + std::to_string(i % 4) + "/s" + std::to_string(1000 + i);
            if (i % 2 == 0)
                scratch.WriteFile(name + ".wav", testsupport::WavBytes(25));
            else
                scratch.WriteFile(name + ".mp3", testsupport::Mp3Bytes(1000));
        }
        scratch.WriteFile("album/notes.txt", "text");
        scratch.WriteFile("album/locked.m4p", "protected");
        album = (scratch.Path() / "album").string();
    }
    ~Mp3PrereadThreadTest() override {
        // Workers must end before the manager goes. The scratch folder is a member, destroyed
        // after this body, so its files also outlast them.
        testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; }, 30000);
        gui::tmpFolderMgr.reset();
    }
    testsupport::TempDir scratch;
    std::string album;
};

TEST_F(Mp3PrereadThreadTest, TheReadDecidesOnTheWorkerAndTheModelIsTouchedOnTheMainThread) {
    gui::Mp3LayoutCtlr model;
    model.setNewFilter(QStringLiteral("All"));
    testsupport::NotificationRecorder refused({gui::PYQ_M4PMP3TracksAddedNotification});
    auto preread = model.prereadFolder(album);
    FS_Node* folder = initNode(nullptr, "album", nullptr, false);
    bool done = false;
    // The replay stands ahead of the step that iterates the folder, so the read's results are
    // there when the model asks for them.
    LayoutFiller filler(LayoutFiller::ReadingOf({preread}),
                        {LayoutFiller::ReplayOf(preread), LayoutFiller::Once([&] {
                             EXPECT_EQ(model.CCIterateFolder(FSRef{album, false}, folder), 0);
                             EXPECT_EQ(AddTreeNode(model.treeData(), folder, nullptr), 0);
                         })},
                        {}, {}, [&](LayoutFiller::End) { done = true; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return done; }, 60000));
    EXPECT_TRUE(preread->taken());
    // Just part0 to part3 become children; notes.txt and locked.m4p get no node.
    EXPECT_EQ(GetNumberOfChildren(folder), 4u);
    EXPECT_EQ(SizeOfList(model.listRef()), 200u);
    EXPECT_EQ(model.nodesToEncodeArray().size(), 100u);
    EXPECT_EQ(model.encodeNodeDict().size(), 100u);
    // The 200 sounds and the two other files together; the protected one accounts for the single
    // notification below.
    EXPECT_EQ(model.totalItems(), 202u);
    EXPECT_EQ(refused.count(gui::PYQ_M4PMP3TracksAddedNotification), 1);
}

TEST_F(Mp3PrereadThreadTest, AModelGoneBeforeTheStepsIsNeverTouched) {
    // Declared outside the block so that the filler outlives the model, whose scope closes before
    // anything is pumped.
    std::unique_ptr<LayoutFiller> filler;
    bool done = false;
    {
        gui::Mp3LayoutCtlr model;
        model.setNewFilter(QStringLiteral("All"));
        auto preread = model.prereadFolder(album);
        filler = std::make_unique<LayoutFiller>(
            LayoutFiller::ReadingOf({preread}),
            std::vector<LayoutFiller::Step>{LayoutFiller::ReplayOf(preread)},
            gui::layoutfill::FillSheet{}, nullptr, [&](LayoutFiller::End) { done = true; });
    }
    ASSERT_TRUE(testsupport::pumpUntil([&] { return done; }, 60000));
    // The end callback refers to done, which is declared later and would be destroyed first, so
    // the filler is dropped here by hand.
    filler.reset();
}

}  // namespace
