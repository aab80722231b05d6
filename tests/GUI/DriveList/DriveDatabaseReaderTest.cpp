// The drive list model reads each drive's capabilities from the drive database, or asks a
// writer the database does not list.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <cstdlib>
#include <cstring>

#include "Engine/Device/DeviceList.h"
#include "Engine/Speeds/WriteSpeeds.h"
#include "GUI/DriveDatabase/DriveDatabaseFile.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/DriveList/DriveDatabaseRecords.h"
#include "GUI/Strings/GuiStrings.h"
#include "tests/GUI/DriveDatabase/BDBFixture.h"
#include "tests/GUI/DriveList/DriveListFixture.h"

namespace gui {
namespace {

using namespace platform::emulator;
using bdbfixture::Record;
using drivelisttest::DriveListFixture;

// Checks where a drive's capabilities come from by installing a database file made from chosen
// bytes, building a DeviceListManager and looking drives up by ref. The file has to be in place
// before the model is built or updated, as the model reads it then. Records are given different
// CD-R speed masks, so the mask a drive ends up with tells which record, if any, was applied. The
// plain tests at the end need no drives and feed bytes directly to the functions that decode,
// match and read records.
class DriveDatabaseReaderTest : public DriveListFixture {
  protected:
    // The file outlives the test on disk; left there, it would decide the capabilities seen by the
    // next one.
    ~DriveDatabaseReaderTest() override { QFile::remove(userDriveDatabasePath()); }

    static void Install(const std::string& bytes) {
        ASSERT_TRUE(installUserDriveDatabase(QByteArray::fromStdString(bytes)));
    }
    // The identity the device layer reports for `ref`.
    static DC_Device Identity(uint32_t ref) {
        // The call hands over an allocated array that the caller frees, so the entry is copied out
        // before the array goes. A ref that is not connected yields an empty identity.
        DC_Device* list = nullptr;
        const int count = DC_GetConnectedDeviceList(&list);
        DC_Device found{};
        for (int i = 0; i < count; ++i) {
            if (list[i].ref == ref)
                found = list[i];
        }
        std::free(list);
        return found;
    }
    // Takes vendor and model exactly as the device layer reports them, so the record matches this
    // drive until a test changes one of them.
    static Record RecordFor(uint32_t ref, uint32_t cdr) {
        const DC_Device device = Identity(ref);
        Record record{device.vendor, device.model};
        record.cdr = cdr;
        return record;
    }
    // Whether the capabilities of `ref` came from the drive (else from the database).
    static bool FromDrive(const DeviceListManager& model, uint32_t ref) {
        // This text is used as the marker of the source: the tests expect it for drives that were
        // asked and not for those with a record.
        return model.driveDDSSupportString(model.getIndexOfDeviceByRef(ref)) ==
               GuiString(GuiKey("On String"));
    }
    static uint32_t CdrMask(const DeviceListManager& model, uint32_t ref) {
        return model.driveCDRSpeed(model.getIndexOfDeviceByRef(ref));
    }
    // Asks the drive directly, for comparison with what the model stored.
    static GDT_DDSInfo AskDrive(uint32_t ref) {
        GDT_DDSInfo info{};
        EXPECT_EQ(GDT_GetDriveInfoByDDS(ref, &info), 0);
        return info;
    }
};

TEST_F(DriveDatabaseReaderTest, AHeaderOnlyFileMakesEveryWriterAskTheDrive) {
    const uint32_t dvd = Plug(DvdRecorderModel(), nullptr);
    const uint32_t cd = Plug(CdRecorderModel(), nullptr);
    const uint32_t reader = Plug(PlainReaderModel(), nullptr);
    Install(bdbfixture::Header(4));
    DeviceListManager model;
    for (const uint32_t ref : {dvd, cd}) {
        const int index = model.getIndexOfDeviceByRef(ref);
        const GDT_DDSInfo drive = AskDrive(ref);
        EXPECT_TRUE(FromDrive(model, ref));
        // Without this, a reply of 0 would equal a mask that was never filled in.
        EXPECT_NE(drive.dwCDRSpeedFlag, 0u);
        EXPECT_EQ(model.driveCDRSpeed(index), drive.dwCDRSpeedFlag);
        EXPECT_EQ(model.driveCDRWSpeed(index), drive.dwRWSpeedFlag);
        EXPECT_EQ(model.driveSupportBurnProof(index), drive.bBurnProof == 1);
        // Asking a drive yields CD speeds only: the DVD masks stay 0, even for the DVD writer.
        EXPECT_EQ(model.driveDVDRSpeed(index), 0u);
        EXPECT_EQ(model.driveDVDRWSpeed(index), 0u);
    }
    // A reader without a record keeps the defaults and is asked nothing.
    EXPECT_FALSE(model.isSupportedDrive(model.getIndexOfDeviceByRef(reader)));
    EXPECT_FALSE(FromDrive(model, reader));
    // The default mask, untouched by either source.
    EXPECT_EQ(CdrMask(model, reader), 0x77u);
}

TEST_F(DriveDatabaseReaderTest, MatchingRulesOfTheRecords) {
    RecorderModel blankVendor = CdRecorderModel();
    blankVendor.vendor = " VND";
    const uint32_t spaced = Plug(blankVendor, nullptr);
    const uint32_t twice = Plug(CdRecorderModel(), nullptr);
    const uint32_t readOnly = Plug(PlainReaderModel(), nullptr);
    // Same model as the drive with two records, yet its identity has to differ, or those records
    // would match it too.
    const uint32_t other = Plug(CdRecorderModel(), nullptr);
    // The case rests on the device layer keeping the leading blank; if it were trimmed, the test
    // would stop here.
    ASSERT_EQ(Identity(spaced).vendor[0], ' ');
    Record emptyVendor = RecordFor(spaced, 0x3);
    // A record without a vendor is expected to match a drive whose vendor begins with a blank.
    emptyVendor.vendor.clear();
    Record wrongVendor = RecordFor(other, 0x5);
    wrongVendor.vendor = "NOBODY";
    Record last = RecordFor(readOnly, 0x1F);
    // A first byte of 0 marks the last record: it still counts, but reading ends behind it.
    last.first = 0;
    last.overburn = 0x0201;
    // The order matters: the second record for the same drive replaces 0x7 with 0xF, and the final
    // record, though a correct match, stands behind the last one and is never reached.
    Install(bdbfixture::Database(9, {emptyVendor, RecordFor(twice, 0x7), wrongVendor,
                                     RecordFor(twice, 0xF), last, RecordFor(other, 0xFF)}));
    DeviceListManager model;

    EXPECT_FALSE(FromDrive(model, spaced));
    EXPECT_EQ(CdrMask(model, spaced), 0x3u);
    EXPECT_EQ(CdrMask(model, twice), 0xFu) << "the later of two records counts";
    EXPECT_FALSE(FromDrive(model, readOnly)) << "a record whose first byte is 0 still counts";
    EXPECT_TRUE(model.isSupportedDrive(model.getIndexOfDeviceByRef(readOnly)))
        << "a read-only drive with a record becomes a writer";
    EXPECT_EQ(model.numberOfSupportedDrives(), 6);
    EXPECT_TRUE(model.driveSupportOverburn(model.getIndexOfDeviceByRef(readOnly)));
    EXPECT_TRUE(FromDrive(model, other)) << "nothing after the last record is read";
    EXPECT_EQ(CdrMask(model, other), AskDrive(other).dwCDRSpeedFlag);
}

TEST_F(DriveDatabaseReaderTest, AShortTrailingPieceIsNoRecord) {
    const uint32_t listed = Plug(CdRecorderModel(), nullptr);
    const uint32_t unlisted = Plug(CdRecorderModel(), nullptr);
    // The 60 bytes name the second drive; read over the rest of the first record they would
    // give it that record's capabilities.
    const std::string cut = bdbfixture::RecordBytes(RecordFor(unlisted, 0x3)).substr(0, 60);
    Install(bdbfixture::Database(1, {RecordFor(listed, 0x3F)}) + cut);
    // Header, one whole record and the cut piece make 329 bytes; with only 60 of the 129 bytes a
    // record needs, the piece must be dropped.
    ASSERT_EQ(QFile(userDriveDatabasePath()).size(), 140 + 129 + 60);
    DeviceListManager model;
    EXPECT_EQ(CdrMask(model, listed), 0x3Fu);
    EXPECT_FALSE(FromDrive(model, listed));
    EXPECT_TRUE(FromDrive(model, unlisted));
}

TEST_F(DriveDatabaseReaderTest, ADrivePluggedLaterIsReadAloneFromTheFileThen) {
    const uint32_t first = Plug(CdRecorderModel(), nullptr);
    Install(bdbfixture::Database(1, {RecordFor(first, 0x3)}));
    DeviceListManager model;
    ASSERT_EQ(CdrMask(model, first), 0x3u);

    const uint32_t second = Plug(CdRecorderModel(), nullptr);
    // The first drive's record now says 0x7 instead of 0x3, so reading it again would show.
    Install(bdbfixture::Database(2, {RecordFor(first, 0x7), RecordFor(second, 0xF)}));
    ASSERT_TRUE(model.updateDeviceList());
    EXPECT_EQ(CdrMask(model, first), 0x3u) << "a listed drive keeps what it read";
    EXPECT_EQ(CdrMask(model, second), 0xFu);
    EXPECT_FALSE(FromDrive(model, second));

    // Not in the file, so this one is asked although the other two were found there.
    const uint32_t third = Plug(DvdRecorderModel(), nullptr);
    ASSERT_TRUE(model.updateDeviceList());
    EXPECT_TRUE(FromDrive(model, third));
    EXPECT_EQ(CdrMask(model, third), AskDrive(third).dwCDRSpeedFlag);
    EXPECT_EQ(CdrMask(model, second), 0xFu);
    testsupport::pumpUntil([&] { return model.pendingRefreshes() == 0; });
}

TEST(DriveDatabaseRecords, EveryCapabilityFieldIsLittleEndianInFileOrder) {
    std::string bytes = bdbfixture::RecordBytes({"VEND", "MODEL"});
    // Each byte holds its own offset, so a decoded value names its place: wDriveType is 0x4D4C
    // because bytes 76 and 77 hold 0x4C and 0x4D, low byte first. The last byte, 128, also shows
    // that single bytes are read as unsigned.
    for (int i = 73; i < 129; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(i);
    // These two bytes leave the pattern: 0x01 then 0x02 must decode to an overburn value of
    // 0x0201.
    bytes[121] = 0x01;
    bytes[122] = 0x02;
    const BDBRecord r = decodeBDBRecord(reinterpret_cast<const uint8_t*>(bytes.data()));
    const DC_DeviceCap& c = r.cap;
    EXPECT_STREQ(r.vendor, "VEND");
    EXPECT_STREQ(r.model, "MODEL");
    EXPECT_EQ(c.bAdapterNum, 73);
    EXPECT_EQ(c.bLUN, 75);
    EXPECT_EQ(c.wDriveType, 0x4D4C);
    EXPECT_EQ(c.wBaseModel, 0x4F4E);
    EXPECT_EQ(c.bReadCDDA, 80);
    EXPECT_EQ(c.bSAO, 90);
    EXPECT_EQ(c.dwCDRSpeedFlag, 0x5E5D5C5Bu);
    EXPECT_EQ(c.dwRWSpeedFlag, 0x6261605Fu);
    EXPECT_EQ(c.bOnlyWrite10, 99);
    EXPECT_EQ(c.bBurnProof, 100);
    EXPECT_EQ(c.dwDatabaseWord1, 0x68676665u);
    EXPECT_EQ(c.dwDatabaseWord2, 0x6C6B6A69u);
    EXPECT_EQ(c.dwDVDRSpeedFlag, 0x706F6E6Du);
    EXPECT_EQ(c.dwDVDRWSpeedFlag, 0x74737271u);
    EXPECT_EQ(c.wNotInSupportedList, 0x7675);
    EXPECT_EQ(c.wDisableJustSpeed, 0x7877);
    EXPECT_EQ(c.wOverburn, 0x0201);
    EXPECT_EQ(c.wHAIType, 0x7C7B);
    EXPECT_EQ(c.bCDText, 125);
    EXPECT_EQ(c.bBUNFormat, 128);

    DeviceItem entry;
    entry.ref = 7;
    entry.deviceCap.signature = 0x1234;
    // Set to the opposite of what is expected, so the checks show that applying a record clears
    // these flags and the speed while keeping the signature.
    entry.selected = entry.disabled = entry.capsFromDrive = true;
    entry.maxWriteSpeed = 16;
    applyBDBRecord(r, entry);
    EXPECT_EQ(entry.deviceCap.signature, 0x1234);
    EXPECT_EQ(entry.deviceCap.wOverburn, 0x0201);
    EXPECT_TRUE(entry.inDatabase && entry.supported);
    EXPECT_FALSE(entry.selected || entry.disabled || entry.capsFromDrive);
    EXPECT_EQ(entry.maxWriteSpeed, 0u);
}

TEST(DriveDatabaseRecords, TextsWithoutTheirEndStayInsideTheirFields) {
    // No zero byte anywhere: the decoder has to cut the vendor at 8 characters and the model at 16
    // and end both itself.
    std::string bytes(129, 'A');
    const BDBRecord r = decodeBDBRecord(reinterpret_cast<const uint8_t*>(bytes.data()));
    EXPECT_EQ(std::string(r.vendor), std::string(8, 'A'));
    EXPECT_EQ(std::string(r.model), std::string(16, 'A'));

    DeviceItem image;
    image.ref = kImageFileDeviceRef;
    // With both texts equal to the record's, only the entry's ref can be the reason for the
    // refusal.
    std::memcpy(image.model, r.model, sizeof image.model);
    std::memcpy(image.vendor, r.vendor, sizeof image.vendor);
    EXPECT_FALSE(bdbRecordMatches(r, image)) << "image-file entries are never in the database";
}

TEST(DriveDatabaseRecords, ReadingStopsAtTheLastRecordOrTheEnd) {
    Record a{"A", "ONE"};
    Record last{"B", "TWO"};
    last.first = 0;
    // There is no header in front, so readBDBRecords is expected to start at the device's current
    // position and not skip one itself.
    QByteArray bytes = QByteArray::fromStdString(
        bdbfixture::RecordBytes(a) + bdbfixture::RecordBytes(last) + bdbfixture::RecordBytes(a));
    // Works on the array without owning it, so the array has to live at least as long.
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    std::vector<std::string> models;
    readBDBRecords(buffer, [&](const BDBRecord& r) { models.emplace_back(r.model); });
    // The record marked as last is still delivered; the third, a repeat of the first, is not.
    EXPECT_EQ(models, (std::vector<std::string>{"ONE", "TWO"}));
}

}  // namespace
}  // namespace gui
