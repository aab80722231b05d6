// Two recordings burnt from the live-recording window to an emulated CD-R and read back.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QScrollArea>

#include <filesystem>

#include "GUI/DriveList/DeviceCallbacks.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/GUI/LiveAudioWindow/AiffSamples.h"
#include "tests/GUI/LiveAudioWindow/LiveAudioWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/RecordedBurnSettings.h"

namespace liveaudioburntest {
namespace {

namespace fs = std::filesystem;
using platform::kit::Sheet;

constexpr uint32_t kSecond = 44100;

// The 16-bit samples of track `track` (from 1) of the exported disc, as cd-info places it.
std::vector<int16_t> TrackSamples(const fs::path& out, int track, size_t count) {
    const isotest::ToolResult info = isotest::RunTool(
        {"cd-info", "--no-device-info", "--no-cddb", "--cue-file", (out / "disc.cue").string()});
    EXPECT_EQ(info.exitCode, 0) << info.errors;
    // "  1: 00:02:00  000000 audio  false  no    2        no" lists each track's LSN.
    const std::string tag = (track < 10 ? "  " : " ") + std::to_string(track) + ": ";
    const size_t at = info.output.find(tag);
    EXPECT_NE(at, std::string::npos) << info.output;
    // EXPECT_NE above lets the function run on, so this return is what keeps npos out of the
    // substr offset. The empty result then fails the caller's size check.
    if (at == std::string::npos)
        return {};
    // Parsing starts just past the tag. For the sample line above it gives msf 00:02:00, lsn 0 and
    // kind audio.
    std::istringstream line(info.output.substr(at + tag.size()));
    std::string msf;
    uint64_t lsn = 0;
    std::string kind;
    line >> msf >> lsn >> kind;
    EXPECT_EQ(kind, "audio") << info.output;
    const std::string bin = testsupport::ReadFile(out / "disc.bin");
    std::vector<int16_t> samples;
    for (size_t i = 0; i < count; ++i) {
        // Each sector holds 2352 bytes and each sample takes two, so with lsn 150 and i 3 the
        // sample starts at byte 352800 + 6 = 352806. Both channels count as samples, in the
        // interleaved order AiffSamples also returns.
        const size_t byte = lsn * 2352 + 2 * i;
        // Running off the end of the image gives a short vector rather than a bad read, and the
        // caller sees that as a size mismatch.
        if (byte + 1 >= bin.size())
            break;
        // CD audio is little-endian.
        samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bin[byte]) |
                                               static_cast<uint8_t>(bin[byte + 1]) << 8));
    }
    return samples;
}

class LiveAudioBurnTest : public liveaudiowindowtest::LiveAudioWindowFixture {
  protected:
    // The recorder with its blank CD-R is plugged in before Launch, and WaitForDiscs comes last,
    // so a test body can ask for the disc's info straight away.
    LiveAudioBurnTest() {
        recorder = Plug(platform::emulator::CdRecorderModel(),
                        platform::emulator::MakeBlankMedium(platform::emulator::BlankKind::CdR));
        Launch();
        WaitForDiscs();
    }

    // The reference Plug returned. The burn test uses it as the destination, to fetch the disc
    // info and, through IdOf, to reach the emulated medium.
    uint32_t recorder = 0;
};

// Goes from recording to burning to reading back: the samples in the two AIFF files must equal
// those at the start of tracks 1 and 2 on the exported disc. RecordFrames waits for at least the
// frames asked for, so lengths are taken from the files and not from the constants here.
TEST_F(LiveAudioBurnTest, TwoRecordingsAreBurntAsTwoAudioTracksOfTheirSamples) {
    InstallSound({Mic("mic", "Microphone", 2 * kSecond)});
    NewWindow();
    RecordFrames(kSecond + 4410);
    RecordFrames(2 * kSecond);
    ASSERT_EQ(TrackCount(), 2u);
    const QString first = TrackPath(0);
    const QString second = TrackPath(1);

    // Drive and disc info are set by hand in place of a choice in the window, and both must be
    // there before BSburnDisc.
    window->dstDriveRef = recorder;
    window->discInfo = gui::updatedDeviceList()->DDI_getDiscInfo(recorder);
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    auto* options = window->outlet<QDialog>(QStringLiteral("burnOptionSheet"));
    Until([&] { return Sheet::isAttached(options); }, "the options sheet");
    EXPECT_EQ(window->currentLayoutType, 12);
    TakeUnderrunProtection(*window);
    // Starting is a second step for a disc: BSburnDisc only brings up the options sheet, and the
    // burn waits for this call.
    window->BSstartDiscBurn(nullptr);
    const auto settings = projectwindowtest::recordBurnSettings(window->BPRef);
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->burnType, 0x202u);
    auto* panel = window->outlet<QScrollArea>(QStringLiteral("m_scrollView"));
    EXPECT_TRUE(panel->isHidden());  // out of the window while it burns
    auto* result = window->outlet<QDialog>(QStringLiteral("alertSheet"));
    Until([&] { return Sheet::isAttached(result); }, "the result sheet");
    EXPECT_TRUE(window->outlet<QLabel>(QStringLiteral("ASMsgField"))
                    ->text()
                    .startsWith(QStringLiteral("Burn Complete")));
    const fs::path out = dir.Path() / "disc";
    fs::create_directories(out);
    std::string error;
    // The medium is taken from the emulated recorder once the result sheet is up, so the burn has
    // ended before its contents are exported.
    const auto medium = registry->Recorder(IdOf(recorder))->CurrentMedium();
    ASSERT_NE(medium, nullptr);
    // Writes the disc.cue and disc.bin that TrackSamples reads, so the directory has to exist
    // first.
    ASSERT_TRUE(platform::emulator::ExportMedium(*medium, out.string(), &error)) << error;
    window->ASalertOk(nullptr);
    // The window counts as busy until the result sheet is answered and its work has wound down.
    // Only then is the panel expected back.
    Until([&] { return !window->isBusy(); }, "the window is idle");
    EXPECT_FALSE(panel->isHidden());

    // Pairs each take with its disc track in recording order; list indexes start at 0 but disc
    // tracks at 1.
    const std::vector<std::pair<QString, int>> tracks = {{first, 1}, {second, 2}};
    for (const auto& [path, track] : tracks) {
        SCOPED_TRACE(track);
        const std::vector<int16_t> recorded = liveaudiotest::AiffSamples(path.toStdString());
        // Only as many samples as the take holds are fetched, so whatever follows them in the
        // track, such as the rest of its last sector, is not compared.
        const std::vector<int16_t> burnt = TrackSamples(out, track, recorded.size());
        ASSERT_EQ(burnt.size(), recorded.size());
        EXPECT_TRUE(burnt == recorded);
    }
}

// With an image file as destination no options sheet is expected: BSburnDisc leads straight to the
// result sheet. The burn type also differs from the disc test's, 0x102 against 0x202.
TEST_F(LiveAudioBurnTest, ARecordingBurnsIntoAnImageFileAsAnAudioJob) {
    InstallSound({Mic("mic", "Microphone", kSecond)});
    NewWindow();
    RecordFrames(kSecond);
    ASSERT_EQ(TrackCount(), 1u);
    ChooseDestination(*window, kImageFileDeviceRef);
    window->cdImageWriterPath = testsupport::Q(dir.Path() / "live.qrz");
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    auto* result = window->outlet<QDialog>(QStringLiteral("alertSheet"));
    Until([&] { return Sheet::isAttached(result); }, "the result sheet");
    // Read while the result sheet is still attached, before ASalertOk lets the window finish with
    // the job.
    const auto settings = projectwindowtest::recordBurnSettings(window->BPRef);
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->burnType, 0x102u);
    window->ASalertOk(nullptr);
    Until([&] { return !window->isBusy(); }, "the window is idle");
    EXPECT_TRUE(fs::exists(dir.Path() / "live.qrz"));
    EXPECT_FALSE(window->outlet<QScrollArea>(QStringLiteral("m_scrollView"))->isHidden());
}

}  // namespace
}  // namespace liveaudioburntest
