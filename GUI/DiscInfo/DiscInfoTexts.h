#pragma once
// What the disc information window writes about a disc record: the disc's kind and status,
// sizes as disc times and bytes, and the cells of the track and CD-Text tables.

#include <QString>
#include <QVariant>

#include <cstdint>

#include "Engine/Burn/BurnTypes.h"
#include "Engine/Queries/DiscQueries.h"

namespace gui {

// Splits a count of CD frames: 4,500 a minute, 75 a second, no lead-in offset.
void AppendMinutesSecondsFrames(uint32_t* minutes, uint32_t* seconds, uint32_t* frames,
                                uint32_t count);

// The "GUIMsgs" key of the disc's kind; *cdText tells whether its CD-Text may be shown.
const char* discKindKey(const GDT_DiscInfo& info, bool* cdText);
// A blank CD has no tracks to tell its kind by: the key naming its medium.
const char* blankCdKindKey(const GDT_DiscInfo& info);
// The "GUIMsgs" key of the disc's status; null for a value without a text.
const char* discStatusKey(uint8_t status);
// A DVD's size as a byte text; any other disc's as "mm:ss:ff (bytes)".
QString discSizeText(uint32_t blocks, uint32_t blockSize, bool dvd);

// The cell of track row `row` (within the record's track count) in `column`.
QVariant trackCellValue(const GDT_DiscInfo& info, int row, const QString& column, bool detailed);
// The cell of CD-Text record `row` in `column`; record 0 is the disc's.
QVariant cdTextCellValue(const AudioCDText& record, int row, const QString& column);

}  // namespace gui
