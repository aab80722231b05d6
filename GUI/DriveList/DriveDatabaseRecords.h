#pragma once
// The records of the drive database: decoded field by field from the file's little-endian
// bytes, matched with the drives of the list and applied to them.

#include <QIODevice>

#include <cstdint>
#include <functional>

#include "Engine/Device/DeviceTypes.h"
#include "GUI/DriveList/DeviceListManager.h"

namespace gui {

struct BDBRecord {
    uint8_t first = 0;  // 0 marks the last record of the table
    char vendor[9] = {};
    char model[17] = {};
    DC_DeviceCap cap = {};  // signature unused
};

// The record in the 129 bytes at `bytes`.
BDBRecord decodeBDBRecord(const uint8_t* bytes);

// Whether `record` describes the drive of `entry`: same model, and the same vendor or an empty
// one for a drive whose vendor text begins with a blank. Never an image-file entry.
bool bdbRecordMatches(const BDBRecord& record, const DeviceItem& entry);

// The entry becomes a writer listed in the database, with the record's capabilities (its own
// signature kept).
void applyBDBRecord(const BDBRecord& record, DeviceItem& entry);

// Hands `visit` each whole record of `device`, read from its current position, until a
// record whose first byte is 0 (handed over too) or the end. A trailing piece shorter than a
// record is no record: it would be read over what is left of the record before.
void readBDBRecords(QIODevice& device, const std::function<void(const BDBRecord&)>& visit);

// The same over the installed database; nothing when it cannot be read.
void readInstalledBDBRecords(const std::function<void(const BDBRecord&)>& visit);

}  // namespace gui
