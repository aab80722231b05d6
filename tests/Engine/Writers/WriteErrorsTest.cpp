#include <gtest/gtest.h>

#include <string>

#include <optional>
#include <vector>

#include "Engine/DPMs/Tracks/DPM_Blank.h"
#include "tests/Engine/Writers/WriterFixture.h"

namespace {

using namespace platform::emulator;

const Sense kLongWriteInProgress{2, 0x04, 0x08, {}, {}};
const Sense kAbortedCommand{0x0B, 0x00, 0x00, {}, {}};

class WriteErrorsTest : public writertest::WriterFixture {
  protected:
    // A CD-R writer with an open Mode 1 track.
    myBurnEng_Pack* OpenTrack() {
        ref = CdDrive(MakeBlankMedium(BlankKind::CdR));
        myBurnEng_Pack* h = Open(ref);
        EXPECT_NE(h, nullptr);
        EXPECT_EQ(Session(h, 0, 8, 0), 0);
        EXPECT_EQ(Track(h, 1, 8, 2048), 0);
        Recorder()->ClearCommandLog();
        return h;
    }
    int16_t WriteBlocks(myBurnEng_Pack* h, uint16_t blocks) {
        std::vector<uint8_t> data(size_t{blocks} * 2048, 0x5A);
        return CDWriterEx_WriteCD(h, data.data(), blocks, 2048, &forceQuit);
    }
    static RecorderFailure FailureOf(myBurnEng_Pack* h) {
        RecorderFailure failure;
        CDWriterEx_GetFailure(h, &failure);
        return failure;
    }
    static MMC_SenseData SenseOf(myBurnEng_Pack* h) {
        MMC_SenseData sense;
        CDWriterEx_GetCurrentSense(h, &sense);
        return sense;
    }

    deviceRef ref = 0;
};

// A drive that stays busy with a long write is retried for the whole window, on the clock.
TEST_F(WriteErrorsTest, PersistingPassingErrorFailsWithItsSenseAfterTheWindow) {
    myBurnEng_Pack* h = OpenTrack();
    const uint64_t start = clock.NowMs();
    Recorder()->InjectCheckCondition(kLongWriteInProgress, 1'000'000, 0x2A);
    EXPECT_EQ(WriteBlocks(h, 10), -1191);
    EXPECT_GE(clock.NowMs() - start, 240'000u);
    EXPECT_LT(clock.NowMs() - start, 250'000u);
    EXPECT_EQ(SenseOf(h), (MMC_SenseData{2, 0x04, 0x08}));
    EXPECT_GT(Writes().size(), 100u);  // retried, with pauses between
    EXPECT_LT(Writes().size(), 1000u);
    // Every try is kept for the log, counted as one failure met again.
    const std::vector<RecorderFailure> failures = CDWriterEx_TakeFailures(h);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].repeats, Writes().size());
    CDWriterEx_CloseCD(h, 0);
}

TEST_F(WriteErrorsTest, ErrorsNoRetryCuresFailAtOnce) {
    // Medium and hardware errors, illegal request, data protect, and loss of streaming (the
    // buffer ran dry).
    for (const Sense& s : {Sense{3, 0x0C, 0x00, {}, {}}, Sense{4, 0x44, 0x00, {}, {}},
                           Sense{5, 0x21, 0x00, {}, {}}, Sense{7, 0x21, 0x00, {}, {}},
                           Sense{3, 0x0C, 0x09, {}, {}}}) {
        myBurnEng_Pack* h = OpenTrack();
        Recorder()->InjectCheckCondition(s, 1'000'000, 0x2A);
        EXPECT_EQ(WriteBlocks(h, 10), -1191) << int(s.key);
        EXPECT_EQ(Writes().size(), 1u) << int(s.key);
        EXPECT_EQ(SenseOf(h), (MMC_SenseData{s.key, s.asc, s.ascq}));
        CDWriterEx_CloseCD(h, 0);
    }
}

TEST_F(WriteErrorsTest, PassingErrorIsRetriedAndTheDataWritten) {
    myBurnEng_Pack* h = OpenTrack();
    Recorder()->InjectCheckCondition(Sense{2, 0x04, 0x08, {}, {}}, 3, 0x2A);
    EXPECT_EQ(WriteBlocks(h, 10), 0);
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes.back().lba, 0);
    EXPECT_EQ(h->nextWriteAddr, 10);
    CDWriterEx_CloseCD(h, 0);
}

// What a failed write tells: the first failure with the block the recorder named (else the
// WRITE's first), unless a later one says more; never an address refused on a retry.
TEST_F(WriteErrorsTest, AFailedWriteTellsItsFirstFailureAndItsBlock) {
    const Sense kWriteError{3, 0x0C, 0x00, {}, {}};
    const Sense kInvalidAddress{5, 0x21, 0x02, {}, {}};
    const struct {
        const char* what;
        std::vector<Sense> checks;  // the WRITEs' answers, in order
        std::optional<uint32_t> writeErrorAt;  // a WRITE covering it fails with kWriteError
        MMC_SenseData told;
        int32_t block;
        size_t writes;
    } cases[] = {
        {"medium error midway", {}, 1500, {3, 0x0C, 0x00}, 1500, 47},
        {"medium error, no block named", {kWriteError}, {}, {3, 0x0C, 0x00}, 0, 1},
        {"busy, then an address refused", {kLongWriteInProgress, kInvalidAddress}, {},
         {2, 0x04, 0x08}, 0, 2},
        {"busy, then a medium error", {kLongWriteInProgress, kLongWriteInProgress}, 0,
         {3, 0x0C, 0x00}, 0, 3},
    };
    for (const auto& c : cases) {
        myBurnEng_Pack* h = OpenTrack();
        for (const Sense& check : c.checks)
            Recorder()->InjectCheckCondition(check, 1, 0x2A);
        if (c.writeErrorAt)
            Recorder()->InjectWriteError(*c.writeErrorAt, kWriteError);
        EXPECT_EQ(WriteBlocks(h, 2000), -1191) << c.what;
        const RecorderFailure failure = FailureOf(h);
        EXPECT_STREQ(failure.command, "WRITE(10)") << c.what;
        EXPECT_EQ(failure.sense, c.told) << c.what;
        EXPECT_EQ(SenseOf(h), c.told) << c.what;
        EXPECT_EQ(failure.where, FailedBlock::kAt) << c.what;
        EXPECT_EQ(failure.block, c.block) << c.what;
        EXPECT_EQ(Writes().size(), c.writes) << c.what;
        CDWriterEx_CloseCD(h, 0);
    }
}

// A passing failure after which the recorder kept the blocks ahead of the one it names: the
// retry goes on from the recorder's next writable address, and the track is whole.
TEST_F(WriteErrorsTest, ARetryAfterBlocksWereKeptStartsWhereTheRecorderExpects) {
    myBurnEng_Pack* h = OpenTrack();
    Recorder()->InjectWriteError(1500, kAbortedCommand);
    EXPECT_EQ(WriteBlocks(h, 2000), 0);
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 64u);
    EXPECT_EQ(writes[46].lba, 1472);
    EXPECT_EQ(writes[47].lba, 1500);
    EXPECT_EQ(writes[47].blocks, 4u);
    EXPECT_EQ(writes[48].lba, 1504);
    EXPECT_EQ(h->nextWriteAddr, 2000);
    const std::vector<RecorderFailure> failures = CDWriterEx_TakeFailures(h);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].sense, (MMC_SenseData{0x0B, 0, 0}));
    EXPECT_EQ(failures[0].block, 1500);
    EXPECT_EQ(CDWriterEx_CloseTrack(h), 0);
    CDWriterEx_CloseCD(h, 0);
}

TEST_F(WriteErrorsTest, ForceQuitEndsTheWriteWithSuccess) {
    myBurnEng_Pack* h = OpenTrack();
    forceQuit = true;
    EXPECT_EQ(WriteBlocks(h, 10), 0);
    EXPECT_TRUE(Writes().empty());
    CDWriterEx_CloseCD(h, 0);
}

// A close that fails names its command and the last block written before it; before any
// block was written (a WRITE at the first block refused) it names no block.
TEST_F(WriteErrorsTest, FailingClosesAreReported) {
    const struct {
        uint8_t opcode;
        int16_t (*close)(myBurnEng_Pack*);
        const char* command;
    } cases[] = {{0x35, CDWriterEx_CloseTrack, "SYNCHRONIZE CACHE"},
                 {0x5B, CDWriterEx_CloseTrack, "CLOSE TRACK"},
                 {0x5B, CDWriterEx_CloseSession, "CLOSE SESSION"}};
    for (const uint32_t written : {300u, 0u}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.command) + " after " + std::to_string(written));
            myBurnEng_Pack* h = OpenTrack();
            if (written != 0)
                ASSERT_EQ(WriteBlocks(h, written), 0);
            else
                h->nextWriteAddr = 0;  // where a refused first WRITE leaves it
            Recorder()->InjectCheckCondition(Sense{3, 0x73, 0x03, {}, {}}, 1, c.opcode);
            EXPECT_EQ(c.close(h), -1191);
            EXPECT_EQ(SenseOf(h), (MMC_SenseData{3, 0x73, 0x03}));
            const RecorderFailure failure = FailureOf(h);
            EXPECT_STREQ(failure.command, c.command);
            EXPECT_EQ(failure.where, written != 0 ? FailedBlock::kAfter : FailedBlock::kNone);
            EXPECT_EQ(failure.block, written != 0 ? 299 : 0);
            CDWriterEx_CloseCD(h, 0);
        }
    }
}

TEST_F(WriteErrorsTest, MissingHandleOrFlagIsRefused) {
    uint8_t block[2048] = {};
    EXPECT_EQ(CDWriterEx_WriteCD(nullptr, block, 1, 2048, &forceQuit), -1001);
    myBurnEng_Pack* h = OpenTrack();
    EXPECT_EQ(CDWriterEx_WriteCD(h, block, 1, 2048, nullptr), -1001);
    EXPECT_EQ(CDWriterEx_CloseTrack(nullptr), -1001);
    EXPECT_EQ(CDWriterEx_CloseCD(nullptr, 0), -1001);
    EXPECT_EQ(
        CDWriterEx_CreateCD(0, nullptr, 0, 0, 1, 1, 1, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0),
        nullptr);
    CDWriterEx_CloseCD(h, 0);
}

}  // namespace
