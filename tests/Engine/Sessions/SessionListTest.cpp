// Listing the sessions of emulated discs, and the commands the readers send.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/FileTree/FS_Tree.h"
#include "Engine/Sessions/DriveBlockSource.h"
#include "Engine/Sessions/TNC_Sessions.h"
#include "Platform/Emulator/Media/CdSector.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/MMC/EmulatedMmcFixture.h"
#include "tests/Engine/Sessions/SessionTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

namespace emu = platform::emulator;
namespace fs = std::filesystem;
using sessiontest::Genisoimage;

// What one call of the lister gave back, copied out so that the tests hold no raw memory.
// arrayGiven is kept apart from sessions because an empty vector cannot tell a null array from an
// allocated empty one.
struct Listing {
    int16_t code = 0;
    std::vector<TNC_ISO9660Session> sessions;
    bool arrayGiven = false;
};

// Every test starts with the same small source tree: readme.txt, the folder docs and
// docs/notes.txt. An imported tree of a disc made from it therefore has three nodes below the
// root, and tests that count items depend on this.
class SessionListTest : public mmctest::EmulatedMmcFixture {
  protected:
    void SetUp() override {
        dir.WriteFile("src/readme.txt", "hello\n");
        dir.WriteFile("src/docs/notes.txt", "notes\n");
    }
    // Builds an ISO image from the shared source folder. The check is an EXPECT because a gtest
    // ASSERT cannot be used in a function that returns a value, so a failed build is reported and
    // the test runs on with the path.
    fs::path Image(const std::string& name, const std::vector<std::string>& options) {
        const fs::path image = dir.Path() / name;
        EXPECT_TRUE(Genisoimage(options, dir.Path() / "src", image));
        return image;
    }
    deviceRef Insert(std::shared_ptr<emu::Medium> medium) {
        EXPECT_TRUE(medium);
        return AddDrive(emu::DvdRecorderModel(), std::move(medium));
    }
    deviceRef InsertIso(const fs::path& image, emu::PressedKind kind = emu::PressedKind::CdRom) {
        std::string error;
        return Insert(emu::MakePressedMedium(image.string(), kind, &error));
    }
    // The sheet is written into the same folder as the images, which is why the tests can name
    // them in FILE lines without a path.
    deviceRef InsertCue(const std::string& cue) {
        std::string error;
        auto medium = emu::MakeCueSheetMedium(dir.WriteFile("disc.cue", cue).string(), &error);
        EXPECT_TRUE(medium) << error;
        return Insert(std::move(medium));
    }
    Listing List(deviceRef ref) {
        TNC_ISO9660Session* array = nullptr;
        // Starts at a value no test expects. For a blank disc the call has to bring it down to 0,
        // since the array stays null and the copy below runs over count entries.
        uint16_t count = 99;
        Listing l;
        l.code = TNC_GetValidISOSessionInfo(ref, &array, &count);
        l.arrayGiven = array != nullptr;
        // With a null array and a count of 0 this is an empty range, which is valid. The copy must
        // come before the free, and the array is released with free, so the callee has to allocate
        // it with malloc or a relative.
        l.sessions.assign(array, array + count);
        std::free(array);
        return l;
    }
    // Opcodes and sector types of the reads sent since the log was cleared.
    std::vector<std::pair<uint8_t, uint8_t>> Reads() {
        std::vector<std::pair<uint8_t, uint8_t>> reads;
        // Only READ CD (BEh), READ(12) (A8h) and READ(10) (28h) are kept. READ CD carries the
        // expected sector type in bits 2 to 4 of byte 1, so 0x08 is type 2, Mode 1, and 0x10 is
        // type 4, Mode 2 Form 1. The other two commands have no such field and are recorded with
        // 0.
        for (const auto& c : Log())
            if (c.Opcode() == 0xBE || c.Opcode() == 0xA8 || c.Opcode() == 0x28)
                reads.emplace_back(c.Opcode(), c.Opcode() == 0xBE ? c.cdb[1] : 0);
        return reads;
    }

    testsupport::TempDir dir;
};

// A missing output pointer is an error, while a disc without sessions is a success with a count of
// 0 and no array. Callers must not take a null array for a failure.
TEST_F(SessionListTest, NullArgumentsAndABlankDisc) {
    const deviceRef ref = Insert(emu::MakeBlankMedium(emu::BlankKind::CdR));
    uint16_t count = 0;
    TNC_ISO9660Session* array = nullptr;
    EXPECT_EQ(TNC_GetValidISOSessionInfo(ref, nullptr, &count), engine_error::kBadArgument);
    EXPECT_EQ(TNC_GetValidISOSessionInfo(ref, &array, nullptr), engine_error::kBadArgument);
    EXPECT_EQ(TNC_ISO9660SessionToFSTree(nullptr, nullptr), engine_error::kBadArgument);

    const Listing blank = List(ref);
    EXPECT_EQ(blank.code, 0);
    EXPECT_TRUE(blank.sessions.empty());
    EXPECT_FALSE(blank.arrayGiven);
}

// The first name can only be right if it is read from the Joliet descriptor as UTF-16 and returned
// as UTF-8. The second is shorter than the 32-byte primary identifier, so its space padding must
// be cut off. The third has exactly 32 characters and fills the field, leaving no padding or
// terminator to stop at.
TEST_F(SessionListTest, NamesComeFromJolietOrThePrimaryIdentifier) {
    const struct {
        std::vector<std::string> options;
        std::string name;
    } cases[] = {
        {{"-J", "-V", "Caf\xC3\xA9 \xE6\x96\x87"}, "Caf\xC3\xA9 \xE6\x96\x87"},
        {{"-V", "PLAIN VOLUME"}, "PLAIN VOLUME"},
        {{"-V", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const deviceRef ref = InsertIso(Image("named.iso", c.options));
        const Listing l = List(ref);
        ASSERT_EQ(l.code, 0);
        ASSERT_EQ(l.sessions.size(), 1u);
        const TNC_ISO9660Session& s = l.sessions[0];
        EXPECT_EQ(std::string(s.volumeName), c.name);
        EXPECT_EQ(s.flags, kTNC_SessionNamed);
        EXPECT_EQ(s.sessionNumber, 1);
        EXPECT_EQ(s.trackNumber, 1);
        EXPECT_EQ(s.dataMode, 1);
        EXPECT_EQ(s.startBlock, 0u);
        // The length is that of the whole image in 2048-byte blocks, so a 409600-byte file must
        // give 200.
        EXPECT_EQ(s.blocks, fs::file_size(dir.Path() / "named.iso") / 2048);
        EXPECT_EQ(s.deviceRef, ref);
        EXPECT_FALSE(Recorder()->HeldExclusively());
        // Takes the drive away before the next pass adds one with another disc.
        registry->Unplug(id);
    }
}

TEST_F(SessionListTest, CreationDateOfThePrimaryDescriptor) {
    const fs::path image = Image("dated.iso", {});
    std::string bytes = testsupport::ReadFile(image);
    // The primary descriptor lies in block 16 and its creation date at byte 813 of it, so the
    // digits start at file offset 32768 + 813 = 33581. Replacing 14 characters by 14 keeps every
    // later offset in place, and the hundredths and zone that follow stay as genisoimage wrote
    // them.
    bytes.replace(16 * 2048 + 813, 14, "20040305102030");
    const deviceRef ref = InsertIso(dir.WriteFile("dated2.iso", bytes));
    const Listing l = List(ref);
    ASSERT_EQ(l.sessions.size(), 1u);
    const std::tm& t = l.sessions[0].creationDate;
    // std::tm counts years from 1900 and months from 0, so 2004 becomes 104 and March becomes 2.
    EXPECT_EQ(t.tm_year, 104);
    EXPECT_EQ(t.tm_mon, 2);
    EXPECT_EQ(t.tm_mday, 5);
    EXPECT_EQ(t.tm_hour, 10);
    EXPECT_EQ(t.tm_min, 20);
    EXPECT_EQ(t.tm_sec, 30);
    EXPECT_EQ(t.tm_wday, 7);
    EXPECT_EQ(t.tm_yday, 0);
}

TEST_F(SessionListTest, UdfBridgeIsNamedByItsLogicalVolume) {
    const fs::path image = Image("bridge.iso", {"-udf", "-V", "Bridge Vol"});
    // The expected name comes from udfinfo and not from the -V option, so the reader is compared
    // with an independent view of what is on the disc.
    const auto udfinfo = isotest::RunTool({"udfinfo", image.string()});
    std::string lvid;
    for (size_t at = udfinfo.output.find("lvid="); at != std::string::npos;) {
        // The name starts 5 characters after the match, past "lvid=", and runs to the end of that
        // line.
        lvid = udfinfo.output.substr(at + 5, udfinfo.output.find('\n', at) - at - 5);
        break;
    }
    ASSERT_FALSE(lvid.empty()) << udfinfo.output;
    const Listing l = List(InsertIso(image));
    ASSERT_EQ(l.sessions.size(), 1u);
    // The flags are compared as a whole: a bridge disc also holds an ISO 9660 volume, yet its
    // session must carry the UDF flag alone, without kTNC_SessionNamed.
    EXPECT_EQ(l.sessions[0].flags, kTNC_SessionUDF);
    EXPECT_EQ(std::string(l.sessions[0].volumeName), lvid);
    EXPECT_NE(l.sessions[0].udfPartitionStart, 0u);
}

// The second session is laid out by genisoimage where the emulator puts it: after the first
// session's lead-out, the next lead-in and the pre-gap.
TEST_F(SessionListTest, TwoSessionsListBothWithTheirStarts) {
    const fs::path first = Image("first.iso", {"-J", "-V", "One"});
    const uint32_t firstBlocks = static_cast<uint32_t>(fs::file_size(first) / 2048);
    // Lead-out, lead-in and pre-gap take 90, 60 and 2 seconds at 75 blocks a second, 11400 blocks
    // together. A first session of 200 blocks puts the second at 11600. genisoimage writes
    // absolute extents, so a wrong value here would make the second session's directories point to
    // the wrong blocks.
    const uint32_t next = firstBlocks + 6750 + 4500 + 150;
    dir.WriteFile("src2/added.txt", "added\n");
    // -C gives the start of the last session and of the new one, and -M merges the old tree into
    // the new. The second session's directories thus list the first session's files too, still at
    // their old extents.
    ASSERT_TRUE(
        Genisoimage({"-J", "-V", "Two", "-C", "0," + std::to_string(next), "-M", first.string()},
                    dir.Path() / "src2", dir.Path() / "second.iso"));
    const deviceRef ref = InsertCue(
        "REM SESSION 01\nFILE first.iso BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
        "REM SESSION 02\nFILE second.iso BINARY\n  TRACK 02 MODE1/2048\n    INDEX 01 00:00:00\n");
    const Listing l = List(ref);
    ASSERT_EQ(l.code, 0);
    ASSERT_EQ(l.sessions.size(), 2u);
    EXPECT_EQ(l.sessions[0].startBlock, 0u);
    EXPECT_EQ(std::string(l.sessions[0].volumeName), "One");
    EXPECT_EQ(l.sessions[1].sessionNumber, 2);
    EXPECT_EQ(l.sessions[1].trackNumber, 2);
    EXPECT_EQ(l.sessions[1].startBlock, next);
    EXPECT_EQ(std::string(l.sessions[1].volumeName), "Two");
    EXPECT_EQ(l.sessions[1].blocks, fs::file_size(dir.Path() / "second.iso") / 2048);
    // Every block was read as Mode 1 user data.
    for (const auto& [opcode, type] : Reads())
        EXPECT_EQ((std::pair<int, int>{opcode, type}), (std::pair<int, int>{0xBE, 0x08}));

    FS_Tree* tree = nullptr;
    // The import gets only the second session's record, yet must reach files in the first
    // session's blocks as well.
    ASSERT_EQ(TNC_ISO9660SessionToFSTree(&l.sessions[1], &tree), 0);
    // The caller owns the returned tree; the pointer frees it even when an ASSERT below leaves the
    // test early.
    std::unique_ptr<FS_Tree> owned(tree);
    // Old and new files, at the places isoinfo gives them.
    const auto items = sessiontest::Items(tree);
    EXPECT_EQ(items, sessiontest::IsoinfoItems(dir.Path() / "second.iso", true, next));
    ASSERT_TRUE(items.count("added.txt"));
    EXPECT_GE(items.at("added.txt").lbn, next);
    // Three nodes come from the first session and added.txt is the fourth.
    EXPECT_EQ(items.size(), 4u);
}

TEST_F(SessionListTest, AnAudioSecondSessionIsLeftOut) {
    // One second of 16-bit stereo sound at 44100 Hz is 176400 bytes, which is 75 audio sectors of
    // 2352 bytes.
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + (dir.Path() / "a.wav").string() +
                           "' synth 1 sine 300 >/dev/null 2>&1")
                              .c_str()),
              0);
    Image("data.iso", {"-J"});
    const deviceRef ref = InsertCue(
        "REM SESSION 01\nFILE data.iso BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
        "REM SESSION 02\nFILE a.wav WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    const Listing l = List(ref);
    ASSERT_EQ(l.code, 0);
    ASSERT_EQ(l.sessions.size(), 1u);
    EXPECT_EQ(l.sessions[0].sessionNumber, 1);
}

// Mode 2 Form 1 sectors made from an ISO image, as a CD-ROM XA session holds them.
std::string Mode2Form1(const std::string& iso) {
    std::string raw;
    // Takes whole blocks only: the length of iso must be a multiple of 2048, or the last copy
    // would read past its end.
    for (size_t at = 0, lba = 0; at < iso.size(); at += 2048, ++lba) {
        uint8_t sector[emu::cd::kSectorBytes] = {};
        // Sector addresses in headers count from the start of the 150-block pre-gap, so block 0 is
        // written as 150, or 00:02:00.
        emu::cd::WriteSyncAndHeader(sector, static_cast<uint32_t>(lba) + 150, 2);
        sector[18] = sector[22] = 0x08;  // sub-header: data, Form 1
        // User data starts at 24, after 12 bytes of sync, 4 of header and the 4-byte sub-header
        // stored twice. The sector is completed only once these bytes are in place.
        std::memcpy(sector + 24, iso.data() + at, 2048);
        emu::cd::CompleteMode2Xa(sector);
        raw.append(reinterpret_cast<char*>(sector), sizeof sector);
    }
    return raw;
}

TEST_F(SessionListTest, EachMediumIsReadWithItsOwnCommand) {
    const fs::path iso = Image("mode.iso", {"-J"});
    dir.WriteFile("xa.bin", Mode2Form1(testsupport::ReadFile(iso)));
    const struct {
        const char* what;
        uint8_t opcode;
        uint8_t sectorType;
        uint8_t dataMode;
    } cases[] = {
        {"cd mode 1", 0xBE, 0x08, 1},
        {"cd mode 2", 0xBE, 0x10, 2},
        {"dvd", 0xA8, 0x00, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        deviceRef ref = 0;
        // The expected command picks the medium: READ(12) stands for a DVD. Both CDs are read with
        // READ CD, so there the data mode decides between raw XA sectors and the plain image.
        if (c.opcode == 0xA8)
            ref = InsertIso(iso, emu::PressedKind::DvdRom);
        else if (c.dataMode == 2)
            ref = InsertCue("FILE xa.bin BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
        else
            ref = InsertIso(iso);
        const Listing l = List(ref);
        ASSERT_EQ(l.sessions.size(), 1u);
        EXPECT_EQ(l.sessions[0].dataMode, c.dataMode);
        FS_Tree* tree = nullptr;
        ASSERT_EQ(TNC_ISO9660SessionToFSTree(&l.sessions[0], &tree), 0);
        std::unique_ptr<FS_Tree> owned(tree);
        EXPECT_EQ(sessiontest::Items(tree).size(), 3u);
        // Covers the reads of the listing and of the import, so both must use the same command and
        // sector type.
        const auto reads = Reads();
        // Without this check the loop below would pass on an empty log.
        ASSERT_FALSE(reads.empty());
        for (const auto& [opcode, type] : reads)
            EXPECT_EQ((std::pair<int, int>{opcode, type}),
                      (std::pair<int, int>{c.opcode, c.sectorType}));
        for (const auto& command : Log()) {
            if (command.Opcode() == 0xBE) {
                EXPECT_EQ(command.cdb[9], 0x10);  // user data only
            }
        }
        registry->Unplug(id);
    }
}

// Every DVD profile is read with READ(12), DVD+R DL (2Bh) among them.
TEST_F(SessionListTest, DvdProfilesAreTold) {
    const struct {
        emu::BlankKind kind;
        bool dvd;
    } cases[] = {
        {emu::BlankKind::CdR, false},       {emu::BlankKind::CdRw, false},
        {emu::BlankKind::DvdMinusR, true},  {emu::BlankKind::DvdPlusRw, true},
        {emu::BlankKind::DvdPlusRDl, true}, {emu::BlankKind::DvdRam, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The discs are blank, so the answer has to come from what the drive reports about the
        // medium and not from any data on it.
        const deviceRef ref = Insert(emu::MakeBlankMedium(c.kind));
        EXPECT_EQ(engine::sessions::IsDvdMedia(ref), c.dvd);
        registry->Unplug(id);
    }
}

TEST_F(SessionListTest, TheDriveIsHeldForTheWholeCallAndReleasedOnFailure) {
    const fs::path iso = Image("held.iso", {"-J"});
    const deviceRef ref = InsertIso(iso);
    // Taken after the disc is inserted, so that only unmounts asked for by the listing are
    // counted.
    const size_t unmountsBefore = mounts->Calls().size();
    const Listing l = List(ref);
    ASSERT_EQ(l.sessions.size(), 1u);
    // One unmount for the hold; a command on an unheld drive would ask for one each.
    EXPECT_EQ(mounts->Calls().size(), unmountsBefore + 1);
    EXPECT_FALSE(Recorder()->HeldExclusively());

    // A hold taken before the call is left in place.
    ASSERT_EQ(DC_LockDevice(ref, 1), 0);
    EXPECT_EQ(List(ref).sessions.size(), 1u);
    EXPECT_TRUE(Recorder()->HeldExclusively());
    DC_LockDevice(ref, 0);

    // The subfolder's directory cannot be read: no tree, and the drive is given back.
    const auto items = sessiontest::IsoinfoItems(iso, true);
    ASSERT_TRUE(items.count("docs/notes.txt"));
    std::string listing = isotest::RunTool({"isoinfo", "-l", "-J", "-i", iso.string()}).output;
    const size_t docs = listing.find("Directory listing of /docs/");
    ASSERT_NE(docs, std::string::npos);
    // The first bracket after the heading belongs to the "." entry, whose extent is the folder's
    // own block. stoul skips the padding before the number and stops at the space behind it.
    const uint32_t docsExtent =
        static_cast<uint32_t>(std::stoul(listing.substr(listing.find('[', docs) + 1)));
    // Marked only now, after the listing, so the session record is good and the failure can only
    // arise while the tree is built.
    Recorder()->AddUnreadableBlocks(docsExtent);
    // A non-null start value shows that the failing call itself clears the pointer.
    FS_Tree* tree = reinterpret_cast<FS_Tree*>(1);
    EXPECT_EQ(TNC_ISO9660SessionToFSTree(&l.sessions[0], &tree),
              engine_error::kDirectoryUnreadable);
    EXPECT_EQ(tree, nullptr);
    EXPECT_FALSE(Recorder()->HeldExclusively());
}

}  // namespace
