#pragma once
// An engine error shown to the user: its title from the "EngineErrorMsgs" table (key: the
// code in decimal) and the drive's sense line.

#include <QString>

#include <cstdint>

#include "Base/SenseData.h"
#include "Engine/Burn/RuntimeSharedData.h"

namespace platform::kit {
class Window;
}

namespace gui {

// No source block is known for the error.
inline constexpr uint32_t kNoSourceBlock = 0xFFFFFFFF;

// What the planning recorded of a refusal in the run-time record, kept before its handle goes.
struct PlanRefusal {
    BP_SpaceShortfall spaceShortfall;
    BP_TrackAtOncePoints trackAtOncePoints;

    // Empty without a record.
    static PlanRefusal Of(const BP_RuntimeSharedData* shared);
};

class ErrorManager {
  public:
    // A critical alert sheet on `window` (free-standing without one) with the single button
    // "OK"; returns at once. A source block a failed read stopped at follows the sense line,
    // with its track when known (not 0).
    static void displayErrorWindowSense(int16_t code, platform::kit::Window* window,
                                        const MMC_SenseData* sense, uint32_t block = kNoSourceBlock,
                                        uint16_t track = 0);
    // Sets nothing through a null pointer. The sense line is there only when a command failed
    // with sense data: a refusal made before any command sends none.
    static void returnErrorStringsSenseTitleStringMessageString(int16_t code,
                                                                const MMC_SenseData* sense,
                                                                QString* title, QString* message,
                                                                uint32_t block = kNoSourceBlock,
                                                                uint16_t track = 0);
    // A critical alert sheet of a title and message already made, as above.
    static void displayErrorWindowTitleMessage(const QString& title, const QString& message,
                                               platform::kit::Window* window);
    // The title and sentences of a layout that does not fit its disc: the blocks it needs and
    // the room (with their bytes), how many too many, and the blank that would hold it.
    static void spaceShortfallTitleMessage(const BP_SpaceShortfall& shortfall, QString* title,
                                           QString* message);
    // A refusal of the planning: the shortfall's words and figures for a layout that does not
    // fit when `refusal` has them, else the code's and the sense's; a copy that track at once
    // would not keep as its source then names each point it noted, a line each (the first
    // BP_TrackAtOncePoints::kNamed, then how many more).
    static void returnRefusalStrings(int16_t code, const MMC_SenseData* sense,
                                     const PlanRefusal* refusal, QString* title, QString* message);
    static void displayRefusal(int16_t code, platform::kit::Window* window,
                               const MMC_SenseData* sense, const PlanRefusal* refusal);
    // The same for a destination that ended with an error: its code and sense, the source
    // block a failed read stopped at, the recorder command that failed with the block of
    // the disc it names, and an image file whose write failed (a full disk named as such,
    // with the folder that filled).
    static void returnErrorStringsOfWriter(const BP_WriterRTInfo& writer, QString* title,
                                           QString* message);
    // The title and sentences that name a copy's source blocks copied as silence (how many,
    // the first and its track) and each track whose unread last blocks were taken as its
    // run-out. False, and nothing set, when there were none.
    static bool unreadableBlocksTitleMessage(const BP_UnreadableBlocks& blocks, QString* title,
                                             QString* message);
};

}  // namespace gui
