// What each kind of medium gets around its data in a whole burn: DVD reservations, layer
// breaks and padding, the drive buffer drained between CD sessions, CD-Text in image files,
// and the bursts a single recorder is fed in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Engine/Burn/AudioTrackInfo.h"
#include "Engine/DiscImage/CDImageFile.h"
#include "tests/Engine/BurnThreads/BurnRunFixture.h"
#include "tests/Engine/BurnThreads/NumberedProducer.h"
#include "tests/Platform/Media/AudioFixtures.h"

namespace {

using namespace engine_error;
using namespace platform::emulator;
using namespace std::chrono_literals;
using plantest::Burn;
using plantest::ExpectedData;
using plantest::kSynchronizeCache;
using plantest::kWrite10;
using plantest::NumberedProducer;
using plantest::ReadAll;
using plantest::WithOpcode;

constexpr uint8_t kReadBufferCapacity = 0x5C;
constexpr uint8_t kSendCueSheet = 0x5D;
constexpr uint8_t kReserveTrack = 0x53;
constexpr uint8_t kSendDvdStructure = 0xBF;

uint32_t WriteAddress(const LoggedCommand& c) {
    return byteorder::LoadBE32(c.cdb.data() + 2);
}
uint32_t WriteLength(const LoggedCommand& c) {
    return byteorder::LoadBE16(c.cdb.data() + 7);
}

// What the image reader finds in an image file of one track.
struct ImageContents {
    uint16_t sessions = 0, tracks = 0;
    QRZTRACK track;
    std::vector<uint8_t> cdText;
    unsigned long blockSize = 0;
    std::string data;  // the track's blocks
};

ImageContents ReadImage(const std::filesystem::path& path) {
    ImageContents contents;
    CDImageFile image(false);
    EXPECT_EQ(image.Open(path.c_str(), false), 0);
    image.CDImageInfo(&contents.sessions, &contents.tracks);
    image.GetTrackInfo(1, &contents.track);
    void* text = nullptr;
    unsigned long textBytes = 0;
    image.GetCDTextRawData(&text, &textBytes);
    if (text != nullptr)
        contents.cdText.assign(static_cast<uint8_t*>(text),
                               static_cast<uint8_t*>(text) + textBytes);
    std::free(text);
    const uint32_t blocks = image.OpenTrack(1, &contents.blockSize);
    contents.data.resize(size_t{blocks} * contents.blockSize);
    EXPECT_EQ(image.ReadData(contents.data.data(), blocks), blocks);
    return contents;
}

class BurnMediaTest : public plantest::BurnRunFixture {
  protected:
    // Plans the burn with a numbered source of `blocks` blocks in place of its data track,
    // held once it has delivered `stopAt`.
    static NumberedProducer& HeldSource(const Burn& burn, uint32_t blocks, uint32_t stopAt) {
        auto producer = std::make_unique<NumberedProducer>(blocks);
        NumberedProducer& source = *producer;
        source.StopAt(stopAt);
        ReplaceTrack(burn, std::move(producer), blocks);
        return source;
    }
};

// Each DVD kind with a session or track of 1,000 blocks, read back from the medium.
TEST_F(BurnMediaTest, DvdTracksAreReservedAndPaddedAsTheirMediaNeed) {
    const struct {
        const char* what;
        BlankKind kind;
        bool closeDisc;
        uint32_t reserved, layerBreak, written, sectorsWritten;
    } cases[] = {
        {"DVD-RW sequential session", BlankKind::DvdMinusRw, false, 1008, 0, 1008, 1000},
        {"DVD+R DL session, closing", BlankKind::DvdPlusRDl, true, 1024, 512, 1024, 1000},
        {"DVD-R track", BlankKind::DvdMinusR, false, 1008, 0, 1008, 1008},
    };
    for (const auto& c : cases) {
        Burn burn(kRouteToRecorders, kLayoutData);
        SetRecorders(burn, {DvdDrive(MakeBlankMedium(c.kind))});
        BP_SetCloseDisc(burn.ref, c.closeDisc);
        ReplaceTrack(burn, std::make_unique<NumberedProducer>(1000), 1000);
        BurnToEnd(burn);
        const BP_WriterRTInfo& w = burn.shared->writers[0];
        EXPECT_EQ(w.phase, kPhaseEnded) << c.what;
        EXPECT_EQ(w.errorCode, 0) << c.what;
        EXPECT_EQ(w.sectorsWritten, c.sectorsWritten) << c.what;

        const auto log = Log();
        const auto reserve = WithOpcode(log, kReserveTrack);
        ASSERT_EQ(reserve.size(), 1u) << c.what;
        EXPECT_EQ(byteorder::LoadBE32(reserve[0].cdb.data() + 5), c.reserved) << c.what;
        const auto structure = WithOpcode(log, kSendDvdStructure);
        EXPECT_EQ(structure.size(), c.layerBreak ? 1u : 0u) << c.what;
        if (c.layerBreak) {
            EXPECT_EQ(structure.at(0).cdb[7], 0x20) << c.what;
            EXPECT_EQ(Recorder()->CurrentMedium()->layer0Blocks, c.layerBreak) << c.what;
        }
        // Cache blocks hold 256 blocks: the last one carries 232, written up to the padding.
        uint32_t total = 0, fromLastCacheBlock = 0;
        for (const LoggedCommand& write : WithOpcode(log, kWrite10)) {
            total += WriteLength(write);
            if (WriteAddress(write) >= 3 * 256)
                fromLastCacheBlock += WriteLength(write);
        }
        EXPECT_EQ(total, c.written) << c.what;
        EXPECT_EQ(fromLastCacheBlock, c.written - 3 * 256) << c.what;

        const auto disc = ReadAll(Export(id, std::string("dvd") + c.what) / "disc.iso");
        EXPECT_EQ(disc, ExpectedData(1000, c.written - 1000)) << c.what;
    }
}

// Each recorder pads from zeros of its own: recorders of different speeds, the slowest still
// writing what the fastest has padded, end with equal discs.
TEST_F(BurnMediaTest, PaddedDvdsOnRecordersOfDifferentSpeedsAreEqual) {
    const struct {
        const char* what;
        BlankKind kind;
    } cases[] = {
        {"DVD-R", BlankKind::DvdMinusR},    // the last write padded to whole packets
        {"DVD-RW", BlankKind::DvdMinusRw},  // zero blocks after the data up to the reservation
    };
    for (const auto& c : cases) {
        Burn burn(kRouteToRecorders, kLayoutData, 3);
        const plantest::Recorders recorders = RecordersOfDifferentSpeeds(c.kind, 3);
        SetRecorders(burn, recorders.refs);
        ReplaceTrack(burn, std::make_unique<NumberedProducer>(1000), 1000);
        EXPECT_EQ(HighestDriveBufferUsage(burn), 0) << c.what;
        for (size_t i = 0; i < recorders.ids.size(); ++i) {
            const std::string what = c.what + std::string(" ") + std::to_string(i);
            EXPECT_EQ(burn.shared->writers[i].phase, kPhaseEnded) << what;
            EXPECT_EQ(ReadAll(Export(recorders.ids[i], "padded " + what) / "disc.iso"),
                      ExpectedData(1000, 8))
                << what;
        }
    }
}

// A later session on a DVD+R DL starts at the next writable address; closing it finalises the
// disc without a layer break, which only a blank disc takes.
TEST_F(BurnMediaTest, LaterDvdPlusRDlSessionStartsAtTheNextWritableAddress) {
    for (const bool closeDisc : {false, true}) {
        Burn burn(kRouteToRecorders, kLayoutData);
        SetRecorders(burn, {DvdDrive(testsupport::RecordedDvd(BlankKind::DvdPlusRDl, false))});
        BP_SetCloseDisc(burn.ref, closeDisc);
        ReplaceTrack(burn, std::make_unique<NumberedProducer>(100), 100);
        ASSERT_EQ(burn.Pack().sessions[0].startLBA, 32u);
        BurnToEnd(burn);
        const BP_WriterRTInfo& w = burn.shared->writers[0];
        EXPECT_EQ(w.phase, kPhaseEnded) << closeDisc;
        EXPECT_EQ(w.errorCode, 0) << closeDisc;
        EXPECT_EQ(w.sectorsWritten, 100u) << closeDisc;
        const auto log = Log();
        const auto writes = WithOpcode(log, kWrite10);
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(WriteAddress(writes.front()), 32u) << closeDisc;
        EXPECT_TRUE(WithOpcode(log, kSendDvdStructure).empty()) << closeDisc;
        EXPECT_TRUE(WithOpcode(log, kReserveTrack).empty()) << closeDisc;
        const auto medium = Recorder()->CurrentMedium();
        EXPECT_EQ(medium->sessions.size(), 2u) << closeDisc;
        EXPECT_EQ(medium->status, closeDisc ? DiscStatus::Complete : DiscStatus::Appendable);
    }
}

class TwoSessionBurnTest : public BurnMediaTest {
  protected:
    TwoSessionBurnTest() {
        tone = audiotest::WavOf(dir.Path() / "tone.wav", std::vector<int16_t>(300 * 1176, 1000));
        tracks.Clear(true);
        auto* node = new FS_Node("tone", nullptr, false);
        node->SetFullPathName(tone.c_str(), false);
        node->SetPauseLength(2);
        tracks.Append(node);
    }
    std::filesystem::path tone;
};

// The opcodes after the last WRITE before `end` (an index into `log`), up to `end`.
std::vector<uint8_t> AfterLastWrite(const std::vector<LoggedCommand>& log, size_t end) {
    size_t first = end;
    while (first > 0 && log[first - 1].Opcode() != kWrite10)
        --first;
    std::vector<uint8_t> opcodes;
    for (size_t i = first; i < end; ++i)
        opcodes.push_back(log[i].Opcode());
    return opcodes;
}

// True when a READ BUFFER CAPACITY follows the first SYNCHRONIZE CACHE: the writer waits
// for the drive's buffer to drain.
bool WaitsForDrain(const std::vector<uint8_t>& opcodes) {
    const auto sync = std::find(opcodes.begin(), opcodes.end(), kSynchronizeCache);
    return std::find(sync, opcodes.end(), kReadBufferCapacity) != opcodes.end();
}

// Between the sessions of a CD burnt session at once, the data still in the drive's buffer
// reaches the disc before the next session's cue sheet; not after the last session.
TEST_F(TwoSessionBurnTest, CdSessionsWaitForTheDriveBufferToDrain) {
    Burn burn(kRouteToRecorders, kLayoutCDExtra);
    SetTreeAndTracks(burn);
    BP_SetDstDevice(burn.ref, CdDrive(MakeBlankMedium(BlankKind::CdR)));
    BP_SetSAO(burn.ref, true);
    BurnToEnd(burn);
    ASSERT_EQ(burn.Pack().sessions.size(), 2u);
    EXPECT_EQ(burn.shared->writers[0].phase, kPhaseEnded);
    EXPECT_EQ(burn.shared->writers[0].errorCode, 0);
    const auto log = Log();
    std::vector<size_t> cueSheets;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].Opcode() == kSendCueSheet)
            cueSheets.push_back(i);
    }
    ASSERT_EQ(cueSheets.size(), 2u);
    EXPECT_TRUE(WaitsForDrain(AfterLastWrite(log, cueSheets[1]))) << "between the sessions";
    EXPECT_FALSE(WaitsForDrain(AfterLastWrite(log, log.size()))) << "after the last one";
    EXPECT_EQ(Recorder()->CurrentMedium()->sessions.size(), 2u);
}

// A DVD of two sessions goes straight on from one to the next.
TEST_F(BurnMediaTest, DvdSessionsDoNotWaitForTheDriveBuffer) {
    Burn burn(kRouteToRecorders, kLayoutData);
    SetRecorders(burn, {DvdDrive(MakeBlankMedium(BlankKind::DvdPlusR))});
    ReplaceTrack(burn, std::make_unique<NumberedProducer>(1000), 1000);
    // A second session like the first after it.
    std::vector<mySession>& sessions = burn.Pack().sessions;
    mySession second;
    second.number = 2;
    second.format = sessions[0].format;
    second.blocks = 1000;
    second.startLBA = 1008;
    myTrack track;
    track.number = 2;
    track.mode = sessions[0].tracks[0].mode;
    track.blockSize = 2048;
    track.isData = 1;
    track.startLBA = 1008;
    track.length = 1000;
    track.producer = std::make_unique<NumberedProducer>(1000);
    second.tracks.push_back(std::move(track));
    sessions.push_back(std::move(second));
    BurnToEnd(burn);
    EXPECT_EQ(burn.shared->writers[0].phase, kPhaseEnded);
    EXPECT_EQ(burn.shared->writers[0].errorCode, 0);
    const auto log = Log();
    EXPECT_EQ(WithOpcode(log, kReserveTrack).size(), 2u);
    EXPECT_TRUE(WithOpcode(log, kReadBufferCapacity).empty());
    EXPECT_EQ(Recorder()->CurrentMedium()->sessions.size(), 2u);
}

// An image file takes the raw CD-Text with its first session and no lead-in blocks; the
// image reads back with the image reader.
TEST_F(TwoSessionBurnTest, ImageTakesRawCdTextWithoutLeadIn) {
    Burn burn(kRouteToImageFile, kLayoutAudio);
    BP_SetAudioList(burn.ref, &tracks);
    const auto path = dir.Path() / "audio.qrz";
    BP_SetDstImageFilePath(burn.ref, path.c_str(), 1);
    BP_SetDstDevice(burn.ref, kImageFileDeviceRef);
    BP_SetEncodeCDText(burn.ref, true);
    AudioCDText text{};
    std::strcpy(text.title, "Songs");
    BP_SetDiscAudio_CDText(burn.ref, &text);
    BurnToEnd(burn);
    EXPECT_EQ(burn.shared->writers[0].phase, kPhaseEnded);
    const std::vector<uint8_t> raw = burn.Pack().cdTextRaw;
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(burn.shared->writers[0].sectorsWritten, burn.shared->totalBlocks)
        << "no lead-in blocks";

    const ImageContents image = ReadImage(path);
    EXPECT_EQ(image.sessions, 1);
    ASSERT_EQ(image.tracks, 1);
    EXPECT_EQ(image.cdText, raw);
    EXPECT_EQ(image.blockSize, 2352u);
    ASSERT_EQ(image.data.size(), size_t{burn.Track().length} * 2352);
    EXPECT_EQ(image.data.substr(image.data.size() - 2352),
              audiotest::SoxPcm(tone).substr(image.data.size() - 2352, 2352));
}

// One recorder waits until the cache is full (or reading is done) and writes until the cache
// is empty; from then on it writes whatever has arrived. Two recorders begin alike, with the
// cache's first fill.
TEST_F(BurnMediaTest, RecordersBeginWithAFullCacheThenTakeWhatArrives) {
    constexpr uint32_t kBlocks = 16'000;
    constexpr uint32_t kFirstStop = 4 * 256;  // far below the 8 MB cache
    constexpr uint32_t kSecondStop = 35 * 256;
    constexpr uint32_t kThirdStop = kSecondStop + 4 * 256;
    for (int count : {1, 2}) {
        Burn burn(kRouteToRecorders, kLayoutData, 2);
        std::vector<deviceRef> refs;
        for (int i = 0; i < count; ++i) {
            refs.push_back(CdDrive(MakeBlankMedium(BlankKind::CdR)));
            Recorder()->SetWriteSpeedFault(0.02);  // slower than reading
        }
        if (count == 1)
            SetRecorders(burn, {refs[0]});
        else
            SetRecorders(burn, {refs[0], refs[1]});
        NumberedProducer& source = HeldSource(burn, kBlocks, kFirstStop);
        EndOnExit ending(*this, burn, [&source] { source.Go(); });
        StartBurn(burn);
        const auto written = [&](uint32_t blocks) {
            for (int i = 0; i < count; ++i) {
                if (burn.shared->writers[i].sectorsWritten.load() != blocks)
                    return false;
            }
            return true;
        };
        ASSERT_TRUE(source.WaitUntilStopped(kLimit));
        EXPECT_TRUE(Eventually([&] {
            for (int i = 0; i < count; ++i)
                if (burn.shared->writers[i].phase != kPhaseWriting)
                    return false;
            return true;
        }));
        // Time for a writer that wrongly took a partial cache to show it: at the test clock a
        // thousand looks at the cache.
        std::this_thread::sleep_for(100ms);
        EXPECT_TRUE(written(0)) << count << ": nothing before the cache is full";
        source.StopAt(kSecondStop);
        ASSERT_TRUE(source.WaitUntilStopped(kLimit));
        EXPECT_TRUE(Eventually([&] { return written(kSecondStop); }))
            << count << ": once full, the cache is written until it is empty";
        // The writers found the cache empty before more arrives.
        EXPECT_TRUE(Eventually([&] { return !burn.Pack().bCacheFull.load(); }));
        source.StopAt(kThirdStop);
        ASSERT_TRUE(source.WaitUntilStopped(kLimit));
        // Waiting for a full cache again would let the recording drive's buffer run dry.
        EXPECT_TRUE(Eventually([&] { return written(kThirdStop); }))
            << count << ": once recording, the writers take what has arrived";
        source.Go();
        WaitForEnd(burn, [] {});
        EXPECT_TRUE(written(kBlocks)) << count;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(burn.shared->writers[i].phase, kPhaseEnded) << count << " " << i;
    }
}

// A recorder cancelled before the cache's first fill does not hold the other back: that one
// begins once the cache is full and finishes its disc, and the cancelled disc stays blank.
TEST_F(BurnMediaTest, ARecorderCancelledBeforeTheFirstFillLeavesTheOtherToFinish) {
    constexpr uint32_t kBlocks = 8'000;  // about twice what the 8 MB cache holds
    constexpr uint32_t kStop = 4 * 256;
    Burn burn(kRouteToRecorders, kLayoutData, 2);
    const plantest::Recorders recorders = BlankCdRecorders(2);
    SetRecorders(burn, recorders.refs);
    NumberedProducer& source = HeldSource(burn, kBlocks, kStop);
    EndOnExit ending(*this, burn, [&source] { source.Go(); });
    StartBurn(burn);
    ASSERT_TRUE(source.WaitUntilStopped(kLimit));
    BP_WriterRTInfo& cancelled = burn.shared->writers[1];
    cancelled.bForceQuit = true;
    ASSERT_TRUE(Eventually([&] { return cancelled.bWriteThreadDone.load(); }));
    EXPECT_EQ(burn.shared->writers[0].sectorsWritten.load(), 0u) << "nothing before the fill";
    source.Go();
    WaitForEnd(burn, [] {});
    const BP_WriterRTInfo& other = burn.shared->writers[0];
    EXPECT_EQ(other.phase, kPhaseEnded);
    EXPECT_EQ(other.sectorsWritten, kBlocks);
    EXPECT_EQ(cancelled.sectorsWritten, 0u);
    EXPECT_EQ(registry->Recorder(recorders.ids[1])->CurrentMedium()->status, DiscStatus::Blank);
}

// The own-format image file holds the track as planned; the image reader reads it back.
TEST_F(BurnMediaTest, QrzImageReadsBackWithTheImageReader) {
    Burn burn(kRouteToImageFile, kLayoutData);
    const auto path = dir.Path() / "data.qrz";
    BP_SetDataTree(burn.ref, tree.get());
    BP_SetDataDiscFormat(burn.ref, 512);
    BP_SetISO9660_XA(burn.ref, false);  // Mode 1: 2048-byte blocks as the producer's
    BP_SetDstImageFilePath(burn.ref, path.c_str(), 1);
    BP_SetDstDevice(burn.ref, kImageFileDeviceRef);
    ReplaceTrack(burn, std::make_unique<NumberedProducer>(1000), 1000);
    BurnToEnd(burn);
    EXPECT_EQ(burn.shared->writers[0].phase, kPhaseEnded);

    const ImageContents image = ReadImage(path);
    EXPECT_EQ(image.sessions, 1);
    ASSERT_EQ(image.tracks, 1);
    EXPECT_EQ(image.track.modeCode, 1);
    EXPECT_EQ(image.track.startAddress, 0u);
    EXPECT_EQ(image.blockSize, 2048u);
    const std::vector<char> expected = ExpectedData(1000, 0);
    EXPECT_EQ(image.data, std::string(expected.begin(), expected.end()));
    EXPECT_TRUE(image.cdText.empty()) << "no CD-Text without an audio layout";
}

}  // namespace
