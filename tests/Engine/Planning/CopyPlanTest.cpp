// Disc-copy plans, read back from the burn handle: sessions and tracks planned from own image
// files, emulated source drives, plain readers' TOCs, disk images and bin/cue pairs, and the
// track-at-once lengths derived from the starts.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/DiscImage/CDImageFile.h"
#include "Engine/Planning/CopyCodes.h"
#include "Engine/Planning/CopyPlan.h"
#include "Engine/Planning/CopyPoints.h"
#include "Engine/Planning/CopySourceProbes.h"
#include "Engine/SessionAtOnce/ConvertToSAO.h"
#include "Platform/Emulator/Media/ImageFile.h"
#include "tests/Engine/Planning/PlanningFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace engine_error;
using namespace platform::emulator;
using plantest::Burn;

// One line per session and per track, as a table row.
std::string Describe(const myBP_Pack& pack) {
    std::string out;
    char line[160];
    for (const mySession& s : pack.sessions) {
        std::snprintf(line, sizeof line, "session %u format %02X start %u end %u blocks %u\n",
                      s.number, s.format, s.startLBA, s.endLBA, s.blocks);
        out += line;
        for (const myTrack& t : s.tracks) {
            std::snprintf(line, sizeof line,
                          "  track %u mode %u size %u start %u length %u pregap %u data %u\n",
                          t.number, t.mode, t.blockSize, t.startLBA, t.length, t.preGap, t.isData);
            out += line;
        }
    }
    return out;
}

// One line per point a plan refused track at once noted, then how many there are in all.
std::string DescribePoints(const BP_TrackAtOncePoints& points) {
    std::string out;
    for (const BP_TrackAtOncePoint& p : points.named) {
        out += "index " + std::to_string(p.index) + " track " + std::to_string(p.track) + " at " +
               std::to_string(p.sourceBlock);
        switch (p.fate) {
            case BP_TrackAtOncePoint::Fate::kMoved:
                out += " to " + std::to_string(p.trackAtOnceBlock) + "\n";
                break;
            case BP_TrackAtOncePoint::Fate::kLeftOut:
                out += " left out\n";
                break;
            case BP_TrackAtOncePoint::Fate::kSilenced:
                out += " silenced\n";
                break;
            case BP_TrackAtOncePoint::Fate::kZeroed:
                out += " zeroed\n";
                break;
        }
    }
    return out + std::to_string(points.total) + " in all";
}

struct ImageTrack {
    uint16_t modeCode;
    uint32_t blockSize, blocks, start, preGap;
    const char* isrc = nullptr;  // stored as the image writer stores it, NUL-padded
    std::vector<uint32_t> indexes = {};  // index points 2, 3, ... from the track's start
};
struct ImageSession {
    uint32_t start;
    std::vector<ImageTrack> tracks;
    bool atOnce = false;  // the disc the image stands for began the session at once
};

void WriteImage(const std::string& path, const std::vector<ImageSession>& sessions) {
    CDImageFile image(false);
    ASSERT_EQ(image.Open(path.c_str(), true), kNone);
    for (const ImageSession& s : sessions) {
        QRZSESSION session;
        session.startAddress = s.start;
        session.sessionFormat = 1;
        session.discAtOnce = s.atOnce ? 1 : 0;
        ASSERT_EQ(image.NewSession(&session), kNone);
        for (const ImageTrack& t : s.tracks) {
            QRZTRACK track;
            track.modeCode = t.modeCode;
            track.blockSize = t.blockSize;
            track.startAddress = t.start;
            track.preGap = static_cast<uint16_t>(t.preGap);
            if (t.isrc != nullptr)
                std::memcpy(track.textCode, t.isrc,
                            std::min(std::strlen(t.isrc), sizeof track.textCode));
            ASSERT_EQ(image.NewTrack(&track), kNone);
            ASSERT_EQ(image.SetTrackIndexes(t.indexes), kNone);
            std::vector<uint8_t> data(size_t{t.blocks} * t.blockSize, 0x5A);
            ASSERT_EQ(image.WriteData(data.data(), t.blocks), kNone);
            ASSERT_EQ(image.CloseTrack(), kNone);
        }
        ASSERT_EQ(image.CloseSession(), kNone);
    }
    ASSERT_EQ(image.Close(), kNone);
}

// A sparse file of `bytes` zeros: audio sectors to a raw reader, empty blocks to a cooked one.
void SparseFile(const std::string& path, uint64_t bytes) {
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes)), 0);
    ::close(fd);
}

void PutMsf(uint8_t* at, uint32_t address) {
    const uint32_t blocks = address + 150;
    at[0] = static_cast<uint8_t>(blocks / 4500);
    at[1] = static_cast<uint8_t>(blocks / 75 % 60);
    at[2] = static_cast<uint8_t>(blocks % 75);
}

// A full TOC of one session: A0, A1, A2 and a point per track start.
std::vector<uint8_t> OneSessionToc(const std::vector<uint32_t>& starts, uint32_t leadOut) {
    std::vector<uint8_t> toc(4);
    auto add = [&](uint8_t point, uint8_t pmin, uint8_t psec, uint32_t address, bool msf) {
        uint8_t d[11] = {1, 0x10, 0, point, 0, 0, 0, 0, pmin, psec, 0};
        if (msf)
            PutMsf(d + 8, address);
        toc.insert(toc.end(), d, d + 11);
    };
    add(0xA0, 1, 0, 0, false);
    add(0xA1, static_cast<uint8_t>(starts.size()), 0, 0, false);
    add(0xA2, 0, 0, leadOut, true);
    for (size_t i = 0; i < starts.size(); ++i)
        add(static_cast<uint8_t>(i + 1), 0, 0, starts[i], true);
    toc[0] = static_cast<uint8_t>((toc.size() - 2) >> 8);
    toc[1] = static_cast<uint8_t>(toc.size() - 2);
    return toc;
}

class CopyPlanTest : public plantest::PlanningFixture {
  protected:
    // A copy handle from an image file of `kind` at `path` to `destination`.
    void FromImage(const Burn& burn, const std::string& path, uint32_t kind, deviceRef destination,
                   uint32_t blocks = 0) {
        BP_SetSrcDevice(burn.ref, kImageFileDeviceRef);
        BP_SetSrcImageFilePath(burn.ref, path.c_str(), kind, blocks);
        BP_SetDstDevice(burn.ref, destination);
    }
    // A copy handle from the drive `source` to `destination`.
    static void FromDrive(const Burn& burn, deviceRef source, deviceRef destination, bool sao) {
        BP_SetSrcDevice(burn.ref, source);
        BP_SetDstDevice(burn.ref, destination);
        BP_SetSAO(burn.ref, sao);
    }
    std::string Path(const std::string& name) const { return (dir.Path() / name).string(); }
    // The plan's log lines of `burn`, prepared without error.
    static std::string PreparedLog(const Burn& burn) {
        burn.shared->logFile = std::tmpfile();
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
        std::rewind(burn.shared->logFile);
        std::string log(4096, '\0');
        log.resize(std::fread(log.data(), 1, log.size(), burn.shared->logFile));
        std::fclose(burn.shared->logFile);
        burn.shared->logFile = nullptr;
        return log;
    }

    testsupport::TempDir dir;
};

TEST_F(CopyPlanTest, OwnImageSessionsEndBeforeTheNextSessionsGaps) {
    WriteImage(Path("three.qrz"), {{0, {{1, 2048, 100, 0, 0}}, true},
                                   {20000, {{1, 2048, 100, 20000, 0}}, true},
                                   {40000, {{0, 2352, 300, 40000, 150}}, true}});
    Burn burn(kRouteImageFileToRecorders, kLayoutDeviceCopy);
    FromImage(burn, Path("three.qrz"), kSourceOwnImage, CdDrive(MakeBlankMedium(BlankKind::CdR)));
    BP_SetSAO(burn.ref, true);
    const std::string log = PreparedLog(burn);
    for (const char* line :
         {"\n prepareSessionTAODequeByImage()...\n Sessions :  3, Tracks :  3\n Session  1 :",
          "\n Session  3 :\n  Session Type : Mode 1 Data\n  Start LBA :    40000",
          "\n  Track  3 : (CDDA),  40000 ~  40300 [   300, in 2352]"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(Describe(burn.Pack()),
              "session 1 format 00 start 0 end 8600 blocks 100\n"
              "  track 1 mode 8 size 2048 start 0 length 100 pregap 0 data 1\n"
              "session 2 format 00 start 20000 end 33100 blocks 100\n"
              "  track 2 mode 8 size 2048 start 20000 length 100 pregap 0 data 1\n"
              "session 3 format 00 start 40000 end 40300 blocks 300\n"
              "  track 3 mode 0 size 2352 start 40000 length 300 pregap 150 data 0\n");
    EXPECT_NE(burn.Pack().srcImage, nullptr);
}

// A later session the image's disc began track at once has no pre-gap before its first track,
// which a recorder writing at once would put there: to a CD that copy is written track at once,
// and says so. Where no pre-gap is at stake (one session, a session begun at once) or the
// destination has no session at once (a DVD, an image file), the write mode stays as asked.
TEST_F(CopyPlanTest, ImagesOfDiscsBegunTrackAtOnceAreCopiedSo) {
    // Track 2 runs up to the first session's lead-out, 11,400 blocks before the second.
    const std::vector<ImageTrack> audio = {{0, 2352, 300, 0, 150}, {0, 2352, 977, 452, 150}};
    const std::vector<ImageTrack> data = {{1, 2048, 300, 12829, 0}};
    const auto dvd = [this] { return DvdDrive(MakeBlankMedium(BlankKind::DvdMinusR)); };
    const auto cd = [this] { return CdDrive(MakeBlankMedium(BlankKind::CdR)); };
    const struct {
        const char* name;
        std::vector<ImageSession> image;
        bool toImage;
        bool dvd;
        bool plannedAtOnce;
    } cases[] = {
        {"CD Extra begun track at once, to a CD", {{0, audio}, {12829, data}}, false, false, false},
        {"CD Extra begun at once, to a CD",
         {{0, audio, true}, {12829, data, true}},
         false,
         false,
         true},
        {"one session begun track at once, to a CD", {{0, audio}}, false, false, true},
        {"CD Extra begun track at once, to a DVD", {{0, audio}, {12829, data}}, false, true, false},
        {"CD Extra begun track at once, to an image file",
         {{0, audio}, {12829, data}},
         true,
         false,
         true},
    };
    for (const auto& c : cases) {
        WriteImage(Path("extra.qrz"), c.image);
        Burn burn(c.toImage ? kRouteDriveToImageFile : kRouteImageFileToRecorders,
                  kLayoutDeviceCopy);
        FromImage(burn, Path("extra.qrz"), kSourceOwnImage,
                  c.toImage ? kImageFileDeviceRef
                  : c.dvd   ? dvd()
                            : cd());
        if (c.toImage)
            BP_SetDstImageFilePath(burn.ref, Path("again.qrz").c_str(), kDestinationOwnImage);
        BP_SetSAO(burn.ref, true);
        if (c.dvd) {
            // No DVD takes a disc of two sessions: the copy is refused, nothing planned.
            EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kCopyNotForDvd) << c.name;
            EXPECT_TRUE(burn.Pack().sessions.empty()) << c.name;
            continue;
        }
        const std::string log = PreparedLog(burn);
        const bool told =
            log.find("Session  2 was written track at once: the copy is too") != std::string::npos;
        EXPECT_EQ(told, !c.plannedAtOnce && !c.dvd) << c.name << "\n" << log;
        if (!c.dvd)
            EXPECT_EQ(burn.Pack().bSAO, c.plannedAtOnce) << c.name;
        if (c.toImage || c.dvd || c.image.size() < 2)
            continue;
        const mySession& second = burn.Pack().sessions.back();
        EXPECT_EQ(second.startLBA, 12829u) << c.name;
        EXPECT_EQ(second.producers.has_value(), c.plannedAtOnce) << c.name;
    }
}

// An own image keeps the ISRCs its audio tracks were written with; the copy takes them. A
// malformed one stays out.
TEST_F(CopyPlanTest, OwnImageAudioTracksKeepTheirIsrcs) {
    WriteImage(Path("coded.qrz"), {{0,
                                    {{0, 2352, 300, 0, 150, "DEABC2600001"},
                                     {0, 2352, 300, 300, 0, "deabc2600002"},
                                     {0, 2352, 300, 600, 0, nullptr}}}});
    Burn burn(kRouteImageFileToRecorders, kLayoutDeviceCopy);
    FromImage(burn, Path("coded.qrz"), kSourceOwnImage, CdDrive(MakeBlankMedium(BlankKind::CdR)));
    ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
    EXPECT_EQ(burn.Track(0, 0).isrc, "DEABC2600001");
    EXPECT_EQ(burn.Track(0, 1).isrc, "");
    EXPECT_EQ(burn.Track(0, 2).isrc, "");
}

// An own image keeps the disc's catalogue number in its header (14 bytes at offset 14); the
// copy takes it, written at once or not. Anything but 13 digits and a NUL there, zeros of an
// older image among them, gives none.
// A field that is neither empty nor 13 digits was edited by hand: the image is refused as
// damaged rather than copied without its number.
TEST_F(CopyPlanTest, OwnImageKeepsTheDiscsCatalogueNumber) {
    const struct {
        const char* field;  // the 14 header bytes
        const char* mcn;
        int16_t planned;
    } cases[] = {
        {"0123456789012\0", "0123456789012", kNone},
        {"\0\0\0\0\0\0\0\0\0\0\0\0\0\0", "", kNone},
        {"01234567890A2\0", "", kNothingToBurn},
        {"012345678901\0\0", "", kNothingToBurn},
        {"01234567890123", "", kNothingToBurn},
    };
    for (const auto& c : cases) {
        const std::string path = Path("mcn.qrz");
        WriteImage(path, {{0, {{0, 2352, 300, 0, 150}, {0, 2352, 300, 300, 0}}}});
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, c.field, 14, 14), 14);
        ::close(fd);
        for (const bool sao : {false, true}) {
            Burn burn(kRouteImageFileToRecorders, kLayoutDeviceCopy);
            FromImage(burn, path, kSourceOwnImage, CdDrive(MakeBlankMedium(BlankKind::CdR)));
            BP_SetSAO(burn.ref, sao);
            ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), c.planned) << c.field << sao;
            if (c.planned == kNone)
                EXPECT_EQ(burn.Session().mcn, c.mcn) << sao;
        }
    }
}

// Track-at-once copies of own images to a blank CD-R: a track keeps every block the image
// holds of it; run-out comes off only where the image leaves blocks out before what follows.
TEST_F(CopyPlanTest, ImageTracksKeepEveryBlockTheImageHolds) {
    const struct {
        const char* name;
        std::vector<ImageTrack> tracks;
        std::vector<uint32_t> lengths;
    } cases[] = {
        {"gapless audio",
         {{0, 2352, 450, 0, 0}, {0, 2352, 375, 450, 0}, {0, 2352, 489, 825, 0}},
         {450, 375, 489}},
        {"audio written at once",
         {{0, 2352, 448, 0, 0}, {0, 2352, 373, 450, 0}, {0, 2352, 489, 825, 0}},
         {448, 373, 489}},
        {"one block short of the next start",
         {{0, 2352, 449, 0, 0}, {0, 2352, 375, 450, 0}},
         {449, 375}},
        {"audio behind a pre-gap", {{0, 2352, 300, 0, 0}, {0, 2352, 300, 450, 150}}, {300, 300}},
        {"data then audio", {{1, 2048, 10850, 0, 0}, {0, 2352, 300, 11000, 0}}, {10850, 300}},
        {"data then audio, run-out left out",
         {{1, 2048, 10848, 0, 0}, {0, 2352, 300, 11000, 0}},
         {10848, 300}},
    };
    for (const auto& c : cases) {
        WriteImage(Path("tao.qrz"), {{0, c.tracks}});
        Burn burn(kRouteImageFileToRecorders, kLayoutDeviceCopy);
        FromImage(burn, Path("tao.qrz"), kSourceOwnImage, CdDrive(MakeBlankMedium(BlankKind::CdR)));
        BP_SetSAO(burn.ref, false);
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone) << c.name;
        ASSERT_EQ(burn.Session().tracks.size(), c.lengths.size()) << c.name;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            EXPECT_EQ(burn.Track(0, i).length, c.lengths[i]) << c.name << " " << i;
            EXPECT_EQ(burn.Track(0, i).producer->TotalBlocks(), c.lengths[i]) << c.name << i;
        }
    }
}

TEST_F(CopyPlanTest, ImageTracksTakeTheBlocksTheirDestinationWrites) {
    WriteImage(Path("xa.qrz"), {{0, {{3, 2336, 50, 0, 0}}}});
    WriteImage(Path("mode2.qrz"), {{0, {{5, 2336, 50, 0, 0}}}});
    RecorderModel writeContinue = CdRecorderModel();
    writeContinue.vendor = "SONY";
    writeContinue.product = "CD-RW  CRX140E";
    const deviceRef cd = CdDrive(MakeBlankMedium(BlankKind::CdR));
    const deviceRef sony = AddDrive(writeContinue, MakeBlankMedium(BlankKind::CdR));
    const struct {
        const char* image;
        deviceRef destination;
        bool sao;
        uint16_t mode, blockSize;
    } cases[] = {
        {"xa.qrz", cd, false, kTrackMode2Form1, 2048},  // Form 1 user data, track at once
        {"xa.qrz", cd, true, kTrackMode2Form1, 2336},
        // Formless 2336-byte blocks would leave an XA track's Form 1 sectors unreadable.
        {"mode2.qrz", cd, false, kTrackMode2Form2SubHeader, 2332},
        {"mode2.qrz", sony, false, kTrackMode2Form2SubHeader, 2332},
        {"mode2.qrz", sony, true, kTrackMode2, 2336},  // planned at once as the handle asks
    };
    for (const auto& c : cases) {
        Burn burn(kRouteImageFileToRecorders, kLayoutDeviceCopy);
        FromImage(burn, Path(c.image), kSourceOwnImage, c.destination);
        BP_SetSAO(burn.ref, c.sao);
        ASSERT_EQ(prepareSessionTAODequeByImage(Path(c.image).c_str(), &burn.Pack()), kNone);
        EXPECT_EQ(burn.Track().mode, c.mode) << c.image << c.sao;
        EXPECT_EQ(burn.Track().blockSize, c.blockSize) << c.image << c.sao;
        EXPECT_EQ(burn.Track().producer->BlockSize(), c.blockSize) << c.image << c.sao;
    }
    // Through the burn's planning a WRITE CONTINUE destination is written track at once.
    Burn burn(kRouteImageFileToRecorders, kLayoutDeviceCopy);
    FromImage(burn, Path("mode2.qrz"), kSourceOwnImage, sony);
    BP_SetSAO(burn.ref, true);
    ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
    EXPECT_FALSE(burn.Pack().bSAO);
    EXPECT_EQ(burn.Track().mode, kTrackMode2Form2SubHeader);
}

TEST_F(CopyPlanTest, HostileImagesAreRefused) {
    WriteImage(Path("good.qrz"), {{0, {{1, 2048, 10, 0, 0}}}, {20000, {{1, 2048, 10, 20000, 0}}}});
    CDImageFile good(false);
    ASSERT_EQ(good.Open(Path("good.qrz").c_str(), false), kNone);
    const QRZHeader base = *good.QRZHeader();
    const std::string data = testsupport::ReadFile(Path("good.qrz")).substr(kQRZHeaderBytes);
    const struct {
        const char* name;
        void (*spoil)(QRZHeader&);
    } cases[] = {
        {"unknown mode", [](QRZHeader& h) { h.tracks[0].modeCode = 2; }},
        {"no block size", [](QRZHeader& h) { h.tracks[1].blockSize = 0; }},
        {"data beyond the file", [](QRZHeader& h) { h.tracks[1].dataSize = 1u << 30; }},
        {"second session too early", [](QRZHeader& h) { h.sessions[1].startAddress = 100; }},
        {"track beyond any disc", [](QRZHeader& h) { h.tracks[0].startAddress = 0xFFFFFFFA; }},
        {"empty session", [](QRZHeader& h) { h.sessions[1].trackCount = 0; }},
        {"a track no session names", [](QRZHeader& h) { h.sessionCount = 1; }},
        {"a track two sessions name", [](QRZHeader& h) { h.sessions[1].firstTrack = 1; }},
        {"second session inside the first",  // its gap would end the first at block 5 of 10
         [](QRZHeader& h) { h.sessions[1].startAddress = kCopyFirstSessionGap + 5; }},
    };
    for (const auto& c : cases) {
        QRZHeader header = base;
        c.spoil(header);
        std::string bytes(kQRZHeaderBytes, '\0');
        EncodeQRZHeader(header, reinterpret_cast<uint8_t*>(bytes.data()));
        dir.WriteFile("bad.qrz", bytes + data);
        Burn burn(kRouteImageFileToRecorders, kLayoutDeviceCopy);
        FromImage(burn, Path("bad.qrz"), kSourceOwnImage, kImageFileDeviceRef);
        EXPECT_EQ(prepareSessionTAODequeByImage(Path("bad.qrz").c_str(), &burn.Pack()),
                  kNothingToBurn)
            << c.name;
        BP_SetDstImageFilePath(burn.ref, Path("out.qrz").c_str(), 1);
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNothingToBurn) << c.name;
        EXPECT_TRUE(burn.Pack().sessions.empty()) << c.name;
    }
    dir.WriteFile("garbage.qrz", std::string(100000, 'x'));
    Burn burn(kRouteImageFileToRecorders, kLayoutDeviceCopy);
    EXPECT_EQ(prepareSessionTAODequeByImage(Path("garbage.qrz").c_str(), &burn.Pack()),
              kNothingToBurn);
    EXPECT_EQ(prepareSessionTAODequeByImage(nullptr, &burn.Pack()), kBadArgument);
    EXPECT_EQ(prepareSessionTAODequeByImage(Path("missing.qrz").c_str(), &burn.Pack()),
              kNothingToBurn);
}

// Track-at-once copies from an emulated source drive to a blank CD-R.
// The positions of a cue sheet: "track.index@block" for each track entry, "AA@block" for the
// lead-out.
std::string CuePositions(const mySession& s) {
    std::string out;
    for (size_t at = 0; at + 8 <= s.cueSheet.size(); at += 8) {
        const uint8_t* e = s.cueSheet.data() + at;
        if ((e[0] & 0x0F) != 1 || e[1] == 0)
            continue;  // codes and the lead-in
        const unsigned block = e[5] * 4500u + e[6] * 75u + e[7];
        char entry[32];
        if (e[1] == 0xAA)
            std::snprintf(entry, sizeof entry, "AA@%u", block);
        else
            std::snprintf(entry, sizeof entry, "%u.%u@%u ", e[1], e[2], block);
        out += entry;
    }
    return out;
}

// A copy written at once is its source again, from a drive and from the own image its read
// pass makes alike: track starts, index 0 where the source has one, and the lead-out.
TEST_F(CopyPlanTest, SessionAtOnceCopiesKeepTheSourcesPlaces) {
    using Tracks = std::vector<std::tuple<uint32_t, uint32_t, bool>>;
    const struct {
        const char* name;
        Tracks tracks;  // as the drive tells them: each runs to the next start
        uint32_t leadOut;
        const char* cue;                     // positions count from the lead-in's 150 blocks
        std::vector<uint32_t> preGaps = {};  // index 0 blocks the Q sub-channel marks
    } cases[] = {
        {"gapless audio",
         {{0, 300, true}, {300, 301, true}, {601, 302, true}},
         903,
         "1.0@0 1.1@150 2.1@450 3.1@751 AA@1053"},
        {"data, then audio behind its pre-gap",
         {{0, 618, false}, {618, 300, true}, {918, 301, true}},
         1219,
         "1.0@0 1.1@150 2.0@618 2.1@768 3.1@1068 AA@1369"},
        {"audio with INDEX 00 pre-gaps, read with the track before",
         {{0, 452, true}, {452, 527, true}, {979, 450, true}},
         1429,
         "1.0@0 1.1@150 2.0@452 2.1@602 3.0@1054 3.1@1129 AA@1579",
         {0, 150, 75}},
    };
    for (const auto& c : cases) {
        auto medium = SourceCd(c.tracks, c.leadOut);
        for (size_t i = 0; i < c.preGaps.size(); ++i)
            medium->tracks[i].pregap = c.preGaps[i];
        const deviceRef source = CdDrive(medium);
        Burn read(kRouteDriveToImageFile, kLayoutDeviceCopy);
        BP_SetSrcDevice(read.ref, source);
        BP_SetDstDevice(read.ref, kImageFileDeviceRef);
        BP_SetDstImageFilePath(read.ref, Path("read.qrz").c_str(), 1);
        ASSERT_EQ(BP_PrepareBurn(read.ref, nullptr, nullptr), kNone) << c.name;
        ImageSession image{0, {}};
        for (const myTrack& t : read.Session().tracks)
            image.tracks.push_back({static_cast<uint16_t>(t.isData ? 1 : 0), t.blockSize, t.length,
                                    t.startLBA, t.preGap});
        WriteImage(Path("read.qrz"), {image});
        for (const bool fromImage : {false, true}) {
            Burn write(fromImage ? kRouteImageFileToRecorders : kRouteDriveToRecorders,
                       kLayoutDeviceCopy);
            const deviceRef cd = CdDrive(MakeBlankMedium(BlankKind::CdR));
            if (fromImage)
                FromImage(write, Path("read.qrz"), kSourceOwnImage, cd);
            else
                FromDrive(write, source, cd, true);
            BP_SetSAO(write.ref, true);
            ASSERT_EQ(BP_PrepareBurn(write.ref, nullptr, nullptr), kNone) << c.name;
            ASSERT_EQ(convertToSAO(&write.Pack()), kNone) << c.name;
            EXPECT_EQ(CuePositions(write.Session()), c.cue) << c.name << " " << fromImage;
            EXPECT_EQ(write.Session().blocks, c.leadOut + 150) << c.name << " " << fromImage;
        }
    }
}

// Images of projects written by earlier versions laid every track behind its predecessor's
// two run-out blocks, which the image does not hold. Copied at once they keep the starts they
// record, the run-out the end of the track before (no index 0 that the image does not name);
// track at once each keeps every block it holds.
TEST_F(CopyPlanTest, ImagesLaidWithRunOutCopyAsTheyRecord) {
    WriteImage(Path("earlier.qrz"),
               {{0, {{0, 2352, 300, 0, 150}, {0, 2352, 375, 302, 0}, {0, 2352, 450, 829, 150}}}});
    for (const bool sao : {true, false}) {
        Burn burn(kRouteImageFileToRecorders, kLayoutDeviceCopy);
        FromImage(burn, Path("earlier.qrz"), kSourceOwnImage,
                  CdDrive(MakeBlankMedium(BlankKind::CdR)));
        BP_SetSAO(burn.ref, sao);
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone) << sao;
        const mySession& session = burn.Session();
        ASSERT_EQ(session.tracks.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(session.tracks[i].length, (std::array{300u, 375u, 450u})[i]) << sao << i;
        if (!sao)
            continue;
        ASSERT_EQ(convertToSAO(&burn.Pack()), kNone);
        EXPECT_EQ(CuePositions(burn.Session()), "1.0@0 1.1@150 2.1@452 3.0@829 3.1@979 AA@1429");
    }
}

// A CD Extra written track at once: audio tracks behind two seconds of silent pre-gap after
// their run-out, then a data session whose file system points at its own blocks. Copied track
// at once, the run-out makes room for the recorder's own and the pre-gaps are the recorder's
// pauses, so the data session starts where the source's does; a first session written at
// once (no run-out before the next track) cannot end where the source's does and is refused.
TEST_F(CopyPlanTest, TrackAtOnceCopiesKeepTheLaterSessionsStart) {
    const struct {
        const char* name;
        std::vector<uint32_t> preGaps;
        int16_t rc;
        std::vector<uint32_t> lengths;
    } cases[] = {
        {"audio session written track at once", {0, 150, 150}, kNone, {300, 375, 450, 353}},
        // No run-out before the next track: track at once would move it, so it is at once.
        {"audio session written at once", {0, 0, 0}, kNone, {}},
    };
    for (const auto& c : cases) {
        auto medium = SourceCd(
            {{0, 452, true}, {452, 527, true}, {979, 450, true}, {12829, 353, false}}, 1429);
        for (size_t i = 0; i < c.preGaps.size(); ++i)
            medium->tracks[i].pregap = c.preGaps[i];
        medium->tracks[3].session = 2;
        medium->sessions[0].lastTrack = 3;
        platform::emulator::SessionInfo second;
        second.number = 2;
        second.firstTrack = 4;
        second.lastTrack = 4;
        second.leadOut = 13182;
        medium->sessions.push_back(second);
        Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
        FromDrive(burn, CdDrive(medium), CdDrive(MakeBlankMedium(BlankKind::CdR)), false);
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), c.rc) << c.name;
        if (c.rc != kNone)
            continue;
        const SessionList& sessions = burn.Pack().sessions;
        ASSERT_EQ(sessions.size(), 2u) << c.name;
        EXPECT_EQ(sessions[0].endLBA, 1429u) << c.name;
        EXPECT_EQ(sessions[1].startLBA, 12829u) << c.name;
        EXPECT_EQ(burn.Pack().bSAO, c.lengths.empty()) << c.name;
        if (c.lengths.empty())
            continue;
        std::vector<uint32_t> lengths, preGaps;
        for (const mySession& s : sessions)
            for (const myTrack& t : s.tracks) {
                lengths.push_back(t.length);
                preGaps.push_back(t.preGap);
            }
        EXPECT_EQ(lengths, c.lengths) << c.name;
        EXPECT_EQ(preGaps, (std::vector<uint32_t>{0, 150, 150, 0})) << c.name;
    }
}

// Only tracks written track at once end in run-out blocks, which no drive reads, and only
// where a pre-gap of theirs or, the table of contents leaving them before the lead-out, the
// session's end follows: there two blocks that do not read come off the track, named for the
// result. Every other track keeps each of its blocks, its unread last blocks included (they
// are counted when read): so does the last track of a session that shows it was written at
// once (gapless audio tracks), and one whose blocks run up to the lead-out.
TEST_F(CopyPlanTest, DriveSourcesLoseOnlyTheRunOutOfTracksWrittenAtOnce) {
    using Tracks = std::vector<std::tuple<uint32_t, uint32_t, bool>>;
    using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;  // first block, count
    const struct {
        const char* name;
        Tracks tracks;
        uint32_t leadOut;
        Ranges unreadable;
        std::vector<uint32_t> lengths, preGaps;
        std::vector<uint32_t> marked = {};         // index 0 blocks the Q sub-channel marks
        std::vector<uint16_t> runOutsUnread = {};  // tracks whose run-out did not read
    } cases[] = {
        {"data then audio, disc at once",
         {{0, 11000, false}, {11000, 5000, true}},
         16000,
         {},
         {10848, 5000},  // the blank blocks before the gap make room for the run-out
         {0, 150}},
        {"data then audio, track at once",
         {{0, 11000, false}, {11000, 4998, true}},
         16000,
         {{10848, 2}, {15998, 2}},
         {10848, 4998},
         {0, 150},
         {},
         {1, 2}},
        {"data then audio, the last track up to the lead-out",
         {{0, 11000, false}, {11000, 5000, true}},
         16000,
         {{10848, 2}, {15998, 2}},
         {10848, 5000},
         {0, 150},
         {},
         {1}},
        {"two audio tracks, pressed",
         {{0, 20150, true}, {20150, 3000, true}},
         23150,
         {},
         {20150, 3000},
         {0, 0}},
        {"two audio tracks, track at once behind a pause",
         {{0, 20150, true}, {20150, 2998, true}},
         23150,
         {{19998, 2}, {23148, 2}},
         {19998, 2998},
         {0, 150},
         {0, 150},
         {1, 2}},
        {"three audio tracks of a bin/cue",
         {{0, 450, true}, {450, 375, true}, {825, 489, true}},
         1314,
         {},
         {450, 375, 489},
         {0, 0, 0}},
        // A Video CD's movie track runs up to the lead-out: its last block that does not read
        // leaves its length, and the lead-out of a copy, as they are.
        {"a data track up to the lead-out whose last block does not read",
         {{0, 302, false}, {452, 300, false}},
         752,
         {{751, 1}},
         {300, 300},
         {0, 150}},
        {"three gapless audio tracks whose last blocks do not read",
         {{0, 450, true}, {450, 375, true}, {825, 489, true}},
         1314,
         {{448, 2}, {823, 2}, {1312, 2}},
         {450, 375, 489},
         {0, 0, 0},
         {},
         {}},
    };
    for (const auto& c : cases) {
        auto medium = SourceCd(c.tracks, c.leadOut);
        for (size_t i = 0; i < c.marked.size(); ++i)
            medium->tracks[i].pregap = c.marked[i];
        const deviceRef source = CdDrive(medium);
        for (const auto& [first, count] : c.unreadable)
            Recorder()->AddUnreadableBlocks(first, count);
        Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
        BP_SetSrcDevice(burn.ref, source);
        BP_SetDstDevice(burn.ref, CdDrive(MakeBlankMedium(BlankKind::CdR)));
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone) << c.name;
        ASSERT_EQ(burn.Session().tracks.size(), c.lengths.size()) << c.name;
        uint32_t sum = 0;
        std::vector<uint16_t> unread;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            const myTrack& t = burn.Track(0, i);
            EXPECT_EQ(t.length, c.lengths[i]) << c.name << i;
            EXPECT_EQ(t.producer->TotalBlocks(), c.lengths[i]) << c.name << i;
            EXPECT_EQ(t.preGap, c.preGaps[i]) << c.name << i;
            if (t.runOutUnread)
                unread.push_back(t.number);
            sum += c.lengths[i];
        }
        EXPECT_EQ(unread, c.runOutsUnread) << c.name;
        EXPECT_EQ(burn.Session().blocks, sum) << c.name;
        EXPECT_EQ(burn.Session().endLBA, c.leadOut) << c.name;
    }
}

// The read pass of a copy through the hard disk: every planned track's blocks, as its
// producer reads them, into an own image at `path`.
void ImageOfReadPlan(const Burn& read, const std::string& path) {
    CDImageFile image(false);
    ASSERT_EQ(image.Open(path.c_str(), true), kNone);
    QRZSESSION session;
    ASSERT_EQ(image.NewSession(&session), kNone);
    for (const myTrack& t : read.Session().tracks) {
        QRZTRACK track;
        track.modeCode = t.isData ? 1 : 0;
        track.blockSize = t.blockSize;
        track.startAddress = t.startLBA;
        track.preGap = t.preGap;
        ASSERT_EQ(image.NewTrack(&track), kNone);
        std::vector<uint8_t> blocks(size_t{t.length} * t.blockSize);
        uint32_t delivered = 0;
        ASSERT_EQ(t.producer->NextBlocks(blocks.data(), static_cast<uint32_t>(blocks.size()),
                                         t.length, &delivered),
                  kNone);
        ASSERT_EQ(delivered, t.length);
        ASSERT_EQ(image.WriteData(blocks.data(), t.length), kNone);
        ASSERT_EQ(image.CloseTrack(), kNone);
    }
    ASSERT_EQ(image.CloseSession(), kNone);
    ASSERT_EQ(image.Close(), kNone);
}

// A copy's route: from the source drive or from the own image its read pass made, to a CD-R
// track at once or at once, or to an image file.
struct CopyRoute {
    const char* name;
    bool fromImage;
    enum { Tao, Sao, ToImage } to;
};
constexpr CopyRoute kCopyRoutes[] = {
    {"direct, track at once", false, CopyRoute::Tao},
    {"direct, at once", false, CopyRoute::Sao},
    {"direct, to an image file", false, CopyRoute::ToImage},
    {"hard disk first, track at once", true, CopyRoute::Tao},
    {"hard disk first, at once", true, CopyRoute::Sao},
    {"hard disk first, to an image file", true, CopyRoute::ToImage},
};

class CopyRouteTest : public CopyPlanTest {
  protected:
    // Plans the copy of `source` (or of the image at `image`) on `route`; its result.
    int16_t PlanOnRoute(const Burn& burn, const CopyRoute& route, deviceRef source,
                        const std::string& image) {
        const deviceRef to = route.to == CopyRoute::ToImage
                                 ? kImageFileDeviceRef
                                 : CdDrive(MakeBlankMedium(BlankKind::CdR));
        if (route.fromImage)
            FromImage(burn, image, kSourceOwnImage, to);
        else
            FromDrive(burn, source, to, false);
        BP_SetSAO(burn.ref, route.to == CopyRoute::Sao);
        if (route.to == CopyRoute::ToImage)
            BP_SetDstImageFilePath(burn.ref, Path("copy.qrz").c_str(), 1);
        return BP_PrepareBurn(burn.ref, nullptr, nullptr);
    }
    // The read pass of `source` into the image at `image`.
    void ReadPass(deviceRef source, const std::string& image) {
        Burn read(kRouteDriveToImageFile, kLayoutDeviceCopy);
        BP_SetSrcDevice(read.ref, source);
        BP_SetDstDevice(read.ref, kImageFileDeviceRef);
        BP_SetDstImageFilePath(read.ref, Path("read.qrz").c_str(), 1);
        ASSERT_EQ(BP_PrepareBurn(read.ref, nullptr, nullptr), kNone);
        ImageOfReadPlan(read, image);
    }
};

// Audio whose track 2 has 75 blocks of INDEX 00 pre-gap, holding sound or silence, after
// track 1's sound: a recorder writes a pre-gap track at once as silence and adds run-out before
// it, so a copy asked track at once is written at once on both routes; at once and to an image
// file every pre-gap stays where the source has it.
TEST_F(CopyRouteTest, PreGapsHoldingSoundAreKeptOrTheCopyTrackAtOnceIsRefused) {
    for (const bool sound : {true, false}) {
        // 15 seconds of audio; track 2's index 0 at 5 seconds, its index 1 at 6.
        std::string bin(1125 * 2352, '\x11');
        if (!sound)
            std::fill(bin.begin() + 375 * 2352, bin.begin() + 450 * 2352, '\0');
        dir.WriteFile("pregap.bin", bin);
        dir.WriteFile("pregap.cue", "FILE \"" + Path("pregap.bin") +
                                        "\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                        "  TRACK 02 AUDIO\n    INDEX 00 00:05:00\n"
                                        "    INDEX 01 00:06:00\n"
                                        "  TRACK 03 AUDIO\n    INDEX 01 00:10:00\n");
        std::string error;
        auto medium = MakeCueSheetMedium(Path("pregap.cue"), &error);
        ASSERT_TRUE(medium) << error;
        const deviceRef source = CdDrive(medium);
        ReadPass(source, Path("source.qrz"));
        for (const CopyRoute& route : kCopyRoutes) {
            SCOPED_TRACE(std::string(route.name) + (sound ? ", sound" : ", silence"));
            Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
            ASSERT_EQ(PlanOnRoute(burn, route, source, Path("source.qrz")), kNone);
            // Track 1's sound runs up to the pre-gap: no run-out makes room for the recorder's.
            if (route.to != CopyRoute::ToImage)
                EXPECT_TRUE(burn.Pack().bSAO);
            EXPECT_EQ(burn.Track(0, 1).startLBA, 450u);
            EXPECT_EQ(burn.Track(0, 1).preGap, 75u);
        }
    }
}

// A pre-gap that cannot lie where the source places it (over the track before, or longer than
// a plan's 65,535 blocks can hold) refuses the copy on every route and destination; one that
// just fits is kept. An own image tells any pre-gap up to 65,535 blocks; a drive's Q
// sub-channel marks one only after the track before, but of any length.
TEST_F(CopyRouteTest, APreGapThatCannotFitIsRefusedOnEveryRoute) {
    const struct {
        const char* name;
        bool drive;  // told by a drive (else by an own image)
        uint32_t secondStart, preGap;
        int16_t rc;
    } cases[] = {
        {"up to the track before's second block", false, 375, 374, kNone},
        {"up to the track before's start", false, 375, 375, kCopyPreGapCannotFit},
        {"65,535 blocks after a track of 375", false, 375, 65535, kCopyPreGapCannotFit},
        {"65,536 blocks after a longer track", true, 80000, 65536, kCopyPreGapCannotFit},
    };
    for (const auto& c : cases) {
        auto medium =
            SourceCd({{0, c.secondStart, true}, {c.secondStart, 400, true}}, c.secondStart + 400);
        medium->tracks[1].pregap = c.preGap;
        const deviceRef source = CdDrive(medium);
        if (!c.drive)
            WriteImage(
                Path("gap.qrz"),
                {{0, {{0, 2352, c.secondStart, 0, 0}, {0, 2352, 400, c.secondStart, c.preGap}}}});
        for (const CopyRoute& route : kCopyRoutes) {
            if (route.fromImage == c.drive)
                continue;
            SCOPED_TRACE(std::string(c.name) + ", " + route.name);
            Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
            // The image's blocks are sound: a pre-gap that fits holds it, and is written at once.
            const int16_t rc = c.rc;
            ASSERT_EQ(PlanOnRoute(burn, route, source, Path("gap.qrz")), rc);
            if (rc == kNone)
                EXPECT_EQ(burn.Track(0, 1).preGap, c.preGap);
            else
                EXPECT_TRUE(burn.Pack().sessions.empty());
        }
    }
}

// The source's catalogue number goes on every session of the plan, each audio track's ISRC on
// its track; a source without codes, or a data track, gives none.
TEST_F(CopyPlanTest, DriveSourcesGiveTheirCodesToThePlan) {
    for (const bool coded : {true, false}) {
        auto medium =
            SourceCd({{0, 11000, false}, {11000, 5000, true}, {16000, 4000, true}}, 20000);
        if (coded) {
            medium->mcn = "0123456789012";
            medium->tracks[0].isrc = "DEABC2600000";  // a data track carries none in its Q
            medium->tracks[2].isrc = "DEABC2600002";
        }
        Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
        BP_SetSrcDevice(burn.ref, CdDrive(medium));
        BP_SetDstDevice(burn.ref, CdDrive(MakeBlankMedium(BlankKind::CdR)));
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone) << coded;
        EXPECT_EQ(burn.Session().mcn, coded ? "0123456789012" : "");
        EXPECT_EQ(burn.Track(0, 0).isrc, "");
        EXPECT_EQ(burn.Track(0, 1).isrc, "");
        EXPECT_EQ(burn.Track(0, 2).isrc, coded ? "DEABC2600002" : "");
    }
}

// The codes a read pass found travel with the write pass's job: the plan of the first gives
// them, the plan of the second takes each one its own image does not tell.
TEST_F(CopyPlanTest, CodesOfAReadPassGoWithTheWritePass) {
    auto medium = SourceCd({{0, 300, true}, {300, 300, true}, {600, 300, true}}, 900);
    medium->mcn = "0123456789012";
    medium->tracks[0].isrc = "DEABC2600001";
    medium->tracks[2].isrc = "DEABC2600003";
    Burn read(kRouteDriveToImageFile, kLayoutDeviceCopy);
    BP_SetSrcDevice(read.ref, CdDrive(medium));
    BP_SetDstDevice(read.ref, kImageFileDeviceRef);
    BP_SetDstImageFilePath(read.ref, Path("read.qrz").c_str(), 1);
    ASSERT_EQ(BP_PrepareBurn(read.ref, nullptr, nullptr), kNone);
    BP_DiscCodes codes;
    std::memset(&codes, 'x', sizeof codes);
    ASSERT_EQ(BP_GetDiscCodes(read.ref, &codes), kNone);
    EXPECT_STREQ(codes.mcn, "0123456789012");
    EXPECT_STREQ(codes.isrc[1], "DEABC2600001");
    EXPECT_STREQ(codes.isrc[2], "");
    EXPECT_STREQ(codes.isrc[3], "DEABC2600003");
    EXPECT_STREQ(codes.isrc[4], "");

    // The image of the read pass: its ISRC of track 1 stands, its track 3 lost its own.
    WriteImage(Path("read.qrz"), {{0,
                                   {{0, 2352, 300, 0, 0, "DEABC2600009"},
                                    {0, 2352, 300, 300, 0, nullptr},
                                    {0, 2352, 300, 600, 0, nullptr}}}});
    std::strcpy(codes.isrc[2], "bad-isrc");
    for (const bool sao : {false, true}) {
        Burn write(kRouteImageFileToRecorders, kLayoutDeviceCopy);
        FromImage(write, Path("read.qrz"), kSourceOwnImage,
                  CdDrive(MakeBlankMedium(BlankKind::CdR)));
        BP_SetSAO(write.ref, sao);
        ASSERT_EQ(BP_SetSrcDiscCodes(write.ref, &codes), kNone);
        ASSERT_EQ(BP_PrepareBurn(write.ref, nullptr, nullptr), kNone) << sao;
        EXPECT_EQ(write.Session().mcn, "0123456789012") << sao;
        EXPECT_EQ(write.Track(0, 0).isrc, "DEABC2600009") << sao;
        EXPECT_EQ(write.Track(0, 1).isrc, "") << sao;
        EXPECT_EQ(write.Track(0, 2).isrc, "DEABC2600003") << sao;
    }
    // Without carried codes the image's alone.
    Burn plain(kRouteImageFileToRecorders, kLayoutDeviceCopy);
    FromImage(plain, Path("read.qrz"), kSourceOwnImage, CdDrive(MakeBlankMedium(BlankKind::CdR)));
    ASSERT_EQ(BP_PrepareBurn(plain.ref, nullptr, nullptr), kNone);
    EXPECT_EQ(plain.Session().mcn, "");
    EXPECT_EQ(plain.Track(0, 2).isrc, "");

    std::strcpy(codes.mcn, "01234567890");  // too short: left out
    Burn shortMcn(kRouteImageFileToRecorders, kLayoutDeviceCopy);
    FromImage(shortMcn, Path("read.qrz"), kSourceOwnImage,
              CdDrive(MakeBlankMedium(BlankKind::CdR)));
    ASSERT_EQ(BP_SetSrcDiscCodes(shortMcn.ref, &codes), kNone);
    ASSERT_EQ(BP_PrepareBurn(shortMcn.ref, nullptr, nullptr), kNone);
    EXPECT_EQ(shortMcn.Session().mcn, "");

    EXPECT_EQ(BP_GetDiscCodes(read.ref, nullptr), kBadArgument);
    EXPECT_EQ(BP_SetSrcDiscCodes(read.ref, nullptr), kBadArgument);
    EXPECT_EQ(BP_GetDiscCodes(0, &codes), kBadBurnHandle);
    EXPECT_EQ(BP_SetSrcDiscCodes(0, &codes), kBadBurnHandle);
}

TEST_F(CopyPlanTest, ModeTwoDriveTracksMakeAnXaSession) {
    auto source = SourceCd({{0, 3000, false}}, 3000);
    source->tracks[0].mode = SectorMode::Mode2;
    const deviceRef drive = CdDrive(source);
    RecorderModel writeContinue = CdRecorderModel();
    writeContinue.vendor = "SONY";
    writeContinue.product = "CD-RW  CRX100E";
    const deviceRef sony = AddDrive(writeContinue, MakeBlankMedium(BlankKind::CdR));
    const deviceRef cd = CdDrive(MakeBlankMedium(BlankKind::CdR));
    const struct {
        deviceRef destination;
        bool sao;
        const char* plan;
    } cases[] = {
        {sony, true,  // WRITE CONTINUE drives are written track at once
         "session 1 format 20 start 0 end 3000 blocks 3000\n"
         "  track 1 mode 13 size 2332 start 0 length 3000 pregap 0 data 1\n"},
        {cd, true,
         "session 1 format 20 start 0 end 3000 blocks 3000\n"
         "  track 1 mode 9 size 2336 start 0 length 3000 pregap 0 data 1\n"},
        // Track at once the drive makes each sector's form from its sub-header.
        {cd, false,
         "session 1 format 20 start 0 end 3000 blocks 3000\n"
         "  track 1 mode 13 size 2332 start 0 length 3000 pregap 0 data 1\n"},
    };
    for (const auto& c : cases) {
        Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
        FromDrive(burn, drive, c.destination, c.sao);
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
        EXPECT_EQ(Describe(burn.Pack()), c.plan);
    }
}

// A Video CD whose data track's last two blocks do not read, taken as its run-out: track at
// once its movie stays where the source has it, but the recorder writes the movie's pre-gap
// as blocks of its own, all zeros. One that holds data (vcdimager's Form 2 blocks with their
// sub-headers) is copied at once by a recorder that can and refused before writing, its
// pre-gap named, by one that writes only track at once; one of zeros is copied track at once.
TEST_F(CopyPlanTest, DataPreGapsHoldingDataAreCopiedAtOnce) {
    RecorderModel trackAtOnceOnly = CdRecorderModel();
    trackAtOnceOnly.vendor = "SONY";
    trackAtOnceOnly.product = "CD-RW  CRX140E";
    std::string body(150 * 2336, '\0');
    for (size_t b = 0; b < 150; ++b)
        body.replace(b * 2336, 4, "\x01\x01\x20\x00", 4);  // a Form 2 sub-header
    dir.WriteFile("pregap.bin", body);
    for (const bool holdsData : {true, false}) {
        for (const bool atOnceToo : {true, false}) {
            SCOPED_TRACE(std::string(holdsData ? "data" : "zeros") +
                         (atOnceToo ? ", to a recorder writing at once" : ""));
            auto medium = SourceCd({{0, 302, false}, {452, 300, false}}, 752);
            for (auto& track : medium->tracks)
                track.mode = SectorMode::Mode2;
            if (holdsData) {
                std::string error;
                medium->extents.push_back({302, 150, ImageFile::Open(Path("pregap.bin"), &error),
                                           0, StoredLayout::Mode2Body2336});
                ASSERT_TRUE(medium->extents.back().file) << error;
            }
            const deviceRef source = CdDrive(medium);
            Recorder()->AddUnreadableBlocks(300, 2);
            Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
            FromDrive(burn, source,
                      atOnceToo ? CdDrive(MakeBlankMedium(BlankKind::CdR))
                                : AddDrive(trackAtOnceOnly, MakeBlankMedium(BlankKind::CdR)),
                      false);
            std::string said;
            int16_t rc = 0;
            {
                const engine::ScopedDiagCapture capture(&said);
                rc = BP_PrepareBurn(burn.ref, nullptr, nullptr);
            }
            if (holdsData && !atOnceToo) {
                EXPECT_EQ(rc, kCopyNeedsSessionAtOnce) << said;
                EXPECT_NE(said.find("the pre-gap of track 2 holds data"), std::string::npos)
                    << said;
                EXPECT_EQ(DescribePoints(burn.Pack().shared.trackAtOncePoints),
                          "index 0 track 2 at 302 zeroed\n1 in all");
                continue;
            }
            ASSERT_EQ(rc, kNone) << said;
            EXPECT_EQ(burn.Pack().bSAO, holdsData);
            EXPECT_EQ(burn.Track(0, 1).startLBA, 452u);
        }
    }
}

// A Video CD as vcdimager lays it out: the movie track's 150 blocks of pre-gap lie in
// neither track the drive tells. Read with the data track before it, they reach the copy
// written at once and the image on the hard disk as the source has them; blocks there that do
// not read are left out, and the copy writes its own pre-gap.
TEST_F(CopyPlanTest, ModeTwoTracksCarryTheNextOnesPreGap) {
    const struct {
        const char* name;
        bool readable, sao;
        uint32_t firstLength;
    } cases[] = {
        {"at once", true, true, 450},
        {"to an image file", true, false, 450},
        {"at once, the pre-gap unreadable", false, true, 300},
    };
    for (const auto& c : cases) {
        auto medium = SourceCd({{0, 300, false}, {450, 373, false}}, 823);
        for (auto& track : medium->tracks)
            track.mode = SectorMode::Mode2;
        const deviceRef source = CdDrive(medium);
        if (!c.readable)
            Recorder()->AddUnreadableBlocks(300, 150);
        Burn burn(c.sao ? kRouteDriveToRecorders : kRouteDriveToImageFile, kLayoutDeviceCopy);
        BP_SetSrcDevice(burn.ref, source);
        if (c.sao) {
            BP_SetDstDevice(burn.ref, CdDrive(MakeBlankMedium(BlankKind::CdR)));
            BP_SetSAO(burn.ref, true);
        } else {
            SetImage(burn);
        }
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone) << c.name;
        EXPECT_EQ(burn.Track(0, 0).length, c.firstLength) << c.name;
        EXPECT_EQ(burn.Track(0, 0).producer->TotalBlocks(), c.firstLength) << c.name;
        EXPECT_EQ(burn.Track(0, 1).startLBA, 450u) << c.name;
        if (!c.sao)
            continue;
        ASSERT_EQ(convertToSAO(&burn.Pack()), kNone) << c.name;
        EXPECT_EQ(CuePositions(burn.Session()), "1.0@0 1.1@150 2.0@450 2.1@600 AA@973") << c.name;
        // Read with track 1, or a blank in their place.
        EXPECT_EQ(burn.Session().producers->inOrder.size(), c.readable ? 3u : 4u) << c.name;
    }
}

TEST_F(CopyPlanTest, LeadOutReadAsBcdOnlyWhenJustAfterTheLastTrack) {
    // 74298 is 16:32:48 + 150 blocks: the bytes 10h 20h 30h, as BCD 46380.
    const deviceRef source = CdDrive(SourceCd({{0, 48000, false}}, 74298));
    Burn burn(kRouteDriveToImageFile, kLayoutDeviceCopy);
    BP_SetSrcDevice(burn.ref, source);
    BP_SetDstImageFilePath(burn.ref, Path("out.qrz").c_str(), 1);
    BP_SetDstDevice(burn.ref, kImageFileDeviceRef);
    ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
    EXPECT_EQ(Describe(burn.Pack()),
              "session 1 format 00 start 0 end 74298 blocks 48000\n"
              "  track 1 mode 8 size 2048 start 0 length 48000 pregap 0 data 1\n");
    const struct {
        uint32_t end, bcd, lastTrackEnd, expected;
    } cases[] = {
        {74298, 46380, 48000, 74298},  // BCD reading far before the end: kept
        {74298, 48010, 48000, 48010},  // within 20 blocks after it: taken
        {74298, 48021, 48000, 74298},
        {48002, 48010, 48000, 48002},  // the plain reading already fits
        {kSessionEndUnknown, 48010, 48000, kSessionEndUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CorrectedSessionEnd(c.end, c.bcd, c.lastTrackEnd), c.expected) << c.bcd;
}

TEST_F(CopyPlanTest, DvdSourceDriveKeepsItsTracksWholeLength) {
    auto dvd = MakeBlankMedium(BlankKind::DvdPlusR);
    dvd->status = DiscStatus::Complete;
    dvd->lastSession = SessionState::Complete;
    dvd->tracks.push_back(WholeDataTrack(5000));
    SessionInfo s;
    s.leadOut = 5000;
    dvd->sessions.push_back(s);
    const deviceRef source = DvdDrive(dvd);
    Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
    BP_SetSrcDevice(burn.ref, source);
    BP_SetDstDevice(burn.ref, CdDrive(MakeBlankMedium(BlankKind::CdR)));
    ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
    EXPECT_EQ(Describe(burn.Pack()),
              "session 1 format 00 start 0 end 5002 blocks 5000\n"
              "  track 1 mode 8 size 2048 start 0 length 5000 pregap 0 data 1\n");
}

TEST_F(CopyPlanTest, SourceDriveWithoutADiscPlansNothing) {
    const deviceRef source = CdDrive(MakeBlankMedium(BlankKind::CdR));
    Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
    BP_SetSrcDevice(burn.ref, source);
    BP_SetDstDevice(burn.ref, CdDrive(MakeBlankMedium(BlankKind::CdR)));
    EXPECT_EQ(prepareSessionTAODequeByMMC(source, &burn.Pack()), kNothingToBurn);
    // A drive the device layer does not know tells neither TOC nor node.
    EXPECT_EQ(prepareSessionTAODequeByBSD(0x7777, &burn.Pack()), kNothingToBurn);
    EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNothingToBurn);
}

TEST_F(CopyPlanTest, PlainReaderTocs) {
    SparseFile(Path("node"), uint64_t{40000} * 2352);
    Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
    BP_SetDstDevice(burn.ref, CdDrive(MakeBlankMedium(BlankKind::CdR)));
    const std::vector<uint8_t> toc = OneSessionToc({0, 20150}, 40000);
    ASSERT_EQ(
        prepareSessionTAODequeByTOC(&burn.Pack(), toc.data(), static_cast<uint32_t>(toc.size()),
                                    Path("node").c_str(), 0),
        kNone);
    EXPECT_EQ(Describe(burn.Pack()),
              "session 1 format 00 start 0 end 40000 blocks 39846\n"
              "  track 1 mode 0 size 2352 start 0 length 19998 pregap 150 data 0\n"
              "  track 2 mode 0 size 2352 start 20150 length 19848 pregap 150 data 0\n");
    // Hostile TOCs: no descriptors, a length beyond the buffer, starts out of order.
    std::vector<uint8_t> shortToc = toc;
    shortToc[0] = 0xFF;
    std::vector<uint8_t> backwards = OneSessionToc({30000, 100}, 40000);
    const struct {
        const char* name;
        std::vector<uint8_t> toc;
        uint32_t length;
        int16_t result;
    } cases[] = {
        {"empty", {0, 2, 1, 1}, 4, kNothingToBurn},
        {"length beyond the bytes", shortToc, static_cast<uint32_t>(toc.size()), kNone},
        {"starts out of order", backwards, static_cast<uint32_t>(backwards.size()), kNothingToBurn},
    };
    for (const auto& c : cases) {
        Burn hostile(kRouteDriveToRecorders, kLayoutDeviceCopy);
        EXPECT_EQ(prepareSessionTAODequeByTOC(&hostile.Pack(), c.toc.data(), c.length,
                                              Path("node").c_str(), 0),
                  c.result)
            << c.name;
    }
}

TEST_F(CopyPlanTest, PlainReaderDvdKeepsAllItsBlocks) {
    SparseFile(Path("dvd"), uint64_t{2'000'000} * 2048);
    Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
    BP_SetDstDevice(burn.ref, CdDrive(MakeBlankMedium(BlankKind::CdR)));
    ASSERT_EQ(prepareSessionTAODequeByTOC(&burn.Pack(), nullptr, 0, Path("dvd").c_str(), 2'000'000),
              kNone);
    EXPECT_EQ(Describe(burn.Pack()),
              "session 1 format 00 start 0 end 2000002 blocks 2000000\n"
              "  track 1 mode 8 size 2048 start 0 length 2000000 pregap 0 data 1\n");
    EXPECT_EQ(burn.Track().producer->TotalBlocks(), 2'000'000u);
}

// Readers that take no commands: planned from their block driver's TOC or size, their tracks
// read through their node.
TEST_F(CopyPlanTest, PlainReaderCdsPlanFromTheirNodesToc) {
    const struct {
        const char* name;
        std::vector<std::tuple<uint32_t, uint32_t, bool>> tracks;
        uint32_t leadOut;
        bool sao;
        const char* plan;
    } cases[] = {
        {"two audio tracks",
         {{0, 20150, true}, {20150, 3000, true}},
         23150,
         false,
         "session 1 format 00 start 0 end 23150 blocks 22996\n"
         "  track 1 mode 0 size 2352 start 0 length 19998 pregap 150 data 0\n"
         "  track 2 mode 0 size 2352 start 20150 length 2998 pregap 150 data 0\n"},
        {"data then audio",
         {{0, 11000, false}, {11000, 5000, true}},
         16000,
         false,
         "session 1 format 00 start 0 end 16000 blocks 15846\n"
         "  track 1 mode 8 size 2048 start 0 length 10848 pregap 0 data 1\n"
         "  track 2 mode 0 size 2352 start 11000 length 4998 pregap 150 data 0\n"},
        // At once every track but the last stops where the next one's gap begins.
        {"data then audio at once",
         {{0, 11000, false}, {11000, 5000, true}},
         16000,
         true,
         "session 1 format 00 start 0 end 16000 blocks 15846\n"
         "  track 1 mode 8 size 2048 start 0 length 10848 pregap 0 data 1\n"
         "  track 2 mode 0 size 2352 start 11000 length 4998 pregap 150 data 0\n"},
        {"two audio tracks at once",
         {{0, 20150, true}, {20150, 3000, true}},
         23150,
         true,
         "session 1 format 00 start 0 end 23150 blocks 22996\n"
         "  track 1 mode 0 size 2352 start 0 length 19998 pregap 150 data 0\n"
         "  track 2 mode 0 size 2352 start 20150 length 2998 pregap 150 data 0\n"},
    };
    for (const auto& c : cases) {
        const deviceRef source = PlainReader(SourceCd(c.tracks, c.leadOut));
        ASSERT_TRUE(DC_MacX_IsPureReader(source)) << c.name;
        Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
        FromDrive(burn, source, CdDrive(MakeBlankMedium(BlankKind::CdR)), c.sao);
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone) << c.name;
        EXPECT_EQ(Describe(burn.Pack()), c.plan) << c.name;
        for (const myTrack& track : burn.Session().tracks)
            EXPECT_EQ(track.producer->TotalBlocks(), track.length) << c.name << track.number;
    }
}

TEST_F(CopyPlanTest, PlainReaderKeepsTheSessionsOfItsToc) {
    const deviceRef source = PlainReader(testsupport::TwoSessionCd());
    for (const bool sao : {false, true}) {
        Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
        FromDrive(burn, source, CdDrive(MakeBlankMedium(BlankKind::CdR)), sao);
        // Its last track taken to end in run-out, the copy's first session would end two blocks
        // early track at once, and the second begin so.
        const int16_t rc = prepareSessionTAODequeByBSD(source, &burn.Pack());
        ASSERT_EQ(rc, sao ? kNone : kCopyNeedsSessionAtOnce) << sao;
        if (!sao) {
            // The second session's track, named where track at once would begin it.
            EXPECT_EQ(DescribePoints(burn.Pack().shared.trackAtOncePoints),
                      "index 1 track 2 at 12400 to 12398\n1 in all");
            continue;
        }
        EXPECT_EQ(Describe(burn.Pack()),
                  "session 1 format 20 start 0 end 1000 blocks 998\n"
                  "  track 1 mode 8 size 2048 start 0 length 998 pregap 0 data 1\n"
                  "session 2 format 00 start 12400 end 12900 blocks 498\n"
                  "  track 2 mode 8 size 2048 start 12400 length 498 pregap 0 data 1\n")
            << sao;
    }
}

// However many points a hostile source has, the record the alert names them from holds the
// first kNamed of them and counts every one.
TEST_F(CopyPlanTest, TheNamedPointsAreBoundedAndEveryOneCounted) {
    Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
    FromDrive(burn, PlainReader(testsupport::TwoSessionCd()),
              CdDrive(MakeBlankMedium(BlankKind::CdR)), true);
    constexpr size_t kPoints = BP_TrackAtOncePoints::kNamed + 5;
    for (size_t i = 0; i < kPoints; ++i)
        NoteTrackAtOncePoint(burn.Pack(), {static_cast<uint16_t>(i + 1), 2, 0, 0,
                                           BP_TrackAtOncePoint::Fate::kLeftOut});
    const BP_TrackAtOncePoints& points = burn.Pack().shared.trackAtOncePoints;
    ASSERT_EQ(points.named.size(), BP_TrackAtOncePoints::kNamed);
    EXPECT_EQ(points.named.back().track, BP_TrackAtOncePoints::kNamed);
    EXPECT_EQ(points.total, kPoints);
    // A new plan starts a new record.
    ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
    EXPECT_EQ(DescribePoints(burn.Pack().shared.trackAtOncePoints), "0 in all");
}

TEST_F(CopyPlanTest, PlainReaderDvdIsCopiedWholeFromItsNode) {
    // A pressed DVD of 2,000,000 blocks whose ISO 9660 volume covers all of them.
    SparseFile(Path("dvd.iso"), uint64_t{2'000'000} * 2048);
    const std::string pvd = testsupport::IsoVolumeDescriptor(2'000'000);
    const int fd = ::open(Path("dvd.iso").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, pvd.data(), pvd.size(), 16 * 2048), 2048);
    ::close(fd);
    std::string error;
    auto dvd = MakePressedMedium(Path("dvd.iso"), PressedKind::DvdRom, &error);
    ASSERT_TRUE(dvd) << error;
    const deviceRef source = PlainReader(dvd);
    for (const bool sao : {false, true}) {
        Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
        FromDrive(burn, source, DvdDrive(MakeBlankMedium(BlankKind::DvdMinusR)), sao);
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone) << sao;
        EXPECT_EQ(Describe(burn.Pack()),
                  "session 1 format 00 start 0 end 2000002 blocks 2000000\n"
                  "  track 1 mode 8 size 2048 start 0 length 2000000 pregap 0 data 1\n")
            << sao;
        const auto& producer = burn.Track().producer;
        EXPECT_EQ(producer->TotalBlocks(), 2'000'000u) << sao;
        std::vector<uint8_t> block(17 * 2048);
        uint32_t got = 0;
        ASSERT_EQ(producer->NextBlocks(block.data(), static_cast<uint32_t>(block.size()), 17, &got),
                  0);
        ASSERT_EQ(got, 17u);
        EXPECT_EQ(std::string(block.begin() + 16 * 2048 + 1, block.begin() + 16 * 2048 + 6),
                  "CD001");
    }
    // The same reader without a disc tells nothing to plan from.
    Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
    EXPECT_EQ(prepareSessionTAODequeByBSD(PlainReader(nullptr), &burn.Pack()), kNothingToBurn);
    EXPECT_TRUE(burn.Pack().sessions.empty());
}

TEST_F(CopyPlanTest, BinCueDataComesFromTheBinTheSheetNames) {
    for (const char* name : {"disc", "image"}) {
        const std::string cue = std::string(name) + (name[0] == 'd' ? ".cue" : ".CUE");
        dir.WriteFile(cue, "FILE \"elsewhere-" + std::string(name) +
                               ".bin\" BINARY\n"
                               "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                               "  TRACK 02 AUDIO\n    INDEX 00 00:04:00\n    INDEX 01 00:06:00\n");
        std::string bin(800 * 2352, '\0');
        bin.replace(16, 4, std::string(name).substr(0, 4));  // first user bytes of track 1
        dir.WriteFile("elsewhere-" + std::string(name) + ".bin", bin);
        dir.WriteFile(std::string(name) + ".bin", std::string(800 * 2352, 'x'));
        Burn burn(kRouteImageFileToRecorders, kLayoutDeviceCopy);
        FromImage(burn, Path(cue), kSourceBinCue, CdDrive(MakeBlankMedium(BlankKind::CdR)));
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone) << cue;
        EXPECT_EQ(Describe(burn.Pack()),
                  "session 1 format 00 start 0 end 800 blocks 648\n"
                  "  track 1 mode 8 size 2048 start 0 length 298 pregap 0 data 1\n"
                  "  track 2 mode 0 size 2352 start 450 length 350 pregap 150 data 0\n")
            << cue;
        std::vector<uint8_t> block(2352);
        uint32_t got = 0;
        ASSERT_EQ(burn.Track().producer->NextBlocks(block.data(), 2352, 1, &got), 0);
        EXPECT_EQ(std::string(block.begin(), block.begin() + 4), std::string(name).substr(0, 4));
    }
    dir.WriteFile("bad.cue", "TRACK 01 NONSENSE\n");
    Burn burn(kRouteImageFileToRecorders, kLayoutDeviceCopy);
    FromImage(burn, Path("bad.cue"), kSourceBinCue, CdDrive(MakeBlankMedium(BlankKind::CdR)));
    EXPECT_EQ(prepareSessionTAODequeByBinCue(&burn.Pack()), kNoMemory);
    EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNothingToBurn);
}

// A bin that is there but cannot be opened is refused at planning, not when a recorder is
// already writing the copy.
int16_t PlanWithUnreadableBin(const std::string& cue) {
    Burn burn(kRouteImageFileToRecorders, kLayoutDeviceCopy);
    BP_SetSrcDevice(burn.ref, kImageFileDeviceRef);
    BP_SetSrcImageFilePath(burn.ref, cue.c_str(), kSourceBinCue, 0);
    BP_SetDstDevice(burn.ref, kImageFileDeviceRef);
    return prepareSessionTAODequeByBinCue(&burn.Pack());
}

TEST_F(CopyPlanTest, BinCueWhoseBinCannotBeReadIsRefused) {
    dir.WriteFile("locked.cue",
                  "FILE \"locked.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    const std::string bin = dir.WriteFile("locked.bin", std::string(10 * 2352, '\0')).string();
    ASSERT_EQ(::chmod(bin.c_str(), 0), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(PlanWithUnreadableBin(Path("locked.cue")), kNoMemory);
        return;
    }
    // Root reads every file: plan as an unprivileged user in a child process.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                std::_Exit(2);
            if (::access(Path("locked.cue").c_str(), R_OK) != 0)
                std::_Exit(3);  // the sheet itself must read, or the refusal proves nothing
            std::_Exit(PlanWithUnreadableBin(Path("locked.cue")) == kNoMemory ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CopyPlanTest, DiskImageIsOneModeOneTrack) {
    dir.WriteFile("plain.iso", std::string(1000 * 2048, 'i'));
    Burn burn(kRouteImageFileToRecorders, kLayoutDeviceCopy);
    FromImage(burn, Path("plain.iso"), kSourceDiskImageFirst,
              CdDrive(MakeBlankMedium(BlankKind::CdR)), 1000);
    ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
    EXPECT_EQ(Describe(burn.Pack()),
              "session 1 format 00 start 0 end 1002 blocks 1000\n"
              "  track 1 mode 8 size 2048 start 0 length 1000 pregap 150 data 1\n");
    Burn unsized(kRouteImageFileToRecorders, kLayoutDeviceCopy);
    FromImage(unsized, Path("plain.iso"), kSourceDiskImageFirst, kImageFileDeviceRef, 0);
    EXPECT_EQ(prepareSessionTAODequeByDMGFile(&unsized.Pack()), kBadArgument);
    Burn unknown(kRouteImageFileToRecorders, kLayoutDeviceCopy);
    FromImage(unknown, Path("plain.iso"), 6, kImageFileDeviceRef, 1000);
    EXPECT_EQ(prepareSessionTAODequeByImageFile(&unknown.Pack()), kNone);
    EXPECT_TRUE(unknown.Pack().sessions.empty());
    EXPECT_EQ(prepareSessionTAODequeByImageFile(nullptr), kBadArgument);
}

// A disk image is read in place only when the file holds every block it is said to: the last
// one may be short, none may be missing (a compressed container never passes as its disc).
TEST_F(CopyPlanTest, DiskImageShorterThanItsBlocksIsRefused) {
    struct Case {
        size_t bytes;
        uint32_t blocks;
        int16_t want;
    };
    for (const Case& c : {Case{10 * 2048, 10, kNone}, Case{9 * 2048 + 1, 10, kNone},
                          Case{9 * 2048, 10, kNothingToBurn}, Case{100, 10, kNothingToBurn},
                          Case{0, 1, kNothingToBurn}}) {
        dir.WriteFile("image.dmg", std::string(c.bytes, 'd'));
        Burn burn(kRouteImageFileToRecorders, kLayoutDeviceCopy);
        FromImage(burn, Path("image.dmg"), kSourceDiskImageFirst, kImageFileDeviceRef, c.blocks);
        EXPECT_EQ(prepareSessionTAODequeByDMGFile(&burn.Pack()), c.want)
            << c.bytes << " bytes, " << c.blocks << " blocks";
    }
    Burn missing(kRouteImageFileToRecorders, kLayoutDeviceCopy);
    FromImage(missing, Path("gone.img"), kSourceDiskImageFirst, kImageFileDeviceRef, 10);
    EXPECT_EQ(prepareSessionTAODequeByDMGFile(&missing.Pack()), kNothingToBurn);
}

}  // namespace

namespace {

// Where the emulated drive's Q sub-channel puts index points 2, 3, ... of a track: found
// exactly, also among catalogue and ISRC frames, and only up to the end searched.
TEST_F(CopyPlanTest, IndexPointsAreReadFromTheDrivesQ) {
    const struct {
        const char* name;
        std::vector<uint32_t> indexes;  // first blocks on the disc of index 2, 3, ... of track 2
        bool codes;
        uint32_t end;
        std::vector<uint32_t> found;
    } cases[] = {
        {"index 1 only", {}, false, 2000, {}},
        {"cdrdao's INDEX 00:02:10", {1160}, false, 2000, {160}},
        {"just after index 1, inside, on the last block", {1001, 1500, 1999}, false, 2000,
         {1, 500, 999}},
        {"among catalogue and ISRC frames", {1160, 1420}, true, 2000, {160, 420}},
        {"a point beyond the end searched", {1160, 1900}, false, 1850, {160}},
    };
    for (const auto& c : cases) {
        auto medium = SourceCd({{0, 1000, true}, {1000, 1000, true}, {2000, 500, true}}, 2500);
        medium->tracks[1].indexes = c.indexes;
        if (c.codes) {
            medium->mcn = "0123456789012";
            medium->tracks[1].isrc = "DEABC2600002";
        }
        const deviceRef drive = CdDrive(medium);
        EXPECT_EQ(DriveLaterIndexes(drive, 2, 1000, c.end), c.found) << c.name;
        EXPECT_EQ(DriveLaterIndexes(drive, 1, 0, 1000), std::vector<uint32_t>{}) << c.name;
    }
}

// Index points beside blocks whose Q sub-channel does not read are found from the readable
// blocks around them: exactly where readable neighbours pin them, else at the earliest block
// they can begin at and named unsure; a pre-gap none of whose blocks reads is lost. Track 2
// (1000-1999) has index 0 from 900, points 2 and 3 at `indexes`; catalogue and ISRC frames
// lie among the positions.
TEST_F(CopyPlanTest, IndexPointsBesideUnreadableBlocksAreFoundOrNamed) {
    using Blocks = std::vector<uint32_t>;
    const struct {
        const char* name;
        Blocks unreadable;
        Blocks indexes;
        uint32_t preGap;
        IndexPlace how;
        Blocks found;
        std::vector<uint8_t> unsure;
        std::pair<uint32_t, uint32_t> run = {0, 0};  // first and count of more that do not read
    } cases[] = {
        {"none", {}, {1160, 1500}, 100, IndexPlace::Exact, {160, 500}, {}},
        {"before index 0", {899}, {1160, 1500}, 101, IndexPlace::Unsure, {160, 500}, {}},
        {"at index 0", {900}, {1160, 1500}, 100, IndexPlace::Unsure, {160, 500}, {}},
        {"after index 0", {901}, {1160, 1500}, 100, IndexPlace::Exact, {160, 500}, {}},
        {"the pre-gap's last blocks", {998, 999}, {1160, 1500}, 100, IndexPlace::Exact,
         {160, 500}, {}},
        {"the whole pre-gap", {}, {1160, 1500}, 0, IndexPlace::Lost, {160, 500}, {}},
        {"at index 1", {1000}, {1160, 1500}, 100, IndexPlace::Exact, {160, 500}, {}},
        {"before index 2", {1159}, {1160, 1500}, 100, IndexPlace::Exact, {159, 500}, {2}},
        {"at index 2", {1160}, {1160, 1500}, 100, IndexPlace::Exact, {160, 500}, {2}},
        {"after index 2", {1161}, {1160, 1500}, 100, IndexPlace::Exact, {160, 500}, {}},
        {"around index 3", {1499, 1500}, {1160, 1500}, 100, IndexPlace::Exact, {160, 499}, {3}},
        {"indexes 2 and 3 unread", {1160, 1161}, {1160, 1161}, 100, IndexPlace::Exact,
         {160, 161}, {2, 3}},
        {"the track's last block", {1999}, {1160, 1500}, 100, IndexPlace::Exact, {160, 500}, {}},
        {"a long run far from the points", {}, {1160, 1500}, 100, IndexPlace::Exact, {160, 500},
         {}, {100, 600}},
        {"a long run over index 2", {}, {1160, 1500}, 100, IndexPlace::Exact, {100, 500}, {2},
         {1100, 301}},
        {"the track's last 300 blocks", {}, {1160, 1500}, 100, IndexPlace::Exact, {160, 500}, {},
         {1700, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto medium = SourceCd({{0, 1000, true}, {1000, 1000, true}, {2000, 500, true}}, 2500);
        medium->tracks[1].pregap = 100;
        medium->tracks[1].indexes = c.indexes;
        medium->mcn = "0123456789012";
        medium->tracks[1].isrc = "DEABC2600002";
        const deviceRef drive = CdDrive(medium);
        if (c.how == IndexPlace::Lost)
            Recorder()->AddUnreadableBlocks(900, 100);
        for (const uint32_t block : c.unreadable)
            Recorder()->AddUnreadableBlocks(block);
        if (c.run.second != 0)
            Recorder()->AddUnreadableBlocks(c.run.first, c.run.second);
        const FoundPreGap preGap = DrivePreGap(drive, 2, 0, 1000);
        EXPECT_EQ(preGap.blocks, c.preGap);
        EXPECT_EQ(preGap.how, c.how);
        std::vector<uint8_t> unsure;
        EXPECT_EQ(DriveLaterIndexes(drive, 2, 1000, 2000, &unsure), c.found);
        EXPECT_EQ(unsure, c.unsure);
    }
}

// Index points after the first, read from a source drive or kept in an own image, go into the
// cue sheet of a copy written at once and into an image a copy writes. Track at once no
// recorder places them: the copy is refused before anything is written.
TEST_F(CopyPlanTest, IndexPointsAreKeptAtOnceAndRefusedTrackAtOnce) {
    auto medium = SourceCd({{0, 1000, true}, {1000, 1000, true}}, 2000);
    medium->tracks[1].indexes = {1160};
    const deviceRef source = CdDrive(medium);
    WriteImage(Path("read.qrz"),
               {{0, {{0, 2352, 1000, 0, 0}, {0, 2352, 1000, 1000, 0, nullptr, {160}}}}});
    enum To { kCd, kImage };
    const struct {
        bool fromImage;
        To to;
        bool sao;
        int16_t rc;
    } cases[] = {
        {false, kCd, true, kNone},          {true, kCd, true, kNone},
        {false, kImage, false, kNone},      {true, kImage, false, kNone},
        {false, kCd, false, kNone},         {true, kCd, false, kNone},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.fromImage ? "image" : "drive") +
                                 (c.to == kCd ? " to a CD-R" : " to an image") +
                                 (c.sao ? " at once" : " track at once");
        const uint32_t route = c.to == kImage  ? kRouteDriveToImageFile
                               : c.fromImage ? kRouteImageFileToRecorders
                                             : kRouteDriveToRecorders;
        Burn burn(route, kLayoutDeviceCopy);
        const deviceRef to =
            c.to == kCd ? CdDrive(MakeBlankMedium(BlankKind::CdR)) : kImageFileDeviceRef;
        if (c.fromImage)
            FromImage(burn, Path("read.qrz"), kSourceOwnImage, to);
        else
            FromDrive(burn, source, to, c.sao);
        BP_SetSAO(burn.ref, c.sao);
        if (c.to == kImage)
            BP_SetDstImageFilePath(burn.ref, Path("copy.qrz").c_str(), 1);
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), c.rc) << name;
        if (c.rc != kNone) {
            EXPECT_TRUE(burn.Pack().sessions.empty()) << name;
            continue;
        }
        EXPECT_EQ(burn.Track(0, 0).laterIndexes, std::vector<uint32_t>{}) << name;
        EXPECT_EQ(burn.Track(0, 1).laterIndexes, std::vector<uint32_t>{160}) << name;
        if (c.to == kCd) {
            ASSERT_EQ(convertToSAO(&burn.Pack()), kNone) << name;
            EXPECT_EQ(CuePositions(burn.Session()), "1.0@0 1.1@150 2.1@1150 2.2@1310 AA@2150")
                << name;
        }
    }
}

// Track at once a recorder puts each track behind the run-out and gap it adds itself: a copy
// whose points would not all lie on the source's blocks so is written at once by recorders
// that can, and refused before writing, each point named, by one that cannot (a recorder
// taking WRITE CONTINUE writes only track at once), whatever the source. Beside a DVD, which
// takes no audio disc, that is the refusal told.
TEST_F(CopyPlanTest, TrackAtOnceCopiesKeepEveryPointOrAreWrittenAtOnceOrRefused) {
    RecorderModel trackAtOnceOnly = CdRecorderModel();
    trackAtOnceOnly.vendor = "SONY";
    trackAtOnceOnly.product = "CD-RW  CRX140E";
    const struct {
        const char* name;
        std::vector<std::tuple<uint32_t, uint32_t, bool>> tracks;  // start, length, audio
        uint32_t leadOut;
        std::vector<uint32_t> preGaps;
        std::vector<uint32_t> track2Indexes;
        const char* named;   // a point named
        const char* points;  // the points noted for the alert (DescribePoints)
    } cases[] = {
        // No run-out or pause before the next track to make room for the recorder's.
        {"gapless audio",
         {{0, 450, true}, {450, 375, true}},
         825,
         {0, 0},
         {},
         "index 01 of track 2 at 450 would lie at 452",
         "index 1 track 2 at 450 to 452\n1 in all"},
        {"an index 02",
         {{0, 1000, true}, {1000, 1000, true}},
         2000,
         {0, 0},
         {1160},
         "index 02 of track 2 at 1160 cannot be written track at once",
         "index 1 track 2 at 1000 to 1002\nindex 2 track 2 at 1160 left out\n2 in all"},
    };
    for (const auto& c : cases) {
        auto medium = SourceCd(c.tracks, c.leadOut);
        for (size_t i = 0; i < c.preGaps.size(); ++i)
            medium->tracks[i].pregap = c.preGaps[i];
        medium->tracks[1].indexes = c.track2Indexes;
        const deviceRef source = CdDrive(medium);
        enum Recorders { kWritesAtOnce, kTrackAtOnceOnly, kBesideADvd };
        for (const Recorders to : {kWritesAtOnce, kTrackAtOnceOnly, kBesideADvd}) {
            const bool can = to == kWritesAtOnce;
            SCOPED_TRACE(std::string(c.name) + (can ? ", to a recorder writing at once" : "") +
                         (to == kBesideADvd ? ", beside a DVD recorder" : ""));
            Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy, to == kBesideADvd ? 2 : 1);
            FromDrive(burn, source,
                      to == kTrackAtOnceOnly
                          ? AddDrive(trackAtOnceOnly, MakeBlankMedium(BlankKind::CdR))
                          : CdDrive(MakeBlankMedium(BlankKind::CdR)),
                      false);
            // One job to a CD and a DVD: the DVD takes no stream laid out at once for a CD, and its
            // recorder writes no CD at once while it holds a DVD.
            if (to == kBesideADvd) {
                auto* both = static_cast<deviceRef*>(std::malloc(2 * sizeof(deviceRef)));
                both[0] = burn.Pack().dstDriveList[0];
                both[1] = DvdDrive(MakeBlankMedium(BlankKind::DvdPlusR));
                ASSERT_EQ(BP_SetDstDriveList(burn.ref, both, 2), kNone);
            }
            std::string said;
            int16_t rc = 0;
            {
                const engine::ScopedDiagCapture capture(&said);
                rc = BP_PrepareBurn(burn.ref, nullptr, nullptr);
            }
            // Beside a DVD no way of writing the CD helps: the DVD takes no audio, and that is
            // told first.
            if (to == kBesideADvd) {
                EXPECT_EQ(rc, kCopyNotForDvd) << said;
                EXPECT_TRUE(burn.Pack().sessions.empty());
                continue;
            }
            if (!can) {
                EXPECT_EQ(rc, kCopyNeedsSessionAtOnce) << said;
                EXPECT_NE(said.find(c.named), std::string::npos) << said;
                EXPECT_EQ(DescribePoints(burn.Pack().shared.trackAtOncePoints), c.points);
                EXPECT_TRUE(burn.Pack().sessions.empty());
                continue;
            }
            ASSERT_EQ(rc, kNone) << said;
            EXPECT_TRUE(burn.Pack().bSAO);
            // Written at once, the copy keeps every point: none is left to name.
            EXPECT_EQ(DescribePoints(burn.Pack().shared.trackAtOncePoints), "0 in all");
            ASSERT_EQ(convertToSAO(&burn.Pack()), kNone);
            for (size_t i = 0; i < c.tracks.size(); ++i)
                EXPECT_EQ(burn.Track(0, i).startLBA, std::get<0>(c.tracks[i]));
        }
    }
}

}  // namespace
