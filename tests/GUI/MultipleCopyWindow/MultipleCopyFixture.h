#pragma once
// The multiple copy window offscreen over emulated drives: a source and several CD-R
// recorders, the recorders ticked as a person ticks them, and the progress entries.

#include <memory>
#include <vector>

#include "GUI/MultipleCopyWindow/MultipleCDCopyWinCtlr.h"
#include "tests/GUI/CopyWindow/CopyWindowFixture.h"

namespace multiplecopytest {

class MultipleCopyFixture : public copywindowtest::CopyWindowFixture {
  protected:
    ~MultipleCopyFixture() override;
    // `source` in a recorder, then `recorders` CD-R recorders with blank discs, launched; a
    // new window over them with the source chosen. The recorders' refs.
    // The window is shown unless `show` is false (the tests under ThreadSanitizer keep Qt's
    // paint threads out). `writeContinueRecorders` more recorders, last, take WRITE CONTINUE: a
    // job that ticks one of them is written track at once.
    std::vector<deviceRef> NewWindowOver(std::shared_ptr<platform::emulator::Medium> source,
                                         int recorders, bool show = true,
                                         int writeContinueRecorders = 0);
    gui::MultipleCDCopyWinCtlr& NewMultipleWindow(bool show = true);
    // `source` in a recorder of `model`, then the recorders of the media rows, each holding
    // a blank of its medium, launched; a new window over them with the source chosen. The
    // recorders of the rows.
    std::vector<projectwindowtest::MediumDrive> NewWindowOverMedia(
        std::shared_ptr<platform::emulator::Medium> source,
        const platform::emulator::RecorderModel& model);
    // `image` chosen through the open panel as the source.
    void ChooseImage(const std::filesystem::path& image);
    // Ticks (or unticks) the row of `drive` in the destination table.
    void Tick(deviceRef drive, bool on = true);
    int RowOf(deviceRef drive) const;
    gui::MultipleCDEntry& Entry(size_t i) { return *multiple->driveProgressListArray.at(i); }
    platform::emulator::EmulatedRecorder& RecorderOf(deviceRef drive);
    // A new blank CD-R in each of `recorders`, read by the drive list and ticked again.
    void NewBlanksIn(const std::vector<deviceRef>& recorders);
    // OK of the result sheet; waits until the window is idle.
    void PressOk();
    // The first `bytes` of the disc exported from `drive`.
    std::string ExportedBytes(deviceRef drive, size_t bytes);

    gui::MultipleCDCopyWinCtlr* multiple = nullptr;
    std::unique_ptr<gui::MultipleCDCopyWinCtlr> ownedMultiple;
    deviceRef sourceDrive = 0;

  private:
    // A new window over the drives plugged and launched, `sourceDrive` its source.
    void OpenOverSource(bool show);
};

}  // namespace multiplecopytest
