// The source drive speed test of a drive-to-recorder copy over emulated drives whose source
// reads at a set speed: the measured rate, the proposal, the automatic lowering, Cancel and
// the cases where the copy goes on without a test.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QLabel>
#include <QSlider>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "GUI/Defaults/DefaultsKeys.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "tests/GUI/CopyWindow/CopyWindowFixture.h"
#include "tests/GUI/CopyWindow/ThreadTimeClock.h"
#include "tests/support/Kit/KitTesting.h"

namespace speedtesttest {

namespace fs = std::filesystem;
using namespace platform::emulator;
using platform::kit::UserDefaults;

constexpr uint32_t kReadRate = 900;  // blocks a second
constexpr uint32_t kLargestSession = 280000;

uint16_t X(uint16_t speed) {
    return static_cast<uint16_t>(speed * 176);
}

class SpeedTestTest : public copywindowtest::CopyWindowFixture {
  protected:
    SpeedTestTest() {
        UserDefaults::standard().setBoolForKey(true, gui::PYQTestSrcSpeedKey);
        UserDefaults::standard().setIntegerForKey(0, gui::PYQTestSrcPromptKey);
    }
    ~SpeedTestTest() override {
        UserDefaults::standard().setIntegerForKey(0, gui::PYQTestSrcPromptKey);
        UserDefaults::standard().setIntegerForKey(2048, gui::PYQCacheSizeKey);
    }

    // A CD-R recorder that also writes at 12x, on `interconnect`.
    static RecorderModel Recorder(const char* interconnect = "ATAPI") {
        RecorderModel m = CdRecorderModel();
        m.cdWriteSpeeds = {{X(52), 1}, {X(32), 1}, {X(24), 0}, {X(16), 0}, {X(12), 0}, {X(8), 0}};
        m.interconnect = interconnect;
        return m;
    }
    // A pressed CD of `blocks` zero blocks (a sparse file).
    std::shared_ptr<Medium> LongCd(uint32_t blocks) {
        const fs::path image = dir.Path() / "long.img";
        dir.WriteFile("long.img", "");
        fs::resize_file(image, uint64_t{blocks} * 2048);
        return DataCd(image);
    }
    // Source and recorder plugged, the source reading at kReadRate.
    Drives Start(std::shared_ptr<Medium> source, const char* interconnect = "ATAPI") {
        const Drives drives =
            NewWindowOverTwoDrives(std::move(source), MakeBlankMedium(BlankKind::CdR),
                                   Recorder(interconnect));
        registry->Recorder(IdOf(drives.source))->SetReadSpeed(kReadRate);
        return drives;
    }
    // Burn (directly, or through the hard disk), then Burn Disc in the options sheet at
    // `speed`.
    void BurnAt(int speed, bool throughHardDisk = false) {
        auto* toHD = window->outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton"));
        if (toHD->isChecked() != throughHardDisk)
            toHD->click();
        ASSERT_TRUE(window->BSburnDisc(nullptr));
        Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
        TakeUnderrunProtection(*window);
        auto* slider = window->outlet<QSlider>(QStringLiteral("BSspeedSlider"));
        slider->setValue(speed / 2);
        window->BSupdateSpeed(slider);
        ASSERT_EQ(window->burningSpeed, static_cast<uint32_t>(speed));
        // The measurement is timed by the clock of its own thread alone.
        exactTime.emplace(threadTime);
        scaleBefore = platform::kit::timeScale();
        platform::kit::setTimeScale(1.0);
        Button("BSburnDiscButton")->click();
        // The copy is not resumed before the test looked at the result: the window's
        // once-a-second timer, which resumes it, could fire in the same turn of the loop that
        // ends the measurement, before the test's look.
        window->stopSDSTimer();
    }
    void WaitForTestEnd() {
        Until([&] { return !window->speedTestRunning(); }, "measurement ended");
        exactTime.reset();
        platform::kit::setTimeScale(scaleBefore);
    }

    ThreadTimeClock threadTime;
    std::optional<engine::ScopedClock> exactTime;
    double scaleBefore = 1.0;
};

TEST_F(SpeedTestTest, TheWorkedCaseProposesTwelveXAndUpdateTakesIt) {
    Start(LongCd(kLargestSession));
    BurnAt(24);
    EXPECT_TRUE(Attached("SDSEvalWindow"));
    EXPECT_FALSE(Attached("burnOptionSheet"));
    WaitForTestEnd();
    Until([&] { return Attached("SDSResultsPanel"); }, "results sheet");
    // The drive's own speed, within 1 %.
    EXPECT_NEAR(window->extractSpeed, kReadRate, kReadRate / 100.0);
    EXPECT_EQ(window->extractSpeedInX, 12u);
    EXPECT_EQ(window->totalSectorsToCheck, kLargestSession / 4);
    EXPECT_EQ(window->newSpeed, 12);
    EXPECT_EQ(Text("SDSUpdateField"), "Update Source Speed to x speed");
    EXPECT_EQ(Text("SDSKBPerSecField"), "0");
    EXPECT_EQ(window->burningSpeed, 24u);
    // The copy itself is not this test's: the timer was stopped before it resumed it.
    Button("SDSUpdateSpeedButton")->click();
    EXPECT_FALSE(Attached("SDSResultsPanel"));
    EXPECT_EQ(window->burningSpeed, 12u);
    EXPECT_TRUE(window->readyToBurn);
    EXPECT_TRUE(window->doneCheckingSpeed);
}

TEST_F(SpeedTestTest, WithoutPromptingTheSliderMovesToTwelveX) {
    UserDefaults::standard().setIntegerForKey(1, gui::PYQTestSrcPromptKey);
    Start(LongCd(kLargestSession));
    BurnAt(24);
    WaitForTestEnd();
    EXPECT_FALSE(Attached("SDSResultsPanel"));
    EXPECT_TRUE(window->readyToBurn);
    EXPECT_EQ(window->burningSpeed, 12u);
    EXPECT_EQ(window->outlet<QSlider>(QStringLiteral("BSspeedSlider"))->value(), 6);
    EXPECT_EQ(window->currentRecommendedSpeed, 12);
}

TEST_F(SpeedTestTest, WithoutPromptingARecorderOnUsbKeepsItsSpeed) {
    UserDefaults::standard().setIntegerForKey(1, gui::PYQTestSrcPromptKey);
    Start(LongCd(kLargestSession), "USB");
    BurnAt(24);
    WaitForTestEnd();
    EXPECT_FALSE(Attached("SDSResultsPanel"));
    EXPECT_TRUE(window->readyToBurn);
    EXPECT_EQ(window->extractSpeedInX, 12u);
    EXPECT_EQ(window->burningSpeed, 24u);
}

TEST_F(SpeedTestTest, CancelCopiesAtTheChosenSpeed) {
    // 16 KB a x: the cache at 24x holds 110 blocks, less than the disc's one track.
    UserDefaults::standard().setIntegerForKey(16, gui::PYQCacheSizeKey);
    const fs::path iso = MakeIso("cancel");
    const auto [source, target] = Start(DataCd(iso));
    // Two blocks a second: the first read takes a minute of the drive's time.
    registry->Recorder(IdOf(source))->SetReadSpeed(2);
    BurnAt(24);
    Until([&] { return Attached("SDSEvalWindow"); }, "test sheet");
    Button("SDSCancelButton")->click();
    WaitForTestEnd();
    registry->Recorder(IdOf(source))->SetReadSpeed(0);
    EXPECT_FALSE(Attached("SDSResultsPanel"));
    EXPECT_TRUE(window->readyToBurn);
    EXPECT_EQ(window->burningSpeed, 24u);
    window->startSDSTimer();
    FinishBurn();
    EXPECT_EQ(window->burningSpeed, 24u);
    const std::string want = copywindowtest::Bytes(iso);
    EXPECT_TRUE(copywindowtest::Bytes(Export(target, "copied") / "disc.iso", want.size()) == want);
}

}  // namespace speedtesttest

namespace speedtesttest {

// Under xvfb-run with QM_SCREENSHOT_DIR set: the results sheet of the speed test.
TEST_F(SpeedTestTest, ScreenshotOfTheResultsSheet) {
    const char* folder = std::getenv("QM_SCREENSHOT_DIR");
    if (folder == nullptr)
        GTEST_SKIP() << "screenshots only under xvfb-run";
    Start(LongCd(kLargestSession));
    window->window()->move(20, 20);
    BurnAt(24);
    WaitForTestEnd();
    Until([&] { return Attached("SDSResultsPanel"); }, "results sheet");
    testsupport::pumpUntil([] { return false; }, 1500);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(screen.save(QString::fromUtf8(folder) + "/speed-test-results.png"));
    Button("SDSKeepSpeedButton")->click();
    EXPECT_EQ(window->burningSpeed, 24u);
}

}  // namespace speedtesttest

namespace speedtesttest {

// Without a test to run the copy starts at once at the chosen speed.
class NoSpeedTestTest : public SpeedTestTest {
  protected:
    void ExpectCopyWithoutTest(int speed, bool throughHardDisk = false) {
        UserDefaults::standard().setIntegerForKey(16, gui::PYQCacheSizeKey);
        const fs::path iso = MakeIso("untested");
        const auto [source, target] = Start(DataCd(iso));
        BurnAt(speed, throughHardDisk);
        EXPECT_FALSE(Attached("SDSEvalWindow"));
        WaitForTestEnd();
        FinishBurn();
        // The offer to keep the temporary image is answered before the window goes.
        if (throughHardDisk)
            Until([&] { return TemporaryImages().empty(); }, "temporary image deleted");
        EXPECT_EQ(window->burningSpeed, static_cast<uint32_t>(speed));
        const std::string want = copywindowtest::Bytes(iso);
        EXPECT_TRUE(copywindowtest::Bytes(Export(target, "copied") / "disc.iso", want.size()) ==
                    want);
    }
};

TEST_F(NoSpeedTestTest, SwitchedOffInThePreferences) {
    UserDefaults::standard().setBoolForKey(false, gui::PYQTestSrcSpeedKey);
    ExpectCopyWithoutTest(24);
    UserDefaults::standard().setBoolForKey(true, gui::PYQTestSrcSpeedKey);
}

TEST_F(NoSpeedTestTest, AtTheLowestSpeed) {
    ExpectCopyWithoutTest(8);
}

// The switch as a new drive entry has it: the recorder is fed from the temporary image, not
// from the source drive, which the read pass has already read whole.
TEST_F(NoSpeedTestTest, ThroughTheHardDisk) {
    ExpectCopyWithoutTest(24, true);
}

}  // namespace speedtesttest
