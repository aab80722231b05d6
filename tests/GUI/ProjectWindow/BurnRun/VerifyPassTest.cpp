// The verify pass: a data disc burnt to an emulated recorder is read back block by block or
// file by file while the result sheet shows the progress, and the per-burn log gets the result.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <fstream>
#include <iterator>

#include "Base/ByteOrder.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/DPMs/FileSystem/FS_FileLoc.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/Platform/Files/AppleDoubleBuilder.h"
#include "tests/support/Pattern.h"

namespace projectwindowtest {
namespace verifypasstest {

using namespace platform::emulator;
using platform::kit::UserDefaults;

// Burns small data discs to an emulated recorder and runs the window's verify pass on them
// directly, without the burn sheets. A test plugs the recorder, writes its source files, calls
// Burn() and then Verify(), in that order: the tree is read from the files, and the window needs
// the finished burn. Burn() hands the record, the shared data and the open log to the window, and
// the worker, the window and the tests all look at that shared data. The worker closes the log at
// its end, so a further verify of the same burn gets a newly opened one.
constexpr uint8_t kReadCd = 0xBE;
constexpr uint8_t kRead12 = 0xA8;
constexpr uint32_t kQuick = 1;
// These are the burn record's numbers for the kinds. The user default has 0 for quick and 1 for
// detailed, so a test that changes the kind sets both.
constexpr uint32_t kDetailed = 2;

// One read command as the drive received it, with the start and length taken from its command
// bytes.
struct Read {
    uint8_t opcode;
    uint32_t lba;
    uint32_t blocks;
};

// Keeps the order of the log and leaves out commands other than the two reads, so the indexes in
// the tests count reads alone.
std::vector<Read> ReadsOf(const std::vector<LoggedCommand>& log) {
    std::vector<Read> reads;
    for (const LoggedCommand& c : log) {
        // Both commands have the start block in bytes 2 to 5, but READ CD has a three-byte length
        // in bytes 6 to 8 (00 00 40 is 64) and READ(12) a four-byte one from byte 6.
        if (c.Opcode() == kReadCd)
            reads.push_back({kReadCd, byteorder::LoadBE32(&c.cdb[2]),
                             uint32_t{c.cdb[6]} << 16 | uint32_t{c.cdb[7]} << 8 | c.cdb[8]});
        else if (c.Opcode() == kRead12)
            reads.push_back(
                {kRead12, byteorder::LoadBE32(&c.cdb[2]), byteorder::LoadBE32(&c.cdb[6])});
    }
    return reads;
}

// The fixture owns the burn record through `burn` and the window through `window`; the verify
// worker uses both, which is why the destructor first waits for it.
class VerifyPassTest : public ProjectWindowFixture {
  protected:
    ~VerifyPassTest() override {
        // pumpUntil keeps the event loop running meanwhile, so work the worker sends to the main
        // thread can still be done. The record is deleted after that, as the worker reads it.
        EXPECT_TRUE(testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; }))
            << "a verify worker is still running";
        if (burn.ref != 0)
            BP_Delete(burn.ref);
    }

    void PlugRecorder(BlankKind kind = BlankKind::CdR) {
        auto medium = MakeBlankMedium(kind);
        // The medium decides the recorder model, and it has to be asked before it is moved into
        // Plug() below.
        RecorderModel model = medium->IsDvd() ? DvdRecorderModel() : CdRecorderModel();
        model.maxTransferBytes = 128 * 1024;  // a quick verify reads 64 blocks at once
        drive = Plug(model, std::move(medium));
        Launch();
        window = OpenWindow<ReferenceDataWinCtlr>(false);
    }
    std::shared_ptr<EmulatedRecorder> Recorder() const { return registry->Recorder(IdOf(drive)); }

    // Burns the files below "src" with `kind` of verify set up, and hands the run to the
    // window as its burn run leaves it.
    void Burn(uint32_t kind, DataDiscFormat format = 512) {
        // The tree is built from the folder as it is now, so files written to `src` later are not
        // on the disc.
        window->dataTree()->setTreeData(TreeOfFolder(dir.Path() / "src", "VOL"));
        logPath = (dir.Path() / "burn.log").string();
        // One handle serves both the burn and the window: the burn gets it through the settings,
        // and the verify goes on writing to it through logRef.
        std::FILE* log = std::fopen(logPath.c_str(), "w+");
        ASSERT_NE(log, nullptr);
        DataBurnSettings settings;
        settings.verifyKind = kind;
        settings.format = format;
        settings.log = log;
        burn = BurnTree(window->dataTree()->treeData(), drive, settings);
        // A failed ASSERT returns from Burn() alone, and the window is then left without a burn.
        ASSERT_EQ(burn.error, 0);
        window->BPRef = burn.ref;
        window->runTimeSharedData = burn.shared;
        window->dstDriveRef = drive;
        window->logRef = log;
        window->burnTime = QStringLiteral("0:07");
        window->outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"))->setChecked(true);
        // Maps the record's kind to the preference: kQuick (1) becomes 0 and kDetailed (2) becomes
        // 1.
        UserDefaults::standard().setIntegerForKey(kind == kQuick ? 0 : 1,
                                                  gui::PYQVerifyDataTypeKey);
    }
    // Runs the verify to its end; the reads the drive received meanwhile.
    std::vector<Read> Verify() {
        // Clears what the burn sent, so the reads returned are those of the verify.
        Recorder()->ClearCommandLog();
        EXPECT_TRUE(window->verifyWanted(0));
        window->beginVerifyPass();
        EXPECT_FALSE(Ok()->isEnabled());
        Until([this] { return !window->verifyRunning(); }, "the verify ended");
        return ReadsOf(Recorder()->CommandLog());
    }
    QString Message() const {
        return window->outlet<QLabel>(QStringLiteral("ASErrorMsgField"))->text();
    }
    QPushButton* Ok() const { return window->outlet<QPushButton>(QStringLiteral("ASOkButton")); }
    // Reads the file by its path and not through the handle. Text still buffered in the handle
    // would be missing, so the tests call this after the worker has closed the log.
    std::string Log() const {
        std::ifstream in(logPath, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Returns the first entry with that title, as a reference into the burn's own list that holds
    // as long as the record does. An unknown title is reported as a failure and gives entry 0, so
    // the list must not be empty.
    const FS_FileLocListEntry& EntryTitled(const char* title) const {
        const FS_FileLocList* list = burn.shared->fileLocList.get();
        for (uint32_t i = 0; i < list->count; ++i)
            if (std::string(GetTitleNode(list->Entries()[i].node)) == title)
                return list->Entries()[i];
        ADD_FAILURE() << title << " is not in the file list";
        return list->Entries()[0];
    }
    // A file of `blocks` 2048-byte blocks of a pattern.
    void Source(const std::string& name, size_t bytes, uint32_t seed = 7) {
        dir.WriteFile("src/" + name, testsupport::Pattern(bytes, seed));
    }

    uint32_t drive = 0;
    std::unique_ptr<ReferenceDataWinCtlr> window;
    DataBurn burn;
    std::string logPath;
};

// The one file that makes the data track exactly `blocks` long.
void SizeTrackTo(testsupport::TempDir& dir, deviceRef drive, uint32_t blocks) {
    // Measures first: a file of one block shows how many blocks the track takes with everything
    // around the data. Each further block of the file is then expected to add one to the track.
    dir.WriteFile("src/data.bin", std::string(2048, 'x'));
    FS_Tree* probe = TreeOfFolder(dir.Path() / "src", "VOL");
    const uint32_t planned = PlannedTrackBlocks(probe, drive);
    termTree(probe);
    // Both numbers are unsigned, so a track already longer than wanted would make the subtraction
    // below wrap to a huge size.
    ASSERT_LT(planned, blocks);
    // If the one-block track came to 200 blocks and 1000 were wanted, the file would get 1 + 1000
    // - 200 = 801 blocks.
    dir.WriteFile("src/data.bin", testsupport::Pattern(size_t{2048} * (1 + blocks - planned)));
    probe = TreeOfFolder(dir.Path() / "src", "VOL");
    // Plans again with the real file, which catches a layout whose own blocks grew along with it.
    ASSERT_EQ(PlannedTrackBlocks(probe, drive), blocks);
    termTree(probe);
}

TEST_F(VerifyPassTest, QuickVerifyReadsEveryBlockOfTheTrackWithOneShorterLastRead) {
    PlugRecorder();
    SizeTrackTo(dir, drive, 1000);
    Burn(kQuick);
    ASSERT_EQ(burn.shared->writers[0].totalVerifyBlks, 1000u);
    const std::vector<Read> reads = Verify();

    // After the 32-block readiness read: 15 reads of 64 blocks and one of 40, in order.
    ASSERT_EQ(reads.size(), 17u);
    const uint32_t start = burn.shared->writers[0].startVerifyLBA;
    EXPECT_EQ(reads[0].blocks, 32u);
    EXPECT_EQ(reads[0].lba, start);
    for (size_t i = 1; i <= 15; ++i) {
        EXPECT_EQ(reads[i].opcode, kReadCd);
        EXPECT_EQ(reads[i].blocks, 64u);
        // The readiness read and the first real read both begin at the track's start, so reads[0]
        // and reads[1] have the same address.
        EXPECT_EQ(reads[i].lba, start + 64 * (i - 1));
    }
    EXPECT_EQ(reads[16].blocks, 40u);
    // 15 full reads cover 960 blocks, so the last one starts there and ends with block 999 of the
    // track.
    EXPECT_EQ(reads[16].lba, start + 960);
    // The 32 blocks of the readiness read are not counted as progress; with them this would be
    // 1032.
    EXPECT_EQ(burn.shared->blocksRead, 1000u);
    EXPECT_EQ(Message(), QStringLiteral("Verify Passed"));
    EXPECT_TRUE(Ok()->isEnabled());
    EXPECT_EQ(window->outlet<QProgressBar>(QStringLiteral("verifyProgress"))->value(),
              window->outlet<QProgressBar>(QStringLiteral("verifyProgress"))->maximum());
    // The result line with its two CRs stands right before the end block.
    const std::string log = Log();
    EXPECT_NE(log.find("Quick Verification Successful!\n\nBurn Result: "), std::string::npos)
        << log;
    EXPECT_EQ(window->logRef, nullptr);  // the worker closed it
}

TEST_F(VerifyPassTest, QuickVerifyReadsADvdPlusRwWithRead12) {
    PlugRecorder(BlankKind::DvdPlusRw);
    Source("a.bin", 300000);
    Burn(kQuick);
    const std::vector<Read> reads = Verify();
    ASSERT_FALSE(reads.empty());
    uint32_t blocks = 0;
    for (size_t i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].opcode, kRead12);
        // Read 0 is the readiness read, which covers blocks that are read again, so it is left out
        // of the sum.
        if (i > 0)
            blocks += reads[i].blocks;
    }
    EXPECT_EQ(blocks, burn.shared->writers[0].totalVerifyBlks);
    EXPECT_EQ(Message(), QStringLiteral("Verify Passed"));
}

TEST_F(VerifyPassTest, TheResultSheetShowsTheCurrentSectorOrFile) {
    PlugRecorder();
    Source("notes.txt", 5000);
    Burn(kQuick);
    // The display as a tick finds the record half way.
    burn.shared->totalBlocks = 1000;
    burn.shared->blocksRead = 64;
    // Just an argument for the calls below: it is due after 60 seconds and is invalidated at the
    // end of the test.
    auto* tick = platform::kit::Timer::scheduled(60, false, [](platform::kit::Timer&) {});
    window->verifyProgressFunction(*tick);
    EXPECT_EQ(Message(), QStringLiteral("Current Sector - 64/1000"));
    // The verify is not running; changing the preference alone switches the display from sectors
    // to file names.
    UserDefaults::standard().setIntegerForKey(1, gui::PYQVerifyDataTypeKey);
    // The source folder holds a single file, so child 0 of the root is notes.txt.
    burn.shared->writers[0].currentProcessNodeRef =
        GetChildNodeAtIndex(GetRootTreeNode(window->dataTree()->treeData()), 0);
    window->verifyProgressFunction(*tick);
    EXPECT_EQ(Message(), QStringLiteral("Current File - notes.txt"));
    tick->invalidate();
}

TEST_F(VerifyPassTest, DetailedVerifyComparesEveryFileWithItsSource) {
    PlugRecorder();
    Source("a.txt", 1000, 1);
    Source("big.bin", 200000, 2);  // several 32-block pieces and a shorter last one
    Source("c.bin", 4096, 3);
    Burn(kDetailed);
    const std::vector<Read> reads = Verify();
    EXPECT_EQ(Message(), QStringLiteral("Verify Passed"));
    EXPECT_NE(Log().find("Detailed Verification Successful!\n\nBurn Result: "), std::string::npos);
    // Each piece read is exactly as long as the file's blocks left, never more than 32.
    const FS_FileLocListEntry& big = EntryTitled("big.bin");
    // 200000 bytes take 98 blocks, read as three pieces of 32 and one of 2. Pieces rounded up to
    // 32 would add up to 128 and fail the comparison below.
    uint32_t bigBlocks = 0;
    for (const Read& r : reads) {
        EXPECT_LE(r.blocks, 32u);
        // A read counts for the file its first block lies in, which leaves out the readiness read
        // at the track's start.
        if (r.lba >= big.dataLBA && r.lba < big.dataLBA + big.dataBlocks)
            bigBlocks += r.blocks;
    }
    EXPECT_EQ(bigBlocks, big.dataBlocks);
    EXPECT_EQ(burn.shared->blocksRead, burn.shared->totalBlocks.load());
}

TEST_F(VerifyPassTest, ASourceChangedOrGrownAfterTheBurnFailsTheDetailedVerify) {
    struct Change {
        const char* what;
        std::function<void(const std::filesystem::path&)> apply;
    };
    const Change changes[] = {
        {"one byte changed",
         [](const std::filesystem::path& file) {
             // Opening for both input and output keeps the file's contents; output alone would
             // empty it.
             std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(777);
             f.put('#');
         }},
        {"one byte added",
         [](const std::filesystem::path& file) {
             // The bytes that were burnt all still match here, so just the longer source can make
             // the verify fail.
             std::ofstream(file, std::ios::app | std::ios::binary).put('\0');
         }},
    };
    PlugRecorder(BlankKind::DvdPlusRw);
    Source("a.txt", 3000, 1);
    Source("b.txt", 9000, 2);
    Burn(kDetailed);
    const std::string original = testsupport::Pattern(9000, 2);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // The rounds share one burn, so the source is put back first and each round has one
        // change.
        dir.WriteFile("src/b.txt", original);
        change.apply(dir.Path() / "src" / "b.txt");
        // The worker closed the last log. A new, empty one keeps a line from the round before from
        // satisfying the search below.
        std::filesystem::remove(logPath);
        window->logRef = std::fopen(logPath.c_str(), "w+");
        // Reset so that the 1 expected below comes from this round.
        burn.shared->writers[0].verifyResult = 0;
        Verify();
        // The file that differs is named.
        EXPECT_TRUE(Message().startsWith(QStringLiteral("Verify Failed\nb.txt")))
            << Message().toStdString();
        EXPECT_EQ(burn.shared->writers[0].verifyResult, 1u);
        EXPECT_NE(Log().find("Detailed Verification Failed!\n\nBurn Result: "), std::string::npos);
    }
}

TEST_F(VerifyPassTest, TheDataForkIsComparedBeforeTheResourceFork) {
    PlugRecorder();
    Source("plain.txt", 2500, 4);
    Source("forked", 5000, 5);
    // The `._` file beside `forked` holds its resource fork, here 7000 bytes that take 4 blocks.
    dir.WriteFile("src/._forked", testsupport::MakeAppleDouble(testsupport::Pattern(7000, 6),
                                                               0x54455854, 0x74747874, 0));
    Burn(kDetailed, 2);  // HFS+ keeps resource forks
    const FS_FileLocListEntry& forked = EntryTitled("forked");
    ASSERT_GT(forked.rsrcBlocks, 0u);
    const std::vector<Read> reads = Verify();
    EXPECT_EQ(Message(), QStringLiteral("Verify Passed"));
    // The number of reads stands for `not found`; the two ASSERT_LT checks below turn it into a
    // failure.
    size_t dataAt = reads.size(), rsrcAt = reads.size();
    // Starts at 1 to pass over the readiness read, and each index keeps the first match.
    for (size_t i = 1; i < reads.size(); ++i) {
        if (reads[i].lba == forked.dataLBA && dataAt == reads.size())
            dataAt = i;
        if (reads[i].lba == forked.rsrcLBA && rsrcAt == reads.size())
            rsrcAt = i;
    }
    ASSERT_LT(dataAt, reads.size());
    ASSERT_LT(rsrcAt, reads.size());
    // The data fork's 5000 bytes take 3 blocks and the resource fork 4, so each fits one 32-block
    // piece and the two reads are neighbours.
    EXPECT_EQ(rsrcAt, dataAt + 1);

    // A resource fork changed since fails the verify too.
    dir.WriteFile("src/._forked", testsupport::MakeAppleDouble(testsupport::Pattern(7000, 9),
                                                               0x54455854, 0x74747874, 0));
    // The first verify closed the log, so it is opened again, this time to append.
    window->logRef = std::fopen(logPath.c_str(), "a+");
    Verify();
    // The new resource fork has the same length and the data fork is unchanged, so the failure
    // comes from comparing the resource fork's bytes.
    EXPECT_TRUE(Message().startsWith(QStringLiteral("Verify Failed\nforked")))
        << Message().toStdString();
}

TEST_F(VerifyPassTest, AnUnreadableBlockFailsInsideFileDataButNotAfterTheLastFile) {
    PlugRecorder();
    Source("a.bin", 100000, 1);
    Source("z.bin", 100000, 2);
    Burn(kDetailed);
    const FS_FileLocList* list = burn.shared->fileLocList.get();
    uint32_t lastDataEnd = 0;
    for (uint32_t i = 0; i < list->count; ++i) {
        const FS_FileLocListEntry& e = list->Entries()[i];
        // The end is the first block after a file's data, and the largest one belongs to the file
        // that lies last on the disc.
        lastDataEnd = std::max(lastDataEnd, e.dataLBA + e.dataBlocks);
    }
    const uint32_t trackEnd =
        burn.shared->writers[0].startVerifyLBA + burn.shared->writers[0].totalVerifyBlks;
    const FS_FileLocListEntry& z = EntryTitled("z.bin");

    // A round's verify kind and newly unreadable block, with the message and log line expected. A
    // %1 in the message takes the block's number.
    struct Case {
        const char* what;
        uint32_t kind;
        uint32_t block;
        const char* message;
        const char* line;
    };
    // Unreadable blocks stay so: the one right after the last file's data goes first (a
    // piece read past a file's end would meet it).
    EXPECT_LE(lastDataEnd, trackEnd);
    // Both failing rows use the last block of z.bin. Its 100000 bytes take 49 blocks, so the
    // detailed verify meets it in the second piece, the one of 17 blocks after the first 32.
    const std::vector<Case> cases{
        {"after the last file's data, detailed", kDetailed, lastDataEnd, "Verify Passed",
         "Detailed Verification Successful!"},
        // The block that did not read is named, with its file where the files are compared.
        {"inside file data, detailed", kDetailed, z.dataLBA + z.dataBlocks - 1,
         "Verify Failed\nz.bin: block %1 of the disc did not read.",
         "Detailed Verification Failed!"},
        {"inside file data, quick", kQuick, z.dataLBA + z.dataBlocks - 1,
         "Verify Failed\nBlock %1 of the disc did not read.", "Quick Verification Failed!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A block within the first 32 would be met by the readiness read, before the pass proper
        // has begun.
        EXPECT_GT(c.block, burn.shared->writers[0].startVerifyLBA + 32);
        // Marks add up over the rows. The quick verify reads upwards, so it meets z.bin's last
        // block before the one marked after the files.
        Recorder()->AddUnreadableBlocks(c.block);
        // Nothing is burnt again between rows, so the kind is changed in the record here and in
        // the preference below.
        burn.shared->verifyType = c.kind;
        UserDefaults::standard().setIntegerForKey(c.kind == kQuick ? 0 : 1,
                                                  gui::PYQVerifyDataTypeKey);
        burn.shared->writers[0].verifyResult = 0;
        window->logRef = std::fopen(logPath.c_str(), "w+");
        Verify();
        const QString message = QString::fromLatin1(c.message);
        EXPECT_EQ(Message(),
                  message.contains(QStringLiteral("%1")) ? message.arg(c.block) : message);
        EXPECT_NE(Log().find(c.line), std::string::npos) << Log();
    }
}

TEST_F(VerifyPassTest, OnlyASuccessfulDataBurnToOneRecorderWithoutTestWriteVerifies) {
    PlugRecorder();
    BP_RuntimeSharedData* shared = nullptr;
    // verifyWanted() only decides, so a record that was created and not burnt is enough. It goes
    // into burn.ref so that the destructor deletes it.
    burn.ref = BP_Create(kRouteToRecorders << 8 | kLayoutData, &shared, 1);
    window->runTimeSharedData = shared;
    window->outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"))->setChecked(true);
    // What the window is set to before the question, the burn's result (0 done, 1 cancelled, 2
    // failed) and whether a verify should follow.
    struct Case {
        const char* what;
        int32_t layout;
        deviceRef destination;
        bool simulate;
        int result;
        bool verifies;
    };
    const Case cases[] = {
        {"data disc", kLayoutData, drive, false, 0, true},
        {"MP3 CD", kLayoutMP3, drive, false, 0, true},
        {"mixed mode", kLayoutMixedMode, drive, false, 0, true},
        {"CD Extra", kLayoutCDExtra, drive, false, 0, true},
        {"audio CD", kLayoutAudio, drive, false, 0, false},
        {"live audio", kLayoutLiveAudio, drive, false, 0, false},
        {"Video CD", kLayoutVCD, drive, false, 0, false},
        {"Super Video CD", kLayoutSVCD, drive, false, 0, false},
        {"disc copy", kLayoutDeviceCopy, drive, false, 0, false},
        {"CD image writer", kLayoutData, kImageFileDeviceRef, false, 0, false},
        {"ISO image writer", kLayoutData, kIsoWriterDeviceRef, false, 0, false},
        {"test write", kLayoutData, drive, true, 0, false},
        {"cancelled", kLayoutData, drive, false, 1, false},
        {"failed", kLayoutData, drive, false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->currentLayoutType = c.layout;
        window->dstDriveRef = c.destination;
        window->simulateWrite = c.simulate;
        EXPECT_EQ(window->verifyWanted(c.result), c.verifies);
    }
    // Goes back to the settings of the first row, which did verify, so that the switch alone
    // explains the refusal below.
    window->currentLayoutType = kLayoutData;
    window->dstDriveRef = drive;
    window->simulateWrite = false;
    window->outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"))->setChecked(false);
    EXPECT_FALSE(window->verifyWanted(0));
}

TEST_F(VerifyPassTest, CancelStopsTheWorkerAndOkWaitsForItsEnd) {
    PlugRecorder();
    Source("a.bin", 50000);
    Burn(kQuick);
    // The drive never becomes ready: the worker waits in its readiness loop.
    Recorder()->InjectNotReady(UINT32_MAX);
    // Called directly, because Verify() would wait for an end that comes only with the cancel.
    window->beginVerifyPass();
    window->verifyCancel(nullptr);
    EXPECT_EQ(Message(), QStringLiteral("Verify Cancelled"));
    EXPECT_FALSE(window->outlet<QPushButton>(QStringLiteral("verifyCancelButton"))->isEnabled());
    // Cancelling is a request: the worker still uses the drive and the record, so OK stays off and
    // the window busy until it ends.
    EXPECT_FALSE(Ok()->isEnabled()) << "OK before the worker ended";
    EXPECT_TRUE(window->isBusy());
    Until([this] { return !window->verifyRunning(); }, "the worker ended");
    Until([] { return platform::kit::liveWorkers() == 0; }, "no worker left");
    EXPECT_TRUE(Ok()->isEnabled());
    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(Message(), QStringLiteral("Verify Cancelled"));
    // A cancelled verify leaves the same result value as a failed one; the message and the log
    // line tell them apart.
    EXPECT_EQ(burn.shared->writers[0].verifyResult, 1u);
    const std::string log = Log();
    EXPECT_NE(log.find("Verification Cancelled!\n\nBurn Result: "), std::string::npos) << log;
}

}  // namespace verifypasstest
}  // namespace projectwindowtest

namespace projectwindowtest {
namespace verifypasstest {

// A record without a drive to read (no buffer ends the same way): the failure line, the end
// block and a closed log, "Verify Failed", and OK.
TEST_F(VerifyPassTest, AVerifyThatCannotReadEndsItsLogAndFails) {
    PlugRecorder();
    BP_RuntimeSharedData* shared = nullptr;
    // The record is created without a burn, so its writer was given no drive, although the
    // window's dstDriveRef below is set.
    burn.ref = BP_Create(kRouteToRecorders << 8 | kLayoutData, &shared, 1);
    burn.shared = shared;
    shared->verifyType = kQuick;
    window->runTimeSharedData = shared;
    window->dstDriveRef = drive;
    window->outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"))->setChecked(true);
    logPath = (dir.Path() / "burn.log").string();
    window->logRef = std::fopen(logPath.c_str(), "w+");
    // The pass still counts as begun, so the failure comes out at its end, through the same sheet
    // and log as a failed comparison.
    ASSERT_TRUE(window->beginVerifyPass());
    Until([this] { return !window->verifyRunning(); }, "the verify ended");
    EXPECT_EQ(Message(), QStringLiteral("Verify Failed\nThe recorder was gone."));
    EXPECT_TRUE(Ok()->isEnabled());
    EXPECT_EQ(shared->writers[0].verifyResult, 1u);
    EXPECT_NE(Log().find("Quick Verification Failed!\n\nBurn Result: "), std::string::npos);
}

}  // namespace verifypasstest
}  // namespace projectwindowtest
