// Tracks of an emulated audio CD, as a GVFS cdda mount shows them, added to a window's audio
// list: copied to disk by the list's workers into AIFF files, then looked up.

#include <gtest/gtest.h>

#include <QFile>

#include "Engine/Audio/AudioFileHeaders.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/AudioLayout/AudioTrackWorkers.h"
#include "GUI/AudioWorkers/CDTrackCopyWorkers.h"
#include "GUI/AudioWorkers/CddbTitleUpdate.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "tests/GUI/MixedWindow/MixedWindowFixture.h"

namespace mixedwindowtest {
namespace cdtrackcopyinwindow {

using namespace platform::emulator;
namespace fs = std::filesystem;

class FakeCddb final : public gui::CddbClient {
  public:
    void getCDDBInfoView(deviceRef drive, const void*) override { asked.push_back(drive); }
    QVariantMap getCDDBDiscDict() override { return {}; }
    void clearCDDBDictAndArray() override {}
    std::vector<deviceRef> asked;
};

class CDTrackCopyInWindowTest : public MixedWindowFixture {
  protected:
    ~CDTrackCopyInWindowTest() override { gui::setCddbClient(nullptr); }
    // An audio CD of three 3-second tracks and its GVFS folder, whose files hold the tracks.
    deviceRef AudioCd(fs::path* folder) {
        std::vector<std::string> paths;
        for (int n = 1; n <= 3; ++n) {
            std::string samples(3 * 176400, '\0');
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<char>(i * 3 + i / 333 + static_cast<size_t>(n) * 17);
            pcm.push_back(samples);
            paths.push_back(
                dir.WriteFile("cd" + std::to_string(n) + ".wav", Wave(samples)).string());
        }
        std::string error;
        const deviceRef drive = PlugAndLaunch(MakeAudioMedium(paths, &error));
        char node[64] = {};
        EXPECT_EQ(GDT_GetBSDPath(drive, node, sizeof node, false), 0);
        *folder = dir.Path() / "gvfs" / (std::string("cdda:host=") + node);
        for (int n = 1; n <= 3; ++n)
            dir.WriteFile(
                fs::relative(*folder / ("Track " + std::to_string(n) + ".wav"), dir.Path())
                    .string(),
                Wave(pcm[static_cast<size_t>(n - 1)]));
        return drive;
    }
    testsupport::NotificationRecorder posts{
        {gui::PYQ_AudioSwappingFinishedNotification, gui::PYQ_FinishedDraggingCDDBNotification}};
};

// Both routes that take a CD's tracks into the list: the folder, as a drop gives it, and
// the tracks chosen in the Add panel.
enum class Route { kFolder, kAddPanel };

class CDTrackCopyRouteTest : public CDTrackCopyInWindowTest,
                             public testing::WithParamInterface<Route> {};

// Each track is copied and looked up, and stands for the CD's track: a project keeps that,
// not the copy that goes with the temporary folder.
TEST_P(CDTrackCopyRouteTest, CdTracksAddedToTheListAreCopiedAsAiffAndLookedUp) {
    fs::path folder;
    const deviceRef drive = AudioCd(&folder);
    FakeCddb cddb;
    gui::setCddbClient(&cddb);
    platform::kit::UserDefaults::standard().setBoolForKey(true, gui::PYQUseCDDBKey);
    auto& w = NewWindow<gui::MixedModeWinCtlr>();
    gui::AudioLayoutCtlr& list = *w.audioList();
    ASSERT_TRUE(list.copyToHDOn());
    ASSERT_TRUE(w.swapAudioToHD);

    std::vector<fs::path> tracks;
    for (int n = 1; n <= 3; ++n)
        tracks.push_back(folder / ("Track " + std::to_string(n) + ".wav"));
    if (GetParam() == Route::kFolder) {
        list.recursiveAddNodeChildrenRow(QString::fromStdString(folder.string()), -1);
    } else {
        QStringList chosen;
        for (const fs::path& track : tracks)
            chosen << QString::fromStdString(track.string());
        w.openAudioPanelDidEndLayout(platform::kit::kOKButton, chosen);
        Until([&] { return SizeOfList(list.listData()) == 3; }, "the chosen tracks added");
    }
    ASSERT_EQ(SizeOfList(list.listData()), 3u);
    // The panel's route starts the copies once every chosen file is in: wait for their end.
    Until(
        [&] {
            return posts.count(gui::PYQ_AudioSwappingFinishedNotification) > 0 &&
                   !list.workers().copyWorkers().isSwapping(drive);
        },
        "copy ended");
    Until([&] { return !cddb.asked.empty(); }, "lookup asked");

    EXPECT_EQ(gui::updatedDeviceList()->statusOfDevice(drive), gui::kDriveReady);
    EXPECT_EQ(cddb.asked, std::vector<deviceRef>{drive});
    EXPECT_EQ(posts.count(gui::PYQ_AudioSwappingFinishedNotification), 1);
    for (uint16_t row = 0; row < 3; ++row) {
        FS_Node* node = NodeAtIndex(list.listData(), row);
        const AudioTrackInfo* info = gui::TrackRecord(node);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->bCopyPending, 0u);
        EXPECT_EQ(info->seconds, 3u) << "the record is rebuilt from the AIFF";
        const std::string path = GetFullPathNameNode(node);
        EXPECT_TRUE(gui::tmpFolderMgr->isInsideTempFolder(QString::fromStdString(path)));
        ASSERT_NE(OriginPathNode(node), nullptr) << row;
        EXPECT_EQ(fs::path(OriginPathNode(node)), tracks[row]);
        std::string samples = pcm[row];
        for (size_t i = 0; i + 1 < samples.size(); i += 2)
            std::swap(samples[i], samples[i + 1]);
        const std::string aiff = testsupport::ReadFile(path);
        ASSERT_EQ(aiff.size(), AiffHeader::kBytes + samples.size());
        EXPECT_EQ(aiff.substr(0, 4), "FORM");
        EXPECT_TRUE(aiff.compare(AiffHeader::kBytes, samples.size(), samples) == 0) << row;
    }
    platform::kit::UserDefaults::standard().removeObjectForKey(gui::PYQUseCDDBKey);
}

INSTANTIATE_TEST_SUITE_P(Routes, CDTrackCopyRouteTest,
                         testing::Values(Route::kFolder, Route::kAddPanel),
                         [](const testing::TestParamInfo<Route>& info) {
                             return info.param == Route::kFolder ? "Folder" : "AddPanel";
                         });

}  // namespace cdtrackcopyinwindow
}  // namespace mixedwindowtest
