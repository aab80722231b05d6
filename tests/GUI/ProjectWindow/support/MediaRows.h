#pragma once
// The media rows every burning window runs: each medium an emulated recorder takes, written by
// the window and read back equal to what the window wrote on the first medium; a burn whose
// first write fails, whose result says what the disc now holds ("Nothing was written" where it
// is as it was, "still blank" where it was blank, and a disc written in place burnt again as it
// is); and a second burn, appending or replacing where the window offers it. A window that
// cannot take a medium refuses it before writing, and that refusal is the row.

#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/RecorderModel.h"
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"

namespace projectwindowtest {

struct MediumRow {
    const char* name;
    platform::emulator::BlankKind kind;
    bool formatted;  // a DVD-RW formatted for restricted overwrite
    bool dvd;
    bool overwritable;  // written in place: no session to close, a failed write leaves it as it was
};

inline constexpr MediumRow kMediaRows[] = {
    {"CD-R", platform::emulator::BlankKind::CdR, false, false, false},
    {"CD-RW", platform::emulator::BlankKind::CdRw, false, false, false},
    {"DVD-R", platform::emulator::BlankKind::DvdMinusR, false, true, false},
    {"DVD+R", platform::emulator::BlankKind::DvdPlusR, false, true, false},
    {"DVD+R DL", platform::emulator::BlankKind::DvdPlusRDl, false, true, false},
    {"DVD-RW sequential", platform::emulator::BlankKind::DvdMinusRw, false, true, false},
    {"DVD-RW restricted overwrite", platform::emulator::BlankKind::DvdMinusRw, true, true, true},
    {"DVD+RW", platform::emulator::BlankKind::DvdPlusRw, false, true, true},
    {"DVD-RAM", platform::emulator::BlankKind::DvdRam, false, true, true},
};

// A recorder of the rows, holding a blank disc of its row.
struct MediumDrive {
    deviceRef ref;
    platform::emulator::EmulatedRecorder* drive;
};

// The kinds of disc a window burns; the other kind is refused before writing, with the alert
// titled `refusal`. A window that writes only blank discs (`blankOnly`) refuses a second burn
// onto any disc it wrote.
struct WindowMedia {
    bool takesCd = true;
    bool takesDvd = true;
    const char* refusal = "";
    bool blankOnly = false;
};
inline constexpr WindowMedia kEveryMedium{};
inline constexpr WindowMedia kCdsOnly{true, false, "This is a DVD"};

// Every row of kMediaRows in `window`, each on its drive of `drives` (in the table's order).
void ExpectEveryMedium(gui::BaseLayoutWinCtlr& window, const std::vector<MediumDrive>& drives,
                       const std::filesystem::path& scratch,
                       const std::function<QString()>& burnLog, const WindowMedia& media,
                       const StartBurn& start = {});

// A window that writes several recorders in one job, started at Burn without an options
// sheet: `tick` ticks the recorders of `job` and no other, as a person does; its copies read
// back as `source`.
struct SeveralRecorders {
    std::function<void(std::span<const MediumDrive> job)> tick;
    const platform::emulator::Medium& source;
};

// The rows of ExpectEveryMedium in such a window: every medium it takes written in one job,
// each recorder's line of the result checked against its disc; a medium it does not take
// refused alone, and a refused disc left in its recorder.
void ExpectEveryMediumTogether(gui::BaseLayoutWinCtlr& window,
                               const std::vector<MediumDrive>& drives,
                               const std::filesystem::path& scratch,
                               const std::function<QString()>& burnLog, const WindowMedia& media,
                               const SeveralRecorders& several);

}  // namespace projectwindowtest
