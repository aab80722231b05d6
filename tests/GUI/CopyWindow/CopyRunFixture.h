#pragma once
// The copy window's copies run over emulated drives: the options sheet's switches set as a
// person clicks them, the result sheet or alert read, the source read into an own image.

#include <gtest/gtest.h>

#include <QCheckBox>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/GUI/CopyWindow/CopyWindowFixture.h"

namespace copywindowtest {
namespace copyrun {

namespace fs = std::filesystem;
using namespace platform::emulator;

class CopyRunTest : public CopyWindowFixture {
  protected:
    // The exported disc.iso of `drive` begins with the ISO's bytes.
    void ExpectIsoCopied(deviceRef drive, const fs::path& iso, const std::string& folder) {
        const fs::path out = Export(drive, folder);
        const std::string want = Bytes(iso);
        EXPECT_TRUE(Bytes(out / "disc.iso", want.size()) == want);
        // The copy's file system reads back whole.
        const QString listing = Tool("isoinfo", {"-R", "-l", "-i", QPath(out / "disc.iso")});
        EXPECT_TRUE(listing.contains("data.bin")) << listing.toStdString();
    }
    // A copy through a temporary image that ended early: no image, the drive the ready source.
    void ExpectCopyEndedOn(uint32_t drive) {
        EXPECT_TRUE(TemporaryImages().empty());
        EXPECT_EQ(window->srcDriveRef, drive);
        EXPECT_EQ(DriveStatus(drive), gui::kDriveReady);
        EXPECT_TRUE(window->outlet<QWidget>(QStringLiteral("layoutDstDriveButton"))->isEnabled());
    }
    QCheckBox* ToHD() { return window->outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton")); }
    // A switch of the options sheet set as a person clicks it.
    void SetSwitch(const char* name, bool on) {
        auto* box = window->outlet<QCheckBox>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isEnabled()) << name;
        if (box->isChecked() != on)
            box->click();
    }
    // The window copies through an image on the hard disk first, or not.
    void SetThroughDisk(bool on) {
        if (ToHD()->isChecked() != on)
            ToHD()->click();
    }
    // Burn pressed and the copy started from the options sheet, at once or track at once.
    void BurnWithOptions(bool atOnce) {
        ASSERT_TRUE(window->BSburnDisc(nullptr));
        Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
        SetSwitch("BSsmartSwitch", false);
        SetSwitch("BSsaoSwitch", atOnce);
        BurnFromOptions();
    }
    // A copy started when `alertsBefore` alerts had been shown was refused with `code` before
    // anything was written: the recorder `target` holds its blank still.
    void ExpectRefusedBeforeWriting(size_t alertsBefore, const QString& code, uint32_t target) {
        Until([&] { return alerts.shown().size() > alertsBefore; }, "refusal");
        EXPECT_EQ(alerts.shown().back().title, code);
        Until([&] { return !window->isBusy(); }, "window idle");
        EXPECT_EQ(registry->Recorder(IdOf(target))->CurrentMedium()->status, DiscStatus::Blank);
    }
    // `count` new recorders, each with a blank CD-R.
    std::vector<uint32_t> BlankRecorders(size_t count) {
        std::vector<uint32_t> recorders;
        for (size_t i = 0; i < count; ++i)
            recorders.push_back(Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR)));
        return recorders;
    }
    // A window copying `image` (a disk image once checked) to a new recorder with a blank
    // CD-R; the recorder.
    uint32_t NewWindowFromImage(const fs::path& image) {
        const uint32_t target = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
        Launch();
        WaitForDiscs();
        NewWindow();
        ChooseDestination(target);
        ChooseSource(kImageFileDeviceRef);
        window->openImagePanelDidEndReturnCode(1, QPath(image));
        Until([&] { return !window->diskImageCheckRunning(); }, "check ended");
        return target;
    }
    // The result sheet's title and message, OK pressed, the window idle and no temporary image
    // left; or an alert shown after `alertsBefore`: its title and message.
    std::string Result(size_t alertsBefore) {
        Until([&] { return Attached("alertSheet") || alerts.shown().size() > alertsBefore; },
              "result sheet");
        if (alerts.shown().size() > alertsBefore) {
            Until([&] { return !window->isBusy(); }, "window idle");
            return "alert " + LastAlertTold();
        }
        const std::string told =
            Text("ASErrorTitleField").toStdString() + ": " + Text("ASErrorMsgField").toStdString();
        Button("ASOkButton")->click();
        Until([&] { return !window->isBusy(); }, "window idle");
        Until([&] { return TemporaryImages().empty(); }, "temporary image deleted");
        return told;
    }
    // The source drive read into an own image, which is then chosen as the source unless the
    // read failed: what the read told.
    std::string ThroughOwnImage() {
        ChooseDestination(kImageFileDeviceRef);
        const fs::path qrz = dir.Path() / "own.qrz";
        window->cdImageWriterPath = QPath(qrz);
        const size_t alertsBefore = alerts.shown().size();
        EXPECT_TRUE(window->BSburnDisc(nullptr));
        const std::string told = Result(alertsBefore);
        if (told.starts_with("-"))
            return told;
        ChooseSource(kImageFileDeviceRef);
        window->openImagePanelDidEndReturnCode(1, QPath(qrz));
        Until([&] { return !window->diskImageCheckRunning(); }, "check ended");
        return told;
    }
};

}  // namespace copyrun
}  // namespace copywindowtest
