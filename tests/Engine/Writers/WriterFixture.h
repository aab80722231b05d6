/*
 * Drives the CD writer functions against an emulated recorder and reads back what the drive
 * received. A test opens a handle with Open, then calls Session, Track and Stream on it in that
 * order, and closes the track before the session. The engine sees plain C-style calls with long
 * argument lists, which the helpers fill with fixed values so that a test states just what it
 * varies. What the drive got is then taken from the recorder's command log, through Writes and
 * Commands.
 */
#pragma once
// Writers over emulated recorders: opening with the write thread's fixed arguments, the
// drive's page 05h, the WRITE commands it received, streaming a producer.

#include <atomic>
#include <cstdint>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Engine/DPMs/DPM_Base.h"
#include "Engine/DPMs/Tracks/DPM_Blank.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/MMC/ModePage.h"
#include "Engine/Writers/CDWriterEx.h"
#include "tests/Engine/DriveDigests/RecordedMedia.h"

namespace writertest {

struct Options {
    bool trackAtOnce = true;
    bool testWrite = false;
    bool finalize = false;
    uint8_t sessions = 1;
    // The initializer may name kHighestSpeedX before its declaration, because a class counts as
    // complete inside its default member initializers.
    uint16_t speed = kHighestSpeedX;
    bool burnProof = true;
    uint32_t burnProofType = 1;
    static constexpr uint16_t kHighestSpeedX = 0xFFFF;
};

struct WriteCommand {
    int32_t lba;
    uint16_t blocks;
    uint32_t bytes;
};

class WriterFixture : public testsupport::RecorderFixture {
  protected:
    myBurnEng_Pack* Open(deviceRef ref, const Options& o = {}, uint16_t* speedOut = nullptr) {
        return CDWriterEx_CreateCD(ref, nullptr, 0, o.testWrite, o.speed, o.trackAtOnce, o.sessions,
                                   0, o.finalize, o.burnProof, nullptr, nullptr, speedOut, 0,
                                   o.burnProofType);
    }
    // An empty cue is passed as a null pointer with size 0, not as the data() of an empty vector,
    // which may be non-null.
    static int16_t Session(myBurnEng_Pack* h, uint8_t format, uint8_t firstMode, uint32_t start,
                           const std::vector<uint8_t>& cue = {}) {
        return CDWriterEx_CreateSession(h, format, firstMode, 0, 1, 0, 0, 0, 0, nullptr, nullptr,
                                        nullptr, start, 0, cue.empty() ? nullptr : cue.data(),
                                        static_cast<uint32_t>(cue.size()), nullptr, 0, 0);
    }
    static int16_t Track(myBurnEng_Pack* h, uint8_t number, uint8_t mode, uint16_t blockSize,
                         uint16_t preGap = 0) {
        return CDWriterEx_CreateTrack(h, number, mode, blockSize, 1, 0, 0, 0, preGap, nullptr,
                                      nullptr, nullptr, 0);
    }
    // Every block of the producer, in buffers of 100 blocks.
    int16_t Stream(myBurnEng_Pack* h, DPM_Base& producer) {
        const uint32_t size = producer.BlockSize();
        std::vector<uint8_t> buffer(100 * size);
        // The last request is cut to what remains: 250 blocks go as 100, 100 and 50. The count
        // falls by what the producer delivered, which may be less than was asked.
        for (uint32_t left = producer.TotalBlocks(); left > 0;) {
            uint32_t got = 0;
            const uint32_t want = left < 100 ? left : 100;
            // Zero blocks without an error count as a failure too; otherwise `left` would stop
            // shrinking and the loop would not end.
            if (producer.NextBlocks(buffer.data(), static_cast<uint32_t>(buffer.size()), want,
                                    &got) != 0 ||
                got == 0)
                return -1;
            if (int16_t rc = CDWriterEx_WriteCD(h, buffer.data(), static_cast<uint16_t>(got),
                                                static_cast<uint16_t>(size), &forceQuit))
                return rc;
            left -= got;
        }
        return 0;
    }
    // Writes one Mode 1 track of `blocks` blocks, closes it and then the session; the function
    // byte of the CLOSE SESSION sent (0 when none or several were sent).
    uint8_t WriteTrackAndCloseSession(myBurnEng_Pack* h, uint32_t blocks) {
        EXPECT_EQ(Session(h, 0, 8, 0), 0);
        EXPECT_EQ(Track(h, 1, 8, 2048), 0);
        DPM_Blank blank(2048, blocks);
        blank.PrepareAll(nullptr, nullptr, nullptr);
        EXPECT_EQ(Stream(h, blank), 0);
        EXPECT_EQ(CDWriterEx_CloseTrack(h), 0);
        // Closing a track and closing a session share opcode 5Bh, so the log is emptied here to
        // keep the track's close out of the count below.
        Recorder()->ClearCommandLog();
        EXPECT_EQ(CDWriterEx_CloseSession(h), 0);
        const auto closes = Commands(0x5B);
        return closes.size() == 1 ? closes[0][2] : 0;
    }
    ModePage Page05(deviceRef ref) {
        ModePage page;
        EXPECT_EQ(page.Read(ref, 0x05, kPageControlCurrent, 72, nullptr), 0);
        return page;
    }
    std::vector<WriteCommand> Writes() const {
        std::vector<WriteCommand> out;
        // In a WRITE(10) the address stands in bytes 2 to 5 and the block count in bytes 7 and 8,
        // high byte first. The cast to a signed address makes FFFFFF6Ah read as -150, a block
        // before the program area.
        for (const auto& c : Log())
            if (c.Opcode() == 0x2A)
                out.push_back({static_cast<int32_t>(byteorder::LoadBE32(&c.cdb[2])),
                               byteorder::LoadBE16(&c.cdb[7]), c.transferLength});
        return out;
    }
    std::vector<std::vector<uint8_t>> Commands(uint8_t opcode) const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& c : Log())
            if (c.Opcode() == opcode)
                out.push_back(c.cdb);
        return out;
    }

    // Stream hands out the address of this flag with each write, and it is atomic so that another
    // thread may set it meanwhile.
    std::atomic<bool> forceQuit{false};
    engine::ScopedDiagSink quiet{nullptr};
};

}  // namespace writertest
