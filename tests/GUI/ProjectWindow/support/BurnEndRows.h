#pragma once
// The rows every burning window runs at the end of a burn: a write error mid-track, Cancel
// pressed mid-track, and the disk filling under an image file. The headline, the text, the
// log's result line and what the recorder's disc holds (or the image's name) must agree.

#include <QString>

#include <filesystem>
#include <functional>
#include <span>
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
