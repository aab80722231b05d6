// Writing a CD track at once: an ISO written as a Mode 1 track, its track and session closed,
// the disc appendable at the next session's address, and the export read by independent
// tools. Refusals of writes a real drive refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "EmulatorTestSupport.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/State/MediumState.h"
#include "Platform/Emulator/Writing/BlockStore.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace platform::emulator {
namespace {

using emulatortest::Close;
using emulatortest::DiscInformation;
using emulatortest::SelectWritePage;
using emulatortest::SenseOf;
using emulatortest::TrackInformation;
using emulatortest::Write;
using emulatortest::WriteInChunks;
using emulatortest::WritePage;

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TrackAtOnceTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    emulatortest::TestDrive drive;

    std::filesystem::path MakeIso() {
        std::string payload(150000, '\0');
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<char>(i * 13 + i / 509);
        dir.WriteFile("tree/payload.bin", payload);
        dir.WriteFile("tree/notes/readme.txt", "written track at once\n");
        const auto iso = dir.Path() / "input.iso";
        EXPECT_EQ(isotest::RunTool({"genisoimage", "-quiet", "-R", "-V", "TAOTEST", "-o",
                                    iso.string(), (dir.Path() / "tree").string()})
                      .exitCode,
                  0);
        return iso;
    }
};

TEST_F(TrackAtOnceTest, IsoWrittenAsMode1TrackLeavesAppendableDiscAndExportsIt) {
    auto& ch = *drive.channel;
    drive.Load(MakeBlankMedium(BlankKind::CdR));
    const auto iso = MakeIso();
    const auto data = ReadAll(iso);
    const auto blocks = static_cast<uint32_t>(data.size() / 2048);

    ASSERT_TRUE(SelectWritePage(ch, WritePage{}).Good());
    ASSERT_TRUE(emulatortest::Send(ch, {0x54, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}).Good());  // OPC
    const auto invisible = TrackInformation(ch, 0xFF);
    EXPECT_TRUE(invisible.blank);
    EXPECT_EQ(invisible.nextWritable, 0u);
    ASSERT_TRUE(WriteInChunks(ch, 0, data, 2048, 27).Good());
    const auto open = TrackInformation(ch, 1);
    EXPECT_FALSE(open.blank);
    EXPECT_EQ(open.nextWritable, blocks);
    EXPECT_EQ(DiscInformation(ch).lastSession, 1);  // incomplete
    ASSERT_TRUE(Close(ch, 1, 1).Good());
    ASSERT_TRUE(Close(ch, 2).Good());

    const auto disc = DiscInformation(ch);
    EXPECT_EQ(disc.status, 1);  // appendable
    EXPECT_EQ(disc.lastSession, 0);
    EXPECT_EQ(disc.sessions, 2);
    EXPECT_EQ(disc.firstInLast, 2);
    const auto next = TrackInformation(ch, 0xFF);
    EXPECT_EQ(next.start, blocks + 11400);  // lead-out, lead-in and pre-gap of session 2
    EXPECT_EQ(next.nextWritable, blocks + 11400);

    const auto out = dir.Path() / "export";
    std::filesystem::create_directory(out);
    std::string error;
    ASSERT_TRUE(ExportMedium(*drive.recorder->CurrentMedium(), out.string(), &error)) << error;
    EXPECT_EQ(isotest::RunTool({"cmp", iso.string(), (out / "disc.iso").string()}).exitCode, 0);
    const auto listing =
        isotest::RunTool({"isoinfo", "-R", "-l", "-i", (out / "disc.iso").string()}).output;
    EXPECT_NE(listing.find("payload.bin"), std::string::npos) << listing;
    EXPECT_NE(listing.find("readme.txt"), std::string::npos) << listing;
    EXPECT_EQ(std::filesystem::file_size(out / "disc.bin"), uint64_t{blocks} * 2352);
    const auto info = isotest::RunTool({"cd-info", "--no-device-info", "--no-cddb", "--cue-file",
                                        (out / "disc.cue").string()})
                          .output;
    EXPECT_NE(info.find("1: 00:02:00"), std::string::npos) << info;
    EXPECT_NE(info.find("data"), std::string::npos) << info;
    EXPECT_NE(info.find("TAOTEST"), std::string::npos) << info;
    const auto showToc = isotest::RunTool({"cdrdao", "show-toc", (out / "disc.toc").string()});
    const std::string toc = showToc.output + showToc.errors;
    EXPECT_EQ(showToc.exitCode, 0) << toc;
    EXPECT_NE(toc.find("MODE1_RAW"), std::string::npos) << toc;
}

// A second session goes where the first session's lead-out, lead-in and pre-gap end; the
// session information then names its first track, as a multi-session writer asks.
TEST_F(TrackAtOnceTest, SecondSessionFollowsTheSessionGap) {
    auto& ch = *drive.channel;
    drive.Load(MakeBlankMedium(BlankKind::CdR));
    ASSERT_TRUE(SelectWritePage(ch, WritePage{}).Good());
    ASSERT_TRUE(WriteInChunks(ch, 0, std::vector<uint8_t>(300 * 2048, 1)).Good());
    ASSERT_TRUE(Close(ch, 2).Good());
    const uint32_t second = 300 + 11400;
    ASSERT_TRUE(WriteInChunks(ch, second, std::vector<uint8_t>(300 * 2048, 2)).Good());
    ASSERT_TRUE(Close(ch, 2).Good());
    EXPECT_EQ(TrackInformation(ch, 0xFF).start, second + 300 + 6900);
    auto info = emulatortest::Send(ch, {0x43, 0, 1, 0, 0, 0, 0, 0, 12, 0}, 12);
    ASSERT_TRUE(info.Good());
    EXPECT_EQ(info.data[3], 2);  // last session
    EXPECT_EQ(uint32_t{info.data[10]} << 8 | info.data[11], second);
    EXPECT_EQ(emulatortest::DiscInformation(ch).sessions, 3);
}

// A track after another of its session begins behind that track's two run-out blocks and its
// own pre-gap, where a real drive puts it: two seconds for a data track or after one, the
// page's audio pause for audio after audio. The gap is not the host's to write and reads as the
// next track's index 0.
TEST_F(TrackAtOnceTest, TrackAfterAnotherStartsBehindItsRunOutAndPreGap) {
    const WritePage audio{1, 0, 0, 3, false, 0};
    WritePage noPause = audio, halfPause = audio, dataWithoutPause;
    noPause.audioPause = dataWithoutPause.audioPause = 0;
    halfPause.audioPause = 75;
    const struct {
        const char* what;
        WritePage first;
        uint32_t firstBytes;
        WritePage second;
        uint32_t secondStart;
        const char* cueTrack;
        const char* tocStart;
    } cases[] = {
        {"data after Mode 1 data", WritePage{}, 2048, WritePage{}, 300 + 152,
         "  TRACK 02 MODE1/2352\n    INDEX 00 00:04:02\n    INDEX 01 00:06:02\n", "START 00:02:00"},
        {"data after XA data", WritePage{1, 4, 13, 3, false, 0x20}, 2332, WritePage{}, 300 + 152,
         "  TRACK 02 MODE1/2352\n    INDEX 00 00:04:02\n    INDEX 01 00:06:02\n", "START 00:02:00"},
        {"audio after data, whatever the pause", WritePage{}, 2048, noPause, 300 + 152,
         "  TRACK 02 AUDIO\n    INDEX 00 00:04:02\n    INDEX 01 00:06:02\n", "START 00:02:00"},
        {"audio after audio, default pause", audio, 2352, audio, 300 + 152,
         "  TRACK 02 AUDIO\n    INDEX 00 00:04:02\n    INDEX 01 00:06:02\n", "START 00:02:00"},
        {"audio after audio, one second", audio, 2352, halfPause, 300 + 2 + 75,
         "  TRACK 02 AUDIO\n    INDEX 00 00:04:02\n    INDEX 01 00:05:02\n", "START 00:01:00"},
        {"audio after audio, no pause", audio, 2352, noPause, 300 + 2,
         "  TRACK 02 AUDIO\n    INDEX 01 00:04:02\n", nullptr},
        {"data after audio", audio, 2352, dataWithoutPause, 300 + 152,
         "  TRACK 02 MODE1/2352\n    INDEX 00 00:04:02\n    INDEX 01 00:06:02\n", "START 00:02:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emulatortest::TestDrive d;
        auto& ch = *d.channel;
        d.Load(MakeBlankMedium(BlankKind::CdR));
        ASSERT_TRUE(SelectWritePage(ch, c.first).Good());
        ASSERT_TRUE(
            WriteInChunks(ch, 0, std::vector<uint8_t>(300 * c.firstBytes, 1), c.firstBytes).Good());
        ASSERT_TRUE(Close(ch, 1, 1).Good());
        ASSERT_TRUE(SelectWritePage(ch, c.second).Good());
        const auto invisible = TrackInformation(ch, 0xFF);
        EXPECT_EQ(invisible.start, c.secondStart);
        EXPECT_EQ(invisible.nextWritable, c.secondStart);
        const uint32_t bytes = c.second.trackMode == 0 ? 2352 : 2048;
        for (const uint32_t gap : {300u, c.secondStart - 1}) {
            EXPECT_EQ(Write(ch, gap, std::vector<uint8_t>(bytes), bytes).Sense(),
                      SenseOf(5, 0x21, 2))
                << "block " << gap << " of the gap";
        }
        ASSERT_TRUE(
            WriteInChunks(ch, c.secondStart, std::vector<uint8_t>(300 * bytes, 2), bytes).Good());
        ASSERT_TRUE(Close(ch, 1, 2).Good());
        ASSERT_TRUE(Close(ch, 2).Good());
        EXPECT_EQ(TrackInformation(ch, 2).start, c.secondStart);
        // Q sub-channel: the run-out ends track 1, the pre-gap is track 2's index 0.
        const bool preGap = c.tocStart != nullptr;
        for (const auto& [lba, track, index] : {std::tuple{301u, 1, 1},
                                                {c.secondStart - 1, preGap ? 2 : 1, preGap ? 0 : 1},
                                                {c.secondStart, 2, 1}}) {
            const auto q = emulatortest::Send(
                ch,
                {0xBE, 0, 0, 0, emulatortest::B(lba, 8), emulatortest::B(lba, 0), 0, 0, 1, 0, 2, 0},
                16);
            ASSERT_TRUE(q.Good()) << lba;
            EXPECT_EQ(q.data[1], track) << "block " << lba;
            EXPECT_EQ(q.data[2], index) << "block " << lba;
        }

        const auto out = dir.Path() / c.what;
        std::filesystem::create_directory(out);
        std::string error;
        ASSERT_TRUE(ExportMedium(*d.recorder->CurrentMedium(), out.string(), &error)) << error;
        std::ifstream cue(out / "disc.cue"), toc(out / "disc.toc");
        const std::string sheet{std::istreambuf_iterator<char>(cue), {}};
        const std::string contents{std::istreambuf_iterator<char>(toc), {}};
        EXPECT_NE(sheet.find(c.cueTrack), std::string::npos) << sheet;
        EXPECT_EQ(contents.find("START") != std::string::npos, c.tocStart != nullptr) << contents;
        if (c.tocStart) {
            EXPECT_NE(contents.find(c.tocStart), std::string::npos) << contents;
        }
        EXPECT_EQ(std::filesystem::file_size(out / "disc.bin"),
                  uint64_t{c.secondStart + 300} * 2352);
    }
}

// Hosts that write track at once without CLOSE TRACK rely on SYNCHRONIZE CACHE to close the
// track; a reserved track stays open for the rest of its blocks.
TEST_F(TrackAtOnceTest, SynchronizeCacheClosesATrackWrittenAtOnce) {
    const struct {
        const char* what;
        bool reserve;
        uint32_t nextWritable;
    } cases[] = {
        {"written at once", false, 100 + 152},
        {"reserved", true, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emulatortest::TestDrive d;
        auto& ch = *d.channel;
        d.Load(MakeBlankMedium(BlankKind::CdR));
        ASSERT_TRUE(SelectWritePage(ch, WritePage{}).Good());
        if (c.reserve) {
            ASSERT_TRUE(emulatortest::Send(ch, {0x53, 0, 0, 0, 0, 0, 0, 0, 200, 0}, 0).Good());
        }
        ASSERT_TRUE(WriteInChunks(ch, 0, std::vector<uint8_t>(100 * 2048, 3)).Good());
        ASSERT_TRUE(emulatortest::Send(ch, {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0).Good());
        EXPECT_EQ(TrackInformation(ch, 0xFF).nextWritable, c.nextWritable);
    }
}

TEST_F(TrackAtOnceTest, LastSessionWithoutNextSessionCompletesTheDisc) {
    auto& ch = *drive.channel;
    drive.Load(MakeBlankMedium(BlankKind::CdR));
    WritePage page;
    page.multiSession = 0;
    ASSERT_TRUE(SelectWritePage(ch, page).Good());
    ASSERT_TRUE(WriteInChunks(ch, 0, std::vector<uint8_t>(300 * 2048, 7), 2048, 27).Good());
    ASSERT_TRUE(Close(ch, 2).Good());
    EXPECT_EQ(DiscInformation(ch).status, 2);  // complete
    EXPECT_EQ(Write(ch, 300, std::vector<uint8_t>(2048)).Sense(), SenseOf(5, 0x21, 2));
    auto toc = emulatortest::Send(ch, {0x43, 0, 0, 0, 0, 0, 1, 0, 20, 0}, 20);
    ASSERT_TRUE(toc.Good());
    EXPECT_EQ(toc.data[3], 1);  // last track
}

TEST_F(TrackAtOnceTest, RefusesWritesARealDriveRefuses) {
    struct Case {
        const char* what;
        uint32_t lba;
        uint32_t blocks;
        uint32_t bytes;
        uint32_t sense;
    };
    const Case cases[] = {
        {"not at the next writable address", 16, 1, 2048, SenseOf(5, 0x21, 2)},
        {"transfer length against the block type", 0, 2, 2048, SenseOf(5, 0x24, 0)},
        {"past the physical end", 0, 25, 25 * 2048, SenseOf(5, 0x21, 0)},
    };
    for (const auto& c : cases) {
        emulatortest::TestDrive d;
        auto medium = MakeBlankMedium(BlankKind::CdR);
        medium->capacity = 20;
        medium->physicalCapacity = 24;  // overburn
        d.Load(medium);
        ASSERT_TRUE(SelectWritePage(*d.channel, WritePage{}).Good());
        const uint32_t count = c.blocks;
        auto a = emulatortest::SendData(
            *d.channel,
            {0x2A, 0, 0, 0, emulatortest::B(c.lba, 8), emulatortest::B(c.lba, 0), 0,
             emulatortest::B(count, 8), emulatortest::B(count, 0), 0},
            std::vector<uint8_t>(c.bytes));
        EXPECT_EQ(a.Sense(), c.sense) << c.what;
        EXPECT_TRUE(d.recorder->CurrentMedium()->tracks.empty()) << c.what;
    }
    emulatortest::TestDrive over;
    auto medium = MakeBlankMedium(BlankKind::CdR);
    medium->capacity = 20;
    medium->physicalCapacity = 24;
    over.Load(medium);
    ASSERT_TRUE(SelectWritePage(*over.channel, WritePage{}).Good());
    EXPECT_TRUE(Write(*over.channel, 0, std::vector<uint8_t>(24 * 2048)).Good()) << "overburn";

    emulatortest::TestDrive session;
    session.Load(MakeBlankMedium(BlankKind::CdR));
    WritePage sao;
    sao.writeType = 2;
    ASSERT_TRUE(SelectWritePage(*session.channel, sao).Good());
    EXPECT_EQ(Write(*session.channel, 0, std::vector<uint8_t>(2048)).Sense(), SenseOf(5, 0x2C, 0))
        << "session at once without a cue sheet";

    RecorderModel cdReader = CdRecorderModel();
    cdReader.cdWriteSpeeds.clear();
    emulatortest::TestDrive reader(cdReader);
    reader.Load(MakeBlankMedium(BlankKind::CdR));
    EXPECT_EQ(Write(*reader.channel, 0, std::vector<uint8_t>(2048)).Sense(), SenseOf(5, 0x30, 5))
        << "a drive that writes nothing";
}

// A CD numbers 99 tracks: a 100th is refused, at once or in a cue sheet, and the medium keeps
// its 99 and saves and loads again.
TEST_F(TrackAtOnceTest, AHundredthTrackIsRefused) {
    auto& ch = *drive.channel;
    drive.Load(MakeBlankMedium(BlankKind::CdR));
    ASSERT_TRUE(SelectWritePage(ch, WritePage{}).Good());
    for (int i = 0; i < 99; ++i) {
        const uint32_t at = TrackInformation(ch, 0xFF).nextWritable;
        ASSERT_TRUE(Write(ch, at, std::vector<uint8_t>(2048)).Good()) << i;
        ASSERT_TRUE(Close(ch, 1, static_cast<uint16_t>(i + 1)).Good()) << i;
    }
    const uint32_t at = TrackInformation(ch, 0xFF).nextWritable;
    EXPECT_EQ(Write(ch, at, std::vector<uint8_t>(2048)).Sense(), SenseOf(5, 0x72, 5));
    EXPECT_EQ(drive.recorder->CurrentMedium()->tracks.size(), 99u);
    std::string error;
    const std::string state = (dir.Path() / "cd.state").string();
    ASSERT_TRUE(SaveMediumState(*drive.recorder->CurrentMedium(), state, &error)) << error;
    const auto loaded = LoadMediumState(state, &error);
    ASSERT_NE(loaded, nullptr) << error;
    EXPECT_EQ(loaded->tracks.size(), 99u);

    // Tracks 1 to `tracks` of 4 s each at once, behind the lead-in; the lead-out after them.
    const auto sendCue = [](int tracks) {
        emulatortest::TestDrive session;
        auto& sao = *session.channel;
        session.Load(MakeBlankMedium(BlankKind::CdR));
        EXPECT_TRUE(SelectWritePage(sao, emulatortest::AudioSessionAtOncePage()).Good());
        std::vector<uint8_t> cue = {0x01, 0, 0, 0x01, 0, 0, 0, 0, 0x01, 1, 0, 0x00, 0, 0, 0, 0};
        const auto entry = [&cue](uint8_t track, uint8_t form, int seconds) {
            cue.insert(cue.end(), {0x01, track, 1, form, 0, static_cast<uint8_t>(seconds / 60),
                                   static_cast<uint8_t>(seconds % 60), 0});
        };
        for (int track = 1; track <= tracks; ++track)
            entry(static_cast<uint8_t>(track), 0x00, 2 + 4 * (track - 1));
        entry(0xAA, 0x01, 2 + 4 * tracks);
        return emulatortest::SendCueSheet(sao, cue).Sense();
    };
    EXPECT_EQ(sendCue(99), 0u);
    EXPECT_EQ(sendCue(100), SenseOf(5, 0x26, 0));
}

// A benchmark's medium keeps only a digest of what was written.
TEST_F(TrackAtOnceTest, DigestOnlyMediumHashesWhatIsWritten) {
    std::vector<uint64_t> digests;
    for (uint8_t fill : {1, 1, 2}) {
        emulatortest::TestDrive d;
        auto medium = MakeBlankMedium(BlankKind::CdR);
        KeepDigestOnly(*medium);
        d.Load(medium);
        ASSERT_TRUE(SelectWritePage(*d.channel, WritePage{}).Good());
        ASSERT_TRUE(WriteInChunks(*d.channel, 0, std::vector<uint8_t>(100 * 2048, fill)).Good());
        ASSERT_TRUE(Close(*d.channel, 2).Good());
        EXPECT_TRUE(medium->extents.empty());
        EXPECT_FALSE(medium->store);
        EXPECT_EQ(medium->sessions.at(0).leadOut, 100u);
        digests.push_back(*medium->writeDigest);
    }
    EXPECT_EQ(digests[0], digests[1]);
    EXPECT_NE(digests[0], digests[2]);
}

// DVD+R knows no test write: the bit is ignored and the blocks are written.
TEST_F(TrackAtOnceTest, TestWriteOnDvdPlusRWritesForReal) {
    auto& ch = *drive.channel;
    drive.Load(MakeBlankMedium(BlankKind::DvdPlusR));
    WritePage page;
    page.writeType = 0;
    page.testWrite = true;
    ASSERT_TRUE(SelectWritePage(ch, page).Good());
    ASSERT_TRUE(WriteInChunks(ch, 0, std::vector<uint8_t>(32 * 2048, 3)).Good());
    EXPECT_EQ(drive.recorder->CurrentMedium()->tracks.size(), 1u);
}

TEST_F(TrackAtOnceTest, TestWriteLeavesTheMediumUnchanged) {
    struct Case {
        BlankKind kind;
        uint8_t writeType;
    };
    for (const auto& c : {Case{BlankKind::CdR, 1}, Case{BlankKind::DvdMinusR, 0}}) {
        emulatortest::TestDrive d;
        auto& ch = *d.channel;
        d.Load(MakeBlankMedium(c.kind));
        WritePage page;
        page.writeType = c.writeType;
        page.testWrite = true;
        ASSERT_TRUE(SelectWritePage(ch, page).Good());
        ASSERT_TRUE(WriteInChunks(ch, 0, std::vector<uint8_t>(400 * 2048, 1), 2048, 16).Good());
        EXPECT_EQ(TrackInformation(ch, 1).nextWritable, 400u);  // the drive follows the test
        ASSERT_TRUE(WriteInChunks(ch, 400, std::vector<uint8_t>(96 * 2048, 1), 2048, 16).Good());
        ASSERT_TRUE(Close(ch, 1, 1).Good());
        ASSERT_TRUE(Close(ch, 2).Good());
        page.testWrite = false;
        ASSERT_TRUE(SelectWritePage(ch, page).Good());  // test writing ends
        const auto m = d.recorder->CurrentMedium();
        EXPECT_EQ(m->status, DiscStatus::Blank);
        EXPECT_TRUE(m->tracks.empty());
        EXPECT_TRUE(m->extents.empty());
        EXPECT_TRUE(TrackInformation(ch, 0xFF).blank);
    }
}

}  // namespace
}  // namespace platform::emulator
