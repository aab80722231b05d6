#include <gtest/gtest.h>

#include <vector>

#include "Engine/DPMs/Tracks/DPM_Blank.h"
#include "tests/Engine/Writers/WriterFixture.h"

namespace {

using namespace platform::emulator;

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
    static MMC_SenseData SenseOf(myBurnEng_Pack* h) {
        MMC_SenseData sense;
        CDWriterEx_GetCurrentSense(h, &sense);
        return sense;
    }

    deviceRef ref = 0;
};

TEST_F(WriteErrorsTest, PermanentErrorFailsWithItsSenseAfterTheWindow) {
    myBurnEng_Pack* h = OpenTrack();
    const uint64_t start = clock.NowMs();
    Recorder()->InjectCheckCondition(Sense{3, 0x0C, 0x00, {}, {}}, 1'000'000, 0x2A);
    EXPECT_EQ(WriteBlocks(h, 10), -1191);
    EXPECT_GE(clock.NowMs() - start, 240'000u);
    EXPECT_LT(clock.NowMs() - start, 250'000u);
    EXPECT_EQ(SenseOf(h), (MMC_SenseData{3, 0x0C, 0x00}));
    EXPECT_GT(Writes().size(), 100u);  // retried, with pauses between
    EXPECT_LT(Writes().size(), 1000u);
    CDWriterEx_CloseCD(h, 0);
}

TEST_F(WriteErrorsTest, ErrorsNoRetryCuresFailAtOnce) {
    // Illegal request, data protect, and loss of streaming (the buffer ran dry).
    for (const Sense& s :
         {Sense{5, 0x21, 0x00, {}, {}}, Sense{7, 0x21, 0x00, {}, {}}, Sense{3, 0x0C, 0x09, {}, {}}}) {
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

TEST_F(WriteErrorsTest, ForceQuitEndsTheWriteWithSuccess) {
    myBurnEng_Pack* h = OpenTrack();
    forceQuit = true;
    EXPECT_EQ(WriteBlocks(h, 10), 0);
    EXPECT_TRUE(Writes().empty());
    CDWriterEx_CloseCD(h, 0);
}

TEST_F(WriteErrorsTest, FailingClosesAreReported) {
    const struct {
        uint8_t opcode;
        int16_t (*close)(myBurnEng_Pack*);
    } cases[] = {{0x35, CDWriterEx_CloseTrack},
                 {0x5B, CDWriterEx_CloseTrack},
                 {0x5B, CDWriterEx_CloseSession}};
    for (const auto& c : cases) {
        myBurnEng_Pack* h = OpenTrack();
        ASSERT_EQ(WriteBlocks(h, 300), 0);
        Recorder()->InjectCheckCondition(Sense{3, 0x73, 0x03, {}, {}}, 1, c.opcode);
        EXPECT_EQ(c.close(h), -1191) << int(c.opcode);
        EXPECT_EQ(SenseOf(h), (MMC_SenseData{3, 0x73, 0x03})) << int(c.opcode);
        CDWriterEx_CloseCD(h, 0);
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
