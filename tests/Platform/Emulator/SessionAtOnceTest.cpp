// Writing a CD session at once: a cue sheet, a CD-Text lead-in written from its start, two
// audio tracks with pre-gaps, and the export read by cd-info and cdrdao.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EmulatorTestSupport.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Emulator/Media/CdText.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace platform::emulator {
namespace {

using emulatortest::B;
using emulatortest::Send;
using emulatortest::SendData;
using emulatortest::SenseOf;
using emulatortest::WritePage;

constexpr int32_t kLeadIn = -11625;  // 97:27:00
constexpr uint32_t kTrack2Gap = 300, kTrack2 = 375, kLeadOut = 675;

using Entry = std::array<uint8_t, 8>;

std::vector<uint8_t> CueSheet(const std::vector<Entry>& entries) {
    std::vector<uint8_t> out;
    for (const Entry& e : entries)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

std::vector<Entry> TwoAudioTracks() {
    // clang-format off
    return {
        {0x01, 0x00, 0, 0x41, 0, 97, 27, 0},  // CD-Text lead-in
        {0x01, 1, 0, 0x00, 0, 0, 0, 0},       // track 1 pre-gap
        {0x01, 1, 1, 0x00, 0, 0, 2, 0},       // 0
        {0x01, 2, 0, 0x00, 0, 0, 6, 0},       // 300
        {0x01, 2, 1, 0x00, 0, 0, 7, 0},       // 375
        {0x01, 2, 2, 0x00, 0, 0, 9, 0},       // 525
        {0x01, 0xAA, 1, 0x01, 0, 0, 11, 0},   // lead-out, 675
    };
    // clang-format on
}

emulatortest::Answer SendCue(drive::ScsiTransport& ch, const std::vector<uint8_t>& cue) {
    return emulatortest::SendCueSheet(ch, cue);
}

// Title packs for the disc and two tracks, each with its CRC.
std::vector<uint8_t> TitlePacks() {
    const std::string text = std::string("ALBUM") + '\0' + "ONE" + '\0' + "TWO" + '\0';
    std::vector<uint8_t> packs;
    uint8_t track = 0;
    for (size_t at = 0, seq = 0; at < text.size(); at += 12, ++seq) {
        uint8_t p[18] = {cdtext::kTitle, track, static_cast<uint8_t>(seq), 0};
        for (size_t i = 0; i < 12; ++i) {
            p[4 + i] = at + i < text.size() ? static_cast<uint8_t>(text[at + i]) : 0;
            if (at + i < text.size() && text[at + i] == '\0' && at + i + 1 < text.size() &&
                i + 1 == 12)
                ++track;
        }
        for (size_t i = at; i < std::min(text.size(), at + 12); ++i)
            if (text[i] == '\0')
                ++track;
        const uint16_t crc = cdtext::PackCrc(p);
        p[16] = static_cast<uint8_t>(crc >> 8);
        p[17] = static_cast<uint8_t>(crc);
        packs.insert(packs.end(), p, p + 18);
    }
    return packs;
}

// The packs again and again as 24 six-bit symbols each, for `blocks` 96-byte R-W blocks.
std::vector<uint8_t> LeadInSubchannel(const std::vector<uint8_t>& packs, uint32_t blocks) {
    std::vector<uint8_t> out;
    const size_t count = packs.size() / 18;
    for (size_t n = 0; out.size() < size_t{blocks} * 96; ++n) {
        const uint8_t* p = &packs[(n % count) * 18];
        for (size_t bit = 0; bit < 144; bit += 6) {
            uint8_t symbol = 0;
            for (size_t k = 0; k < 6; ++k)
                symbol = static_cast<uint8_t>(symbol << 1 |
                                              (p[(bit + k) / 8] >> (7 - (bit + k) % 8) & 1));
            out.push_back(symbol);
        }
    }
    return out;
}

std::vector<uint8_t> Pcm(uint32_t blocks, uint8_t seed) {
    std::vector<uint8_t> v(size_t{blocks} * 2352);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<uint8_t>(i * seed + i / 2352);
    return v;
}

TEST(SessionAtOnce, AudioDiscWithCdTextLeadInAndPregaps) {
    emulatortest::TestDrive drive;
    auto& ch = *drive.channel;
    drive.Load(MakeBlankMedium(BlankKind::CdR));
    ASSERT_TRUE(
        emulatortest::SelectWritePage(ch, emulatortest::AudioSessionAtOncePage()).Good());
    ASSERT_TRUE(SendCue(ch, CueSheet(TwoAudioTracks())).Good());
    EXPECT_EQ(emulatortest::Write(ch, static_cast<uint32_t>(-150), Pcm(1, 1), 2352).Sense(),
              SenseOf(5, 0x21, 2))
        << "the lead-in comes first";

    const auto packs = TitlePacks();
    ASSERT_TRUE(emulatortest::WriteInChunks(ch, static_cast<uint32_t>(kLeadIn),
                                            LeadInSubchannel(packs, -150 - kLeadIn), 96, 1000)
                    .Good());
    ASSERT_TRUE(emulatortest::WriteInChunks(ch, static_cast<uint32_t>(-150),
                                            Pcm(150 + kTrack2Gap, 3), 2352, 1000)
                    .Good());
    ASSERT_TRUE(emulatortest::WriteInChunks(ch, static_cast<uint32_t>(kTrack2Gap),
                                            Pcm(kLeadOut - kTrack2Gap, 5), 2352, 1000)
                    .Good());

    EXPECT_EQ(emulatortest::DiscInformation(ch).status, 2);  // complete
    auto text = Send(ch, {0x43, 0, 5, 0, 0, 0, 0, 0x10, 0, 0}, 4096);
    ASSERT_TRUE(text.Good());
    EXPECT_EQ(std::vector<uint8_t>(text.data.begin() + 4, text.data.end()), packs);
    auto toc = Send(ch, {0x43, 0, 0, 0, 0, 0, 1, 0, 36, 0}, 36);
    ASSERT_TRUE(toc.Good());
    EXPECT_EQ(toc.data[3], 2);
    EXPECT_EQ(toc.data[8 + 5] & 0x04, 0);  // audio
    EXPECT_EQ(toc.data[18] << 8 | toc.data[19], static_cast<int>(kTrack2));
    ASSERT_TRUE(Send(ch, {0x2B, 0, 0, 0, B(320, 8), B(320, 0), 0, 0, 0, 0}).Good());
    auto q = Send(ch, {0x42, 0, 0x40, 0x01, 0, 0, 0, 0, 16, 0}, 16);
    EXPECT_EQ(q.data[6], 2);  // track 2
    EXPECT_EQ(q.data[7], 0);  // index 0
    ASSERT_TRUE(Send(ch, {0x2B, 0, 0, 0, B(600, 8), B(600, 0), 0, 0, 0, 0}).Good());
    EXPECT_EQ(Send(ch, {0x42, 0, 0x40, 0x01, 0, 0, 0, 0, 16, 0}, 16).data[7], 2);
    // The Q sub-channel of READ CD carries track and index; the full TOC the points.
    auto qBlock =
        Send(ch, {0xBE, 0, 0, 0, B(600, 8), B(600, 0), 0, 0, 1, 0x10, 0x02, 0}, 2352 + 16);
    ASSERT_EQ(qBlock.data.size(), 2352u + 16);
    EXPECT_EQ(qBlock.data[2352 + 1], 0x02);  // track 2 (BCD)
    EXPECT_EQ(qBlock.data[2352 + 2], 0x02);  // index 2
    auto full = Send(ch, {0x43, 0, 2, 0, 0, 0, 1, 0x01, 0, 0}, 256);
    ASSERT_TRUE(full.Good());
    std::vector<uint8_t> points;
    for (size_t at = 4; at + 11 <= full.data.size(); at += 11)
        points.push_back(full.data[at + 3]);
    EXPECT_EQ(points, (std::vector<uint8_t>{0xA0, 0xA1, 0xA2, 1, 2}));

    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(ExportMedium(*drive.recorder->CurrentMedium(), dir.Path().string(), &error))
        << error;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "disc.iso"));  // no data session
    const auto info = isotest::RunTool({"cd-info", "--no-device-info", "--no-cddb", "--cue-file",
                                        (dir.Path() / "disc.cue").string()});
    EXPECT_NE(info.output.find("2: 00:07:00"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("audio"), std::string::npos) << info.output;
    for (const char* title : {"TITLE: ALBUM", "TITLE: ONE", "TITLE: TWO"})
        EXPECT_NE(info.output.find(title), std::string::npos) << info.output;
    const auto showToc =
        isotest::RunTool({"cdrdao", "show-toc", (dir.Path() / "disc.toc").string()});
    const std::string shown = showToc.output + showToc.errors;
    EXPECT_EQ(showToc.exitCode, 0) << shown;
    EXPECT_NE(shown.find("PREGAP 00:01:00"), std::string::npos) << shown;
    EXPECT_NE(shown.find("END    00:09:00"), std::string::npos) << shown;
    EXPECT_NE(shown.find("INDEX  2 00:07:00"), std::string::npos) << shown;
    const std::string cue = testsupport::ReadFile(dir.Path() / "disc.cue");
    EXPECT_NE(cue.find("INDEX 02 00:07:00"), std::string::npos) << cue;
}

// Hosts commonly give the lead-in entry no address: the lead-in then starts at the ATIP's.
TEST(SessionAtOnce, LeadInWithoutAddressStartsAtTheAtipLeadIn) {
    emulatortest::TestDrive d;
    auto& ch = *d.channel;
    d.Load(MakeBlankMedium(BlankKind::CdR));  // ATIP lead-in 97:26:66
    WritePage page;
    page.writeType = 2;
    ASSERT_TRUE(emulatortest::SelectWritePage(ch, page).Good());
    auto entries = TwoAudioTracks();
    entries[0] = {0x01, 0x00, 0, 0x41, 0, 0, 0, 0};
    ASSERT_TRUE(SendCue(ch, CueSheet(entries)).Good());
    constexpr int32_t kAtipLeadIn = (97 * 60 + 26) * 75 + 66 - 450150;
    EXPECT_EQ(emulatortest::Write(ch, static_cast<uint32_t>(-150), Pcm(1, 1), 2352).Sense(),
              SenseOf(5, 0x21, 2));
    EXPECT_TRUE(emulatortest::Write(ch, static_cast<uint32_t>(kAtipLeadIn),
                                    LeadInSubchannel(TitlePacks(), 4), 96)
                    .Good());
}

// CD-ROM XA data comes as 2336-byte blocks (sub-header, user data, room for EDC/ECC); the
// drive makes whole Mode 2 sectors of them, Form 1 or Form 2 as each sub-header says.
TEST(SessionAtOnce, XaDataSessionFromHostSubHeaders) {
    constexpr uint32_t kBlocks = 300, kForm2At = 20;
    emulatortest::TestDrive drive;
    auto& ch = *drive.channel;
    drive.Load(MakeBlankMedium(BlankKind::CdR));
    WritePage page;
    page.writeType = 2;
    page.trackMode = 4;
    page.blockType = 8;
    page.sessionFormat = 0x20;
    page.multiSession = 0;
    ASSERT_TRUE(emulatortest::SelectWritePage(ch, page).Good());
    // clang-format off
    const std::vector<Entry> entries = {
        {0x41, 0x00, 0, 0x24, 0, 0, 0, 0},
        {0x41, 1, 0, 0x20, 0, 0, 0, 0},
        {0x41, 1, 1, 0x20, 0, 0, 2, 0},
        {0x41, 0xAA, 1, 0x24, 0, 0, 6, 0},   // 300
    };
    // clang-format on
    ASSERT_TRUE(SendCue(ch, CueSheet(entries)).Good());
    std::vector<uint8_t> blocks(size_t{150 + kBlocks} * 2336, 0);
    for (uint32_t b = 150; b < 150 + kBlocks; ++b) {
        uint8_t* block = &blocks[size_t{b} * 2336];
        const bool form2 = b - 150 == kForm2At;
        block[2] = block[6] = form2 ? 0x20 : 0x08;  // sub-mode: Form 2, or data
        for (size_t i = 8; i < 8 + 2048; ++i)
            block[i] = static_cast<uint8_t>(i * 7 + b);
    }
    ASSERT_TRUE(
        emulatortest::WriteInChunks(ch, static_cast<uint32_t>(-150), blocks, 2336, 27).Good());
    EXPECT_EQ(emulatortest::DiscInformation(ch).status, 2);

    for (const uint32_t lba : {0u, kForm2At}) {
        auto raw = Send(ch, {0xBE, 0, 0, 0, B(lba, 8), B(lba, 0), 0, 0, 1, 0xF8, 0, 0}, 2352);
        ASSERT_TRUE(raw.Good());
        EXPECT_EQ(raw.data[15], 2) << lba;  // Mode 2 header
        const uint8_t* sent = &blocks[size_t{lba + 150} * 2336];
        EXPECT_TRUE(std::equal(sent, sent + 8 + 2048, raw.data.begin() + 16)) << lba;
    }
    auto user = Send(ch, {0xA8, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}, 2048);
    ASSERT_TRUE(user.Good());
    EXPECT_TRUE(std::equal(user.data.begin(), user.data.end(), blocks.begin() + 151 * 2336 + 8));

    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(ExportMedium(*drive.recorder->CurrentMedium(), dir.Path().string(), &error))
        << error;
    const auto info = isotest::RunTool({"cd-info", "--no-device-info", "--no-cddb", "--cue-file",
                                        (dir.Path() / "disc.cue").string()});
    EXPECT_NE(info.output.find("XA"), std::string::npos) << info.output;
}

TEST(SessionAtOnce, RefusesBadCueSheets) {
    struct Case {
        const char* what;
        size_t entry;
        Entry replacement;
    };
    const Case cases[] = {
        {"unknown data form", 2, {0x01, 1, 1, 0x33, 0, 0, 2, 0}},
        {"addresses going back", 3, {0x01, 2, 0, 0x00, 0, 0, 1, 0}},
        {"a track number skipped", 3, {0x01, 3, 0, 0x00, 0, 0, 6, 0}},
        {"an index skipped", 2, {0x01, 1, 2, 0x00, 0, 0, 2, 0}},
        {"frame beyond 74", 2, {0x01, 1, 1, 0x00, 0, 0, 2, 75}},
        {"first pre-gap not at 00:00:00", 1, {0x01, 1, 0, 0x00, 0, 0, 1, 0}},
        {"CD-Text form outside the lead-in", 2, {0x01, 1, 1, 0x41, 0, 0, 2, 0}},
        {"no lead-out", 6, {0x01, 2, 3, 0x00, 0, 0, 11, 0}},
        {"a pre-gap of no block", 3, {0x01, 2, 0, 0x00, 0, 0, 7, 0}},
        {"an index of no block", 5, {0x01, 2, 2, 0x00, 0, 0, 7, 0}},
        {"a lead-out where the last index starts", 6, {0x01, 0xAA, 1, 0x01, 0, 0, 9, 0}},
    };
    for (const auto& c : cases) {
        emulatortest::TestDrive d;
        d.Load(MakeBlankMedium(BlankKind::CdR));
        WritePage page;
        page.writeType = 2;
        ASSERT_TRUE(emulatortest::SelectWritePage(*d.channel, page).Good());
        auto entries = TwoAudioTracks();
        entries[c.entry] = c.replacement;
        EXPECT_EQ(SendCue(*d.channel, CueSheet(entries)).Sense(), SenseOf(5, 0x26, 0)) << c.what;
    }
    emulatortest::TestDrive tao;
    tao.Load(MakeBlankMedium(BlankKind::CdR));
    ASSERT_TRUE(emulatortest::SelectWritePage(*tao.channel, WritePage{}).Good());
    EXPECT_EQ(SendCue(*tao.channel, CueSheet(TwoAudioTracks())).Sense(), SenseOf(5, 0x2C, 0))
        << "cue sheet while writing track at once";
}

}  // namespace
}  // namespace platform::emulator
