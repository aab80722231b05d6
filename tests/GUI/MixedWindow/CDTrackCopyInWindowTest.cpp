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
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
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

TEST_F(CDTrackCopyInWindowTest, CdTracksAddedToTheListAreCopiedAsAiffAndLookedUp) {
    fs::path folder;
    const deviceRef drive = AudioCd(&folder);
    FakeCddb cddb;
    gui::setCddbClient(&cddb);
    platform::kit::UserDefaults::standard().setBoolForKey(true, gui::PYQUseCDDBKey);
    auto& w = NewWindow<gui::MixedModeWinCtlr>();
    gui::AudioLayoutCtlr& list = *w.audioList();
    ASSERT_TRUE(list.copyToHDOn());

    list.recursiveAddNodeChildrenRow(QString::fromStdString(folder.string()), -1);
    ASSERT_EQ(SizeOfList(list.listData()), 3u);
    EXPECT_EQ(gui::updatedDeviceList()->statusOfDevice(drive), gui::kDriveBurning);
    Until([&] { return !list.workers().copyWorkers().isSwapping(drive); }, "copy ended");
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

}  // namespace cdtrackcopyinwindow
}  // namespace mixedwindowtest
