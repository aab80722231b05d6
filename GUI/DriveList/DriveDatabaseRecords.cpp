/*
 * Turns the bytes of the drive database into records and carries a record's capabilities over to a
 * drive entry. readInstalledBDBRecords opens the file and skips its header, then readBDBRecords
 * decodes one fixed-size block after another and passes each to the visitor. Matching and applying
 * are separate steps: applyBDBRecord compares nothing itself, so it relies on bdbRecordMatches
 * having been asked first.
 */
#include "GUI/DriveList/DriveDatabaseRecords.h"

#include <QFile>

#include <cstring>

#include "Base/ByteOrder.h"
#include "GUI/DriveDatabase/DriveDatabaseFile.h"

namespace gui {
namespace {

// Vendor text takes bytes 33 to 41 and model text bytes 42 to 58. Bytes 1 to 32 and 59 to 72 are
// not decoded.
constexpr size_t kVendorOffset = 33;
constexpr size_t kModelOffset = 42;
constexpr size_t kCapOffset = 73;

// N comes from the destination array, 9 for the vendor and 17 for the model. The last byte is
// overwritten with the terminator, so strcmp stops inside the array even when the file fills the
// whole field.
template <size_t N>
void CopyRecordText(char (&to)[N], const uint8_t* from) {
    std::memcpy(to, from, N);
    to[N - 1] = '\0';
}

// Reads the capability block field by field in file order; the in-memory structure has
// padding, so it is never copied whole.
class CapReader {
  public:
    explicit CapReader(const uint8_t* p) : p_(p) {}
    void u8(uint8_t& field) { field = *p_++; }
    void u16(uint16_t& field) {
        field = byteorder::LoadLE16(p_);
        p_ += 2;
    }
    void u32(uint32_t& field) {
        field = byteorder::LoadLE32(p_);
        p_ += 4;
    }

  private:
    const uint8_t* p_;
};

// The order of the calls is the file format: each one moves the reader on by its field's width, so
// a missing or swapped call shifts all later fields. The widths add up to 56 bytes, and 73 + 56 =
// 129, the end of the record. The signature is not in the file and stays 0.
DC_DeviceCap DecodeCap(const uint8_t* bytes) {
    DC_DeviceCap cap{};
    CapReader in(bytes);
    in.u8(cap.bAdapterNum);
    in.u8(cap.bSCSI_ID);
    in.u8(cap.bLUN);
    in.u16(cap.wDriveType);
    in.u16(cap.wBaseModel);
    in.u8(cap.bReadCDDA);
    in.u8(cap.bSwapCDDA);
    in.u8(cap.bReadSubChannel);
    in.u8(cap.bValueInBCD);
    in.u8(cap.bReWritable);
    in.u8(cap.bTAO);
    in.u8(cap.bDAO);
    in.u8(cap.bVPW);
    in.u8(cap.bFPW);
    in.u8(cap.bRawDAO);
    in.u8(cap.bSAO);
    in.u32(cap.dwCDRSpeedFlag);
    in.u32(cap.dwRWSpeedFlag);
    in.u8(cap.bOnlyWrite10);
    in.u8(cap.bBurnProof);
    in.u32(cap.dwDatabaseWord1);
    in.u32(cap.dwDatabaseWord2);
    in.u32(cap.dwDVDRSpeedFlag);
    in.u32(cap.dwDVDRWSpeedFlag);
    in.u16(cap.wNotInSupportedList);
    in.u16(cap.wDisableJustSpeed);
    in.u16(cap.wOverburn);
    in.u16(cap.wHAIType);
    in.u8(cap.bCDText);
    in.u8(cap.bWriteSubChannel);
    in.u8(cap.bAESpeed);
    in.u8(cap.bBUNFormat);
    return cap;
}

bool IsImageEntry(uint32_t ref) {
    return ref == kImageFileDeviceRef || ref == kIsoWriterDeviceRef;
}

}  // namespace

BDBRecord decodeBDBRecord(const uint8_t* bytes) {
    BDBRecord record;
    record.first = bytes[0];
    CopyRecordText(record.vendor, bytes + kVendorOffset);
    CopyRecordText(record.model, bytes + kModelOffset);
    record.cap = DecodeCap(bytes + kCapOffset);
    return record;
}

bool bdbRecordMatches(const BDBRecord& record, const DeviceItem& entry) {
    // The model must match exactly, trailing blanks and letter case included.
    if (IsImageEntry(entry.ref) || std::strcmp(record.model, entry.model) != 0)
        return false;
    return std::strcmp(record.vendor, entry.vendor) == 0 ||
           (entry.vendor[0] == ' ' && record.vendor[0] == '\0');
}

void applyBDBRecord(const BDBRecord& record, DeviceItem& entry) {
    entry.inDatabase = true;
    entry.capsFromDrive = false;
    entry.selected = false;
    entry.disabled = false;
    entry.maxWriteSpeed = 0;
    entry.supported = true;
    // The record's capabilities carry signature 0, so the entry's own must be saved before the
    // whole structure is overwritten.
    const int32_t signature = entry.deviceCap.signature;
    entry.deviceCap = record.cap;
    entry.deviceCap.signature = signature;
}

void readBDBRecords(QIODevice& device, const std::function<void(const BDBRecord&)>& visit) {
    uint8_t bytes[kBDBRecordSize];
    for (;;) {
        // The end of the file, a read error and a short last block all give a count other than the
        // record size and end the loop.
        if (device.read(reinterpret_cast<char*>(bytes), kBDBRecordSize) != kBDBRecordSize)
            return;
        const BDBRecord record = decodeBDBRecord(bytes);
        // The visitor runs before the end test so that the closing record reaches it too. The
        // reference holds only during the call.
        visit(record);
        if (record.first == 0)
            return;
    }
}

void readInstalledBDBRecords(const std::function<void(const BDBRecord&)>& visit) {
    QFile file;
    if (!openDriveDatabase(file) || !file.seek(kBDBHeaderSize))
        return;
    readBDBRecords(file, visit);
}

}  // namespace gui
