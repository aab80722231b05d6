#pragma once
// The rows every burning window runs at the end of a burn: a write error mid-track, Cancel
// pressed mid-track, and the disk filling under an image file. The headline, the text, the
// log's result line and what the recorder's disc holds (or the image's name) must agree.

#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>
#include <span>
#include <thread>
#include <vector>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "tests/support/Kit/KitTesting.h"

namespace projectwindowtest {

enum class BurnEnd { kWriteErrorMidTrack, kCancelMidTrack, kImageDiskFull };

struct BurnEndRow {
    const char* what;
    BurnEnd end;
};

inline constexpr BurnEndRow kBurnEndRows[] = {
    {"write error mid-track", BurnEnd::kWriteErrorMidTrack},
    {"cancel mid-track", BurnEnd::kCancelMidTrack},
    {"the disk filling under an image file", BurnEnd::kImageDiskFull},
};

// What the result sheet and the burn log said.
struct BurnEndSeen {
    QString headline, title, text;
    QString logResult;  // the log from its last "Burn Result: "
};

// How a window's burn is started once its destination is chosen: the Burn command and, for a
// recorder, the options sheet's button. Empty: the base window's.
using StartBurn = std::function<void(gui::BaseLayoutWinCtlr& window)>;

// The writer of `window`'s first destination, met in `drive`'s command stream once it writes:
// a write error is set at the middle block of the layout, or (Cancel) the writer is held
// there once half the layout is written, until released.
class MidTrack {
  public:
    MidTrack(gui::BaseLayoutWinCtlr& window, platform::emulator::EmulatedRecorder& drive,
             BurnEnd end);
    ~MidTrack();
    MidTrack(const MidTrack&) = delete;
    MidTrack& operator=(const MidTrack&) = delete;

    bool Reached() const { return reached_.load(); }
    void Release() { released_ = true; }

  private:
    platform::emulator::EmulatedRecorder& drive_;
    const std::thread::id mainThread_;
    std::atomic<bool> reached_{false}, released_{false};
};

// What `sentence` says the disc holds is what `disc` holds.
void ExpectDiscAsTold(const QString& sentence, const platform::emulator::Medium& disc);

// In `window`'s shown options sheet: the Burn Session button (`session`) or Burn Disc, the
// other where that one is disabled.
void PressStartInSheet(gui::BaseLayoutWinCtlr& window, bool session);
// The result sheet, once it shows, read and answered with OK; the log's result read.
BurnEndSeen ReadEnd(gui::BaseLayoutWinCtlr& window, const std::function<QString()>& burnLog);

// The program's own result texts in `texts`, as the rows read them.
void UseResultTexts(testsupport::ScopedStringTables& texts);

// Runs `row` in `window`: to `recorder` (its emulated drive `drive`, a blank disc in it) for
// the recorder rows, to an image file in a folder of `scratch` whose disk fills for the image
// row (`drive` null).
// Presses OK on the result and reads `burnLog()`.
BurnEndSeen RunBurnEndRow(gui::BaseLayoutWinCtlr& window, const BurnEndRow& row,
                          deviceRef recorder, platform::emulator::EmulatedRecorder* drive,
                          const std::filesystem::path& scratch,
                          const std::function<QString()>& burnLog, const StartBurn& start = {});

// The result agrees with itself and with what `drive`'s disc holds (or with the image folder
// of `scratch`, whose image keeps the name's earlier file).
void ExpectBurnEndAgrees(const BurnEndSeen& seen, const BurnEndRow& row,
                         const platform::emulator::EmulatedRecorder* drive,
                         const std::filesystem::path& scratch);

// A recorder of the table, holding a blank disc.
struct BurnEndDrive {
    deviceRef ref;
    platform::emulator::EmulatedRecorder* drive;
};

// Every row of `rows` in `window`, the recorder rows each on its own drive of `drives` (in
// order), each checked as above.
void ExpectEveryBurnEnd(gui::BaseLayoutWinCtlr& window, const std::vector<BurnEndDrive>& drives,
                        const std::filesystem::path& scratch,
                        const std::function<QString()>& burnLog,
                        std::span<const BurnEndRow> rows = kBurnEndRows,
                        const StartBurn& start = {});

}  // namespace projectwindowtest
