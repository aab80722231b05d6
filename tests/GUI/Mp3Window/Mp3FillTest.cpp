// A folder added to the MP3 CD through the Add panel is read on a worker and taken on the main
// thread a batch at a time: its files come in walk order, queued and listed as a read on the
// main thread would, nothing lost; a Cancel while they are taken leaves nothing of the folder
// behind (no item, no queue entry, no play-list entry, no temporary output).

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <string>

#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "tests/GUI/Mp3Window/Mp3WindowFixture.h"
#include "tests/support/SoundBytes.h"
#include "tests/support/Kit/KitTesting.h"

namespace mp3windowtest {
namespace mp3filltest {

using platform::kit::NotificationCenter;

class Mp3FillTest : public Mp3WindowFixture {
  protected:
    void SetUp() override { NewWindow(); }

    // An album of `discs` folders of `tracks` files each, WAV and MP3 in turn; a text file and
    // a protected AAC file among them, which are not taken.
    void Album(int discs, int tracks) {
        for (int disc = 0; disc < discs; ++disc) {
            for (int track = 0; track < tracks; ++track) {
                const std::string name = "album/disc" + std::to_string(disc) + "/t" +
                                         (track < 10 ? "0" : "") + std::to_string(track);
                // Sound as the names say: only such files enter.
                if (track % 2 == 0)
                    dir.WriteFile(name + ".wav", testsupport::WavBytes(250 + track));
                else
                    dir.WriteFile(name + ".mp3", testsupport::Mp3Bytes(1000 + track));
            }
        }
        dir.WriteFile("album/disc0/notes.txt", "text");
        dir.WriteFile("album/disc0/t05x.m4p", "protected");
    }
    void AddThroughPanel(const QStringList& paths) {
        Win().DLopenMp3PanelDidEnd(paths, platform::kit::kOKButton);
    }
    // The titles of the tree's files in its walk order.
    QStringList FilesInWalkOrder() {
        QStringList titles;
        for (FS_Node* file : gui::filesInWalkOrder(Model().treeData()))
            titles << QString::fromUtf8(GetTitleNode(file));
        return titles;
    }
    // The outputs waiting in the temporary folders.
    int TemporaryOutputs() {
        int count = 0;
        for (int16_t vid = 0; vid < 64; ++vid) {
            const QString folder = gui::tmpFolderMgr->getTempFolderPathByVID(vid);
            if (!folder.isEmpty())
                count += static_cast<int>(QDir(folder).entryList(QDir::Files).size());
        }
        return count;
    }
};

TEST_F(Mp3FillTest, AFolderComesInWalkOrderQueuedAndListedWithNothingLost) {
    constexpr int kDiscs = 3;
    constexpr int kTracks = 40;
    Album(kDiscs, kTracks);
    testsupport::NotificationRecorder refused({gui::PYQ_M4PMP3TracksAddedNotification});
    AddThroughPanel({PathOf("album")});
    EXPECT_TRUE(Win().isReadingFolders());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !Win().isReadingFolders(); }, 60000));

    FS_Node* album = Child(Root(), "album");
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(Titles(album), (QStringList{"disc0", "disc1", "disc2"}));
    const QStringList files = FilesInWalkOrder();
    ASSERT_EQ(files.size(), kDiscs * kTracks);
    // Every file is listed once, in the order the read met it.
    EXPECT_EQ(PlayList(), files);
    // The WAV files (every other one) are queued in that order too; their outputs are made
    // only when they are encoded.
    const auto& queue = Model().nodesToEncodeArray();
    ASSERT_EQ(queue.size(), static_cast<size_t>(kDiscs * kTracks / 2));
    for (size_t i = 0; i < queue.size(); ++i) {
        EXPECT_EQ(QString::fromUtf8(GetTitleNode(queue[i])), files[static_cast<int>(2 * i)]);
        EXPECT_TRUE(Model().encodeNodeDict().contains(queue[i]));
    }
    EXPECT_EQ(TemporaryOutputs(), 0);
    EXPECT_EQ(Model().totalItems(), static_cast<uint32_t>(kDiscs * kTracks + 2));
    EXPECT_EQ(refused.count(gui::PYQ_M4PMP3TracksAddedNotification), 1);
}

TEST_F(Mp3FillTest, ACancelWhileTheFolderIsTakenLeavesNothingOfItBehind) {
    Album(2, 60);
    // The protected file's refusal comes from a step of the folder's replay: Cancel there.
    int cancels = 0;
    NotificationCenter::defaultCenter().addObserver(this, gui::PYQ_M4PMP3TracksAddedNotification,
                                                    nullptr, [&](const auto&) {
                                                        ++cancels;
                                                        Win().PSImageCancel(nullptr);
                                                    });
    AddThroughPanel({PathOf("album"), PathOf("album/disc1/t01.mp3")});
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !Win().isReadingFolders(); }, 60000));
    NotificationCenter::defaultCenter().removeObserver(this);

    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(GetNumberOfChildren(Root()), 0u);
    EXPECT_TRUE(Model().nodesToEncodeArray().empty());
    EXPECT_TRUE(Model().encodeNodeDict().empty());
    EXPECT_TRUE(PlayList().isEmpty());
    EXPECT_EQ(TemporaryOutputs(), 0);

    // The layout takes the same folder afterwards, whole.
    AddThroughPanel({PathOf("album")});
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !Win().isReadingFolders(); }, 60000));
    EXPECT_EQ(PlayList().size(), 120);
    EXPECT_EQ(Model().nodesToEncodeArray().size(), 60u);
}

}  // namespace mp3filltest
}  // namespace mp3windowtest
