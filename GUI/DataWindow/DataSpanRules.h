#pragma once
// Disc spanning's rules over plain figures: the disc sizes offered, the formats that cannot
// span, what a disc inserted between the discs of a set gets, and the lines of the log.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace gui {

// Tags of 94,720 and more are disc sizes in 2048-byte blocks; smaller tags belong to the
// window's other pop-ups.
inline constexpr int kSmallestDiscSizeTag = 94'720;

struct DiscSize {
    const char* key;  // GUIMsgs key of its title
    int blocks;
};
inline constexpr DiscSize kDiscSizes[] = {
    {"Disc Size 185 MB", 94'720},      {"Disc Size 74 Minutes", 333'000},
    {"Disc Size 80 Minutes", 359'849}, {"Disc Size DVD", 2'295'104},
    {"Disc Size DVD DL", 4'171'712},
};

// The engine's format code of the window's 32-bit format.
inline uint16_t engineFormat(uint32_t formatType) {
    return static_cast<uint16_t>(formatType & 0xFFFF);
}

// DVD-Video and the HFS formats and hybrids are written whole or not at all.
bool formatRefusesSpanning(uint32_t formatType);

// 2048-byte blocks as whole MiB, rounded down.
inline uint32_t blocksToMB(uint32_t blocks) {
    return blocks / 512;
}

// What the wait between discs does with the destination's disc.
enum class NextDiscVerdict {
    Burn,      // blank and larger than the largest item left
    TooSmall,  // blank but too small: ejected, "Please Insert Size Disc"
    NotBlank,  // ejected, "Inserted Media Not Blank"
    Wait,      // no disc
};
// `discStatus` 0 blank, 1 closed, 2 appendable.
NextDiscVerdict nextDiscVerdict(bool hasDisc, uint8_t discStatus, uint32_t freeBlocks,
                                uint32_t largestItemLeft);

// One line of the spanning log: FE FF, then "<path> (<volume>-<disc>)" and CR in UTF-16
// big-endian. `path` is the file's path below the root joined with backslashes.
QByteArray spanLogLine(const QString& path, const QString& volume, uint32_t disc);

// The disc a file is on, for a set that ended before disc `firstUnwritten` was written (0:
// the set was finished): the number the plan gave it (`planned`), or 0 for none.
inline uint32_t writtenDiscOf(uint32_t planned, uint32_t firstUnwritten) {
    return firstUnwritten != 0 && planned >= firstUnwritten ? 0 : planned;
}

// The words for the files of a set given up part-way that are on no disc: the first ten
// paths, one a line, then how many more.
QString unwrittenItemsText(const QStringList& paths);

}  // namespace gui
