/*
 * Turns disc data into the texts of the copy window: a disc kind by table lookup, and one cell of
 * the track table per call. Both functions work from their arguments and keep no state, so cells
 * can be asked for in any order. Values without a text of their own come out empty, except that a
 * kind past the table's end is named as unknown.
 */
#include "GUI/CopyWindow/CopySourceTexts.h"

#include <array>

#include "GUI/Strings/GuiStrings.h"

namespace gui {
namespace {

constexpr uint16_t kModeAudio = 0;
constexpr uint16_t kModeUnknown = 255;

// The source's disc kind by DiscTypeEnum; 19 and above are "Unknown Disc".
constexpr std::array<const char*, 19> kSourceDiscKindKeys = {
    GuiKey("No Disc"),
    GuiKey("Data Disc"),
    GuiKey("Audio Disc"),
    GuiKey("Mixed Mode Disc"),
    GuiKey("CD Extra Disc"),
    GuiKey("CDI Disc"),
    GuiKey("CDXA Disc"),
    GuiKey("Blank Disc"),
    GuiKey("Unknown Disc"),
    GuiKey("DVD-ROM Disc"),
    GuiKey("DVD-R Disc"),
    GuiKey("DVD-RW Disc"),
    GuiKey("DVD+R Disc"),
    GuiKey("DVD+R DL Disc"),
    GuiKey("DVD-RAM Disc"),
    GuiKey("DVD+RW Disc"),
    GuiKey("Unknown Disc"),
    GuiKey("Blank DVD"),
    nullptr,  // 18: no name
};

}  // namespace

QString sourceDiscKindName(uint32_t kind) {
    if (kind >= kSourceDiscKindKeys.size())
        return GuiString(GuiKey("Unknown Disc"));
    // The null test below covers entry 18, whose key must not reach GuiString.
    const char* key = kSourceDiscKindKeys[kind];
    return key != nullptr ? GuiString(key) : QString();
}

QVariant sourceTrackCell(const GDT_DiscInfo& disc, int row, const QString& column) {
    // Guards the access to tracks[row] and, for row 0, the look at the row above.
    if (row < 0 || row >= disc.trackCount)
        return {};
    const GDT_OneTrack& track = disc.tracks[row];
    if (column == QLatin1String("Session")) {
        // A session's number stands on its first track only, in whatever order rows are drawn.
        if (row > 0 && disc.tracks[row - 1].sessionIdx == track.sessionIdx)
            return QString();
        return QString::number(track.sessionIdx);
    }
    if (column == QLatin1String("Track"))
        return QString::number(track.trackIdx);
    if (column == QLatin1String("Mode")) {
        if (track.mode == kModeAudio)
            return GuiString(GuiKey("Track Mode CDDA"));
        // These modes share one text. A mode that is not audio, 8 to 13 or 255 leaves the cell
        // empty.
        if (track.mode >= 8 && track.mode <= 13)
            return GuiString(GuiKey("Track Data"));
        if (track.mode == kModeUnknown)
            return GuiString(GuiKey("Track Unknown"));
        return QString();
    }
    if (column == QLatin1String("Length")) {
        // Tracks other than audio show their length as a plain number of blocks, not as a time.
        if (track.mode != kModeAudio)
            return QString::number(track.length);
        const uint32_t blocks = track.length;
        // Minutes, seconds and blocks, at 75 blocks a second: 16,430 blocks are 3 minutes, 39
        // seconds and 5 blocks, shown as 03:39:05.
        return QString::asprintf("%02u:%02u:%02u", blocks / 4500, blocks % 4500 / 75, blocks % 75);
    }
    return QString();
}

}  // namespace gui
