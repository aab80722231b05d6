// Audio layouts burnt from the window to an emulated CD-R, read back by other tools: the
// CD-Text through cdrdao and cd-info, the balanced levels through sox.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QRegularExpression>

#include <filesystem>
#include <cmath>

#include "Engine/Burn/AudioTrackInfo.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Burn/ThreadCreation.h"
#include "Engine/BurnThreads/BurnStart.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/ProjectWindow/support/AudioWindowTesting.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/support/TempDir.h"

namespace projectwindowtest {
namespace audioburntest {

namespace fs = std::filesystem;
using platform::kit::Sheet;

// The audio window's start, as the audio CD window makes it: session at once, its tracks,
// and the CD-Text when the layout has some.
class BurningAudioWindow final : public ReferenceAudioWinCtlr {
  public:
    // Configures the burn in a fixed order. The reference from BP_Create must exist before any
    // BP_Set call can use it, and checkForCDText comes before useCDText is passed on. BP_Burn
    // comes last, once every setting and the base class's own start step are done.
    void BSstartDiscBurn(QObject* sender) override {
        validateBurningOptions();
        BPRef = BP_Create(0x200 | kLayoutAudio, &runTimeSharedData, 1);
        // A failed ASSERT returns only from this method, so after one BurnAndExport still goes on
        // to wait for the result sheet.
        ASSERT_NE(BPRef, 0u);
        BP_SetDstDevice(BPRef, dstDriveRef);
        BP_SetAudioList(BPRef, ALgetAudioListRef());
        BP_SetThreadCreatorCallback(BPRef, TC_ThreadCreateCB);
        BP_SetSAO(BPRef, true);
        BP_SetWriteSpeed(BPRef, dstDriveRef, static_cast<uint16_t>(burningSpeed));
        BP_SetCloseDisc(BPRef, true);
        checkForCDText();
        BP_SetDiscAudio_CDText(BPRef, audioList()->getDiscCDText());
        BP_SetEncodeCDText(BPRef, useCDText);
        BaseLayoutWinCtlr::BSstartDiscBurn(sender);
        ASSERT_EQ(BP_Burn(BPRef), 0);
    }
};

fs::path Tone(const fs::path& out, double seconds, double volume) {
    return SoxSine(out, seconds, volume);
}

class AudioBurnTest : public AudioRecorderFixture {
  protected:
    // The files become rows in the order given, so row 0 is the first file; the tests address
    // their tracks through Record on that basis.
    std::unique_ptr<BurningAudioWindow> Window(const std::vector<fs::path>& files) {
        auto w = OpenWindow<BurningAudioWindow>();
        AddTracks(*w, files);
        return w;
    }
    static AudioTrackInfo& Record(gui::BaseLayoutWinCtlr& w, int row) {
        return TrackRecordAt(w, row);
    }
    // Burn: the checks, the options sheet's Burn Disc, the result; then the disc as files.
    fs::path BurnAndExport(gui::BaseLayoutWinCtlr& w) {
        // The drive has to be set before the checks start, and the same field later becomes the
        // destination device in BSstartDiscBurn.
        w.dstDriveRef = recorder;
        w.discInfo = gui::updatedDeviceList()->DDI_getDiscInfo(recorder);
        w.startBurnChecks();
        auto* options = w.outlet<QDialog>(QStringLiteral("burnOptionSheet"));
        Until([&] { return Sheet::isAttached(options); }, "the options sheet");
        TakeUnderrunProtection(w);
        // Stands in for a click on the sheet's button. The call is virtual, so it reaches the
        // override in BurningAudioWindow, which ends by starting the burn.
        w.BSstartDiscBurn(nullptr);
        auto* result = w.outlet<QDialog>(QStringLiteral("alertSheet"));
        Until([&] { return Sheet::isAttached(result); }, "the result sheet");
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // failed burn the export and the closing of the sheet therefore still run.
        EXPECT_TRUE(w.outlet<QLabel>(QStringLiteral("ASMsgField"))
                        ->text()
                        .startsWith(QStringLiteral("Burn Complete")));
        // QM_KEEP_DISC names a directory for the exported disc, to look at after a run. Without it
        // the disc goes to a folder inside the test's own temporary directory.
        const fs::path out = qEnvironmentVariableIsSet("QM_KEEP_DISC")
                                 ? fs::path(qEnvironmentVariable("QM_KEEP_DISC").toStdString())
                                 : dir.Path() / "disc";
        fs::create_directories(out);
        std::string error;
        // The medium is looked up by the recorder's id while the result sheet is still up. A null
        // one is reported and skipped, so the export never dereferences it.
        const auto medium = registry->Recorder(IdOf(recorder))->CurrentMedium();
        EXPECT_NE(medium, nullptr);
        if (medium != nullptr)
            EXPECT_TRUE(platform::emulator::ExportMedium(*medium, out.string(), &error)) << error;
        // The result sheet has to be answered before the window can be waited on. Callers read
        // fields of the window after this returns, when it is no longer busy.
        w.ASalertOk(nullptr);
        Until([&] { return !w.isBusy(); }, "the window is idle");
        return out;
    }

    // Holds both the source tones and, by default, the exported disc. GoogleTest builds a new
    // fixture for each test, so the two tests do not share it.
    testsupport::TempDir dir;
};

// Fills in the disc's and the tracks' texts, burns, and looks for the same strings in two exported
// descriptions of the disc, disc.toc and disc.cue. Each is also parsed by a separate tool, so a
// malformed file fails on the exit code before any text is compared.
TEST_F(AudioBurnTest, CDTextBurntSessionAtOnceIsReadBackByCdrdaoAndCdInfo) {
    auto w = Window({Tone(dir.Path() / "a.wav", 1.0, 0.3), Tone(dir.Path() / "b.wav", 1.0, 0.3),
                     Tone(dir.Path() / "c.wav", 1.0, 0.3)});
    // A reference to the list's own record, the one BSstartDiscBurn hands to
    // BP_SetDiscAudio_CDText, so the texts must be stored before the burn.
    AudioCDText& disc = *w->audioList()->getDiscCDText();
    gui::StoreCDTextField(disc.title, QStringLiteral("Night Ferry"));
    gui::StoreCDTextField(disc.performer, QStringLiteral("The Lanterns"));
    const char* titles[] = {"Morning Light", "Harbour Song", "Quiet Hours"};
    const char* performers[] = {"Ada Marsh", "The Lanterns", "Ben Ruiz"};
    // Only title and performer are set. The other fields are left alone, which is what the
    // composer check at the end relies on.
    for (int row = 0; row < 3; ++row) {
        gui::StoreCDTextField(Record(*w, row).cdTextTitle, QString::fromLatin1(titles[row]));
        gui::StoreCDTextField(Record(*w, row).cdTextPerformer,
                              QString::fromLatin1(performers[row]));
    }
    const fs::path out = BurnAndExport(*w);
    // The test never sets this flag itself; it has to have become true on the way through the
    // burn.
    EXPECT_TRUE(w->useCDText);

    // cdrdao parses the CD-Text blocks of the toc (its show-toc prints the tracks, not the
    // texts); cd-info reads the texts back from the cue sheet.
    const isotest::ToolResult toc =
        isotest::RunTool({"cdrdao", "show-toc", (out / "disc.toc").string()});
    // Both streams are joined, so the search does not depend on which one the tool prints its
    // listing to.
    const std::string shown = toc.output + toc.errors;
    ASSERT_EQ(toc.exitCode, 0) << shown;
    // The search is literal, and the two spaces before the 3 are part of the tool's output.
    // Finding track 3 shows that the whole layout was parsed.
    EXPECT_NE(shown.find("TRACK  3"), std::string::npos) << shown;
    const std::string tocText = testsupport::ReadFile(out / "disc.toc");
    const isotest::ToolResult cue = isotest::RunTool(
        {"cd-info", "--no-device-info", "--no-cddb", "--cue-file", (out / "disc.cue").string()});
    ASSERT_EQ(cue.exitCode, 0) << cue.errors;
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(titles[n]);
        EXPECT_NE(cue.output.find(std::string("TITLE: ") + titles[n]), std::string::npos)
            << cue.output;
        EXPECT_NE(cue.output.find(std::string("PERFORMER: ") + performers[n]), std::string::npos);
        EXPECT_NE(tocText.find(std::string("TITLE \"") + titles[n] + "\""), std::string::npos)
            << tocText;
        EXPECT_NE(tocText.find(std::string("PERFORMER \"") + performers[n] + "\""),
                  std::string::npos);
    }
    EXPECT_NE(cue.output.find("TITLE: Night Ferry"), std::string::npos);
    EXPECT_NE(cue.output.find("PERFORMER: The Lanterns"), std::string::npos);
    EXPECT_NE(tocText.find("TITLE \"Night Ferry\""), std::string::npos);
    // Empty fields went out as "-", so every track has all five.
    EXPECT_STREQ(Record(*w, 0).cdTextComposer, "-");
}

// The root-mean-square level of the first second of each track of the exported disc, as sox
// reads the cut of disc.bin.
std::vector<double> TrackLevels(const fs::path& out, int tracks) {
    // A cue time is minutes:seconds:frames with 75 frames to the second, so 00:02:10 is 2 * 75 +
    // 10 = 160 frames and starts at byte 160 * 2352 = 376320. The cut is 75 frames, or 176400
    // bytes: one second of 16-bit stereo at 44100 Hz. With -c, argv[0] is "-c" itself, so the
    // paths begin at argv[1].
    const isotest::ToolResult cut = isotest::RunTool(
        {"python3", "-c",
         "import re, sys\n"
         "cue = open(sys.argv[1]).read()\n"
         "starts = [int(m) * 4500 + int(s) * 75 + int(f) for m, s, f in "
         "re.findall(r'INDEX 01 (\\d+):(\\d+):(\\d+)', cue)]\n"
         "data = open(sys.argv[2], 'rb').read()\n"
         "for n, start in enumerate(starts):\n"
         "    open(sys.argv[3] + str(n) + '.raw', 'wb').write(data[start * 2352:(start + 75) * 2352])\n",
         (out / "disc.cue").string(), (out / "disc.bin").string(), (out / "track").string()});
    EXPECT_EQ(cut.exitCode, 0) << cut.errors;
    std::vector<double> levels;
    for (int n = 0; n < tracks; ++n) {
        // Raw samples carry no header, so rate, encoding, width, channels and byte order must all
        // be given. The -n discards the audio and leaves only the figures of stat.
        const isotest::ToolResult stat = isotest::RunTool(
            {"sox", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "2", "-L",
             (out / ("track" + std::to_string(n) + ".raw")).string(), "-n", "stat"});
        EXPECT_EQ(stat.exitCode, 0) << stat.errors;
        const QRegularExpression rms(QStringLiteral("RMS\\s+amplitude:\\s+([0-9.]+)"));
        // The stat effect reports on the error stream, hence both streams are searched.
        const auto match = rms.match(QString::fromStdString(stat.errors + stat.output));
        EXPECT_TRUE(match.hasMatch()) << stat.errors;
        // Without a match the captured text is empty and converts to 0, so the vector still has
        // one entry per track and the level comparison fails instead of the indexing.
        levels.push_back(match.captured(1).toDouble());
    }
    return levels;
}

// Balancing should bring both tones to one level: 0.2 * 1.5 and 0.4 * 0.75 are both 0.3. The gains
// are checked first in the track records and then in the samples on the disc, so a gain that was
// computed but not applied would be noticed.
TEST_F(AudioBurnTest, ABalancedBurnWritesTheTracksAtTheirGains) {
    auto w = Window({Tone(dir.Path() / "quiet.wav", 1.0, 0.2),
                     Tone(dir.Path() / "loud.wav", 1.0, 0.4)});
    w->outlet<QCheckBox>(QStringLiteral("Audio_Option_VolumeBalanceSwitch"))->setChecked(true);
    // setChecked emits no clicked signal, so the window's handler is called directly.
    w->ALtoggleVolumeBalance(nullptr);
    const fs::path out = BurnAndExport(*w);
    const float quietGain = Record(*w, 0).gain;
    const float loudGain = Record(*w, 1).gain;
    EXPECT_NEAR(quietGain, 1.5F, 0.01F);
    EXPECT_NEAR(loudGain, 0.75F, 0.01F);
    const std::vector<double> levels = TrackLevels(out, 2);
    ASSERT_EQ(levels.size(), 2u);
    // The sources' levels are 0.2 and 0.4 of full scale (a sine's RMS is 1/sqrt 2 of that).
    EXPECT_NEAR(levels[0], 0.2 * quietGain / std::sqrt(2.0), 0.005);
    // With a gain of 0.75 this expects about 0.3 / 1.414 = 0.212.
    EXPECT_NEAR(levels[1], 0.4 * loudGain / std::sqrt(2.0), 0.005);
    // Without balancing this ratio would be 0.2 / 0.4 = 0.5, far outside the tolerance.
    EXPECT_NEAR(levels[0] / levels[1], 1.0, 0.02);
}

}  // namespace audioburntest
}  // namespace projectwindowtest
