// Sessions appended to overwritable DVDs by whole burns: the start of the disc rewritten once
// the new data are on it, for each first session a disc can hold, on every destination, and
// left alone when the append does not finish.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/Rewritable/DiscStart.h"
#include "Engine/Sessions/TNC_Sessions.h"
#include "Platform/Emulator/Writing/RandomWriter.h"
#include "Platform/Emulator/Writing/SequentialWriter.h"
#include "tests/Engine/BurnThreads/BurnRunFixture.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"

namespace {

using namespace engine_error;
using namespace platform::emulator;
using burntest::ReadAll;
using engine::rewritable::kDiscStartBytes;
using engine::rewritable::kSectorBytes;
using isotest::RunTool;
using plantest::Burn;
using plantest::TreePtr;

constexpr uint32_t kAppendAt = 50000;
constexpr uint8_t kWrite10 = 0x2A;

void AddFile(FS_Tree* tree, const char* title, uint64_t bytes) {
    auto* file = new FS_Node(title, tree->GetRootNode(), false);
    file->SetFolder(false);
    file->SetDataSize(bytes);
}

TreePtr MakeTree(const char* title, const char* file, uint64_t bytes = 100 * 1024) {
    TreePtr tree(initTree(nullptr));
    SetTreetitle(tree.get(), title);
    AddFile(tree.get(), file, bytes);
    return tree;
}

// The WRITE(10) commands a recorder received: first block and count.
std::vector<std::pair<uint32_t, uint32_t>> Writes(const std::vector<LoggedCommand>& log) {
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (const LoggedCommand& c : log) {
        if (c.Opcode() == kWrite10)
            writes.emplace_back(byteorder::LoadBE32(&c.cdb[2]), byteorder::LoadBE16(&c.cdb[7]));
    }
    return writes;
}

bool WritesBelow(const std::vector<LoggedCommand>& log, uint32_t lba) {
    const auto writes = Writes(log);
    return std::any_of(writes.begin(), writes.end(), [&](auto w) { return w.first < lba; });
}

class AppendTest : public burntest::BurnRunFixture {
  protected:
    struct Drive {
        deviceRef ref = kNoDeviceRef;
        std::string id;
    };

    Drive DvdPlusRw() {
        const deviceRef ref = DvdDrive(MakeBlankMedium(BlankKind::DvdPlusRw, true));
        return {ref, id};
    }
    // A burn of `layout` to `drives` from `used`; the drives are released after it, as the
    // windows release them.
    void BurnTo(std::initializer_list<Drive> drives, FS_Tree* layout, DataDiscFormat format,
                uint32_t used, Burn* burn) {
        std::vector<deviceRef> refs;
        for (const Drive& d : drives)
            refs.push_back(d.ref);
        auto* list = static_cast<deviceRef*>(std::malloc(refs.size() * sizeof(deviceRef)));
        std::copy(refs.begin(), refs.end(), list);
        BP_SetDataTree(burn->ref, layout);
        BP_SetDataDiscFormat(burn->ref, format);
        ASSERT_EQ(BP_SetDstDriveList(burn->ref, list, static_cast<uint16_t>(refs.size())), kNone);
        BP_SetDVDPlusRWUsedBlocks(burn->ref, used);
        BurnToEnd(*burn);
        for (deviceRef ref : refs)
            DC_LockDevice(ref, 0);
    }
    // A whole burn that must succeed on every destination.
    void BurnWell(std::initializer_list<Drive> drives, FS_Tree* layout, DataDiscFormat format,
                  uint32_t used) {
        Burn burn(kRouteToRecorders, kLayoutData, static_cast<uint16_t>(drives.size()));
        BurnTo(drives, layout, format, used, &burn);
        for (uint16_t i = 0; i < drives.size(); ++i) {
            EXPECT_EQ(burn.shared->writers[i].errorCode, 0) << format << " writer " << i;
            EXPECT_EQ(burn.shared->writers[i].phase, kPhaseEnded) << format << " writer " << i;
        }
    }
    std::filesystem::path Disc(const Drive& d, const std::string& name) {
        return Export(d.id, name) / "disc.iso";
    }
    std::vector<char> DiscStart(const Drive& d, const std::string& name) {
        auto disc = ReadAll(Disc(d, name));
        disc.resize(kDiscStartBytes);
        return disc;
    }
    std::vector<LoggedCommand> LogOf(const Drive& d) const {
        return registry->Recorder(d.id)->CommandLog();
    }
    void ClearLog(const Drive& d) const { registry->Recorder(d.id)->ClearCommandLog(); }

    // The ISO session on the disc as a layout, with a new file added to it.
    TreePtr ImportedWith(const Drive& d, const char* newFile) {
        TNC_ISO9660Session* sessions = nullptr;
        uint16_t count = 0;
        EXPECT_EQ(TNC_GetValidISOSessionInfo(d.ref, &sessions, &count), kNone);
        TreePtr tree;
        if (count > 0) {
            FS_Tree* imported = nullptr;
            EXPECT_EQ(TNC_ISO9660SessionToFSTree(&sessions[count - 1], &imported), kNone);
            tree.reset(imported);
        }
        std::free(sessions);
        DC_LockDevice(d.ref, 0);
        if (!tree)
            return MakeTree("Second", newFile);
        AddFile(tree.get(), newFile, 200 * 1024);
        return tree;
    }
    std::string Listing(const std::vector<std::string>& argv) {
        const auto r = RunTool(argv);
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        return r.output;
    }
};

TEST_F(AppendTest, JolietSessionOnAnIsoDiscRewritesItsDescriptors) {
    const Drive d = DvdPlusRw();
    TreePtr first = MakeTree("First", "old.txt");
    BurnWell({d}, first.get(), 256, 0);
    const std::vector<char> before = DiscStart(d, "before");
    TreePtr second = ImportedWith(d, "new.txt");
    ClearLog(d);
    BurnWell({d}, second.get(), 512, kAppendAt);

    const auto writes = Writes(LogOf(d));
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), std::make_pair(0u, 32u)) << "the disc start, after the data";
    const std::filesystem::path disc = Disc(d, "after");
    const std::vector<char> image = ReadAll(disc);
    ASSERT_GT(image.size(), size_t{kAppendAt + 19} * kSectorBytes);
    const char* start = image.data();
    EXPECT_TRUE(std::equal(start, start + 16 * kSectorBytes, before.begin()));
    // Primary, Joliet and terminator of the new session replace those of the first.
    const char* appended = start + size_t{kAppendAt + 16} * kSectorBytes;
    EXPECT_EQ(std::memcmp(start + 16 * kSectorBytes, appended, 3 * kSectorBytes), 0);
    EXPECT_NE(
        std::memcmp(start + 16 * kSectorBytes, before.data() + 16 * kSectorBytes, kSectorBytes), 0);
    EXPECT_TRUE(std::equal(start + 19 * kSectorBytes, start + kDiscStartBytes,
                           before.begin() + 19 * kSectorBytes));

    const std::string joliet = Listing({"isoinfo", "-l", "-J", "-i", disc.string()});
    EXPECT_NE(joliet.find("OLD.TXT"), std::string::npos) << joliet;
    EXPECT_NE(joliet.find("new.txt"), std::string::npos) << joliet;
    const std::string found =
        Listing({"xorriso", "-indev", disc.string(), "-find", "/", "-type", "f"});
    EXPECT_NE(found.find("/OLD.TXT"), std::string::npos) << found;
    EXPECT_NE(found.find("/new.txt"), std::string::npos) << found;
}

// A layout whose session in `format` has `blocks` blocks, or as close as the generator's
// allocation steps come; *got the session's blocks.
TreePtr TreeOfBlocks(DataDiscFormat format, uint32_t blocks, deviceRef ref, uint32_t* got) {
    int64_t bytes = int64_t{blocks} * 2048;
    TreePtr closest;
    uint32_t closestBlocks = 0;
    for (int attempt = 0; attempt < 6 && closestBlocks != blocks; ++attempt) {
        TreePtr tree = MakeTree("Second", "new.bin", static_cast<uint64_t>(bytes));
        Burn burn(kRouteToRecorders, kLayoutData);
        BP_SetDataTree(burn.ref, tree.get());
        BP_SetDataDiscFormat(burn.ref, format);
        BP_SetDstDevice(burn.ref, ref);
        BP_SetDVDPlusRWUsedBlocks(burn.ref, kAppendAt);
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
        const uint32_t measured = burn.Session().blocks;
        const auto distance = [&](uint32_t b) { return std::abs(int64_t{b} - blocks); };
        if (!closest || distance(measured) < distance(closestBlocks))
            closest = std::move(tree), closestBlocks = measured;
        bytes += (int64_t{blocks} - measured) * 2048 + (attempt % 2 == 1 ? 1024 : 0);
    }
    *got = closestBlocks;
    return closest;
}

TEST_F(AppendTest, HfsPlusHybridOnAMappedDiscGetsAPartitionOfItsOwn) {
    const Drive d = DvdPlusRw();
    TreePtr first = MakeTree("First", "old.bin");
    BurnWell({d}, first.get(), 2, 0);
    const std::vector<char> before = DiscStart(d, "before");
    ASSERT_EQ(byteorder::LoadBE32(reinterpret_cast<const uint8_t*>(before.data()) + 512 + 4), 2u);
    uint32_t blocks = 0;
    TreePtr second = TreeOfBlocks(258, 20000, d.ref, &blocks);
    DC_LockDevice(d.ref, 0);
    BurnWell({d}, second.get(), 258, kAppendAt);

    const std::vector<char> image = ReadAll(Disc(d, "after"));
    ASSERT_GT(image.size(), size_t{kAppendAt} * kSectorBytes);
    const auto* start = reinterpret_cast<const uint8_t*>(image.data());
    EXPECT_EQ(byteorder::LoadBE32(start + 4), (kAppendAt + blocks) * 4);
    for (int entry = 1; entry <= 3; ++entry)
        EXPECT_EQ(byteorder::LoadBE32(start + 512 * entry + 4), 3u) << entry;
    const uint8_t* third = start + 1536;
    const uint32_t partitionStart = byteorder::LoadBE32(third + 8);
    const uint32_t partitionBlocks = byteorder::LoadBE32(third + 12);
    EXPECT_EQ(partitionStart, kAppendAt * 4 + 36);
    EXPECT_EQ(partitionBlocks, blocks * 4 - 36);
    if (blocks == 20000) {
        EXPECT_EQ(byteorder::LoadBE32(start + 4), 280000u);
        EXPECT_EQ(partitionStart, 200036u);
        EXPECT_EQ(partitionBlocks, 79964u);
    }
    // The new volume as a reader that follows the third entry finds it; this reader looks
    // for the backup volume header at its sector 1.
    std::string volume(image.data() + size_t{partitionStart} * 512, size_t{partitionBlocks} * 512);
    volume.replace(512, 512, volume.substr(1024, 512));
    const auto cut = dir.WriteFile("partition.hfsp", volume);
    std::filesystem::create_directories(dir.Path() / "home");
    const std::vector<std::string> env = {"HOME=" + (dir.Path() / "home").string()};
    ASSERT_EQ(RunTool({"hpmount", "-r", cut.string()}, env).exitCode, 0);
    const auto listing = RunTool({"hpls"}, env);
    RunTool({"hpumount"}, env);
    EXPECT_NE(listing.output.find("new.bin"), std::string::npos) << listing.output;
}

TEST_F(AppendTest, UdfSessionOnAUdfDiscWritesOnlyTheAnchor) {
    const Drive d = DvdPlusRw();
    TreePtr first = MakeTree("First", "old.bin");
    BurnWell({d}, first.get(), 16, 0);
    const std::vector<char> before = ReadAll(Disc(d, "before"));
    TreePtr second = MakeTree("Second", "new.bin", 300 * 1024);
    AddFile(second.get(), "other.bin", 5000);
    ClearLog(d);
    BurnWell({d}, second.get(), 16, kAppendAt);

    EXPECT_FALSE(WritesBelow(LogOf(d), engine::rewritable::kUdfAnchorSector));
    const auto writes = Writes(LogOf(d));
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), std::make_pair(256u, 1u));
    EXPECT_EQ(
        std::count_if(writes.begin(), writes.end(), [](auto w) { return w.first < kAppendAt; }), 1);
    const std::filesystem::path disc = Disc(d, "after");
    const std::vector<char> image = ReadAll(disc);
    ASSERT_GT(image.size(), size_t{kAppendAt} * kSectorBytes);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 256 * kSectorBytes, before.begin()));
    const auto* anchor = reinterpret_cast<const uint8_t*>(image.data()) + 256 * kSectorBytes;
    EXPECT_EQ(byteorder::LoadLE16(anchor), 2u);
    EXPECT_EQ(byteorder::LoadLE32(anchor + 12), 256u);
    uint8_t sum = 0;
    for (int i = 0; i < 16; ++i)
        sum = static_cast<uint8_t>(sum + (i == 4 ? 0 : anchor[i]));
    EXPECT_EQ(anchor[4], sum);
    EXPECT_GE(byteorder::LoadLE32(anchor + 20), kAppendAt) << "the new session's sequence";

    const auto info = RunTool({"udfinfo", disc.string()});
    ASSERT_EQ(info.exitCode, 0) << info.errors;
    for (const char* line : {"\nvid=Second\n", "\nlvid=Second\n"})
        EXPECT_NE(info.output.find(line), std::string::npos) << line << info.output;
}

TEST_F(AppendTest, IsoSessionOnAnHfsOnlyDiscLeavesTheMapAlone) {
    const Drive d = DvdPlusRw();
    TreePtr first = MakeTree("First", "old.bin");
    BurnWell({d}, first.get(), 2, 0);
    const std::vector<char> before = DiscStart(d, "before");
    TreePtr second = MakeTree("Second", "new.bin");
    BurnWell({d}, second.get(), 512, kAppendAt);
    EXPECT_EQ(DiscStart(d, "after"), before);
}

TEST_F(AppendTest, CancelledAppendLeavesTheFirstSessionReadable) {
    const Drive d = DvdPlusRw();
    TreePtr first = MakeTree("First", "old.txt");
    BurnWell({d}, first.get(), 512, 0);
    const std::vector<char> before = DiscStart(d, "before");
    TreePtr second = MakeTree("Second", "new.txt", 2 << 20);
    ClearLog(d);
    Recorder()->PauseWritesAt(kAppendAt + 64);
    Burn burn(kRouteToRecorders, kLayoutData);
    SetRecorders(burn, second.get(), {d.ref});
    BP_SetDVDPlusRWUsedBlocks(burn.ref, kAppendAt);
    CancelAtPausedWrite(burn);
    DC_LockDevice(d.ref, 0);
    EXPECT_EQ(burn.shared->writers[0].errorCode, 0);
    EXPECT_FALSE(WritesBelow(LogOf(d), kAppendAt));
    EXPECT_EQ(DiscStart(d, "after"), before);
    const std::string listing =
        Listing({"isoinfo", "-l", "-J", "-i", (dir.Path() / "after" / "disc.iso").string()});
    EXPECT_NE(listing.find("old.txt"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("new.txt"), std::string::npos) << listing;
}

TEST_F(AppendTest, EveryDestinationGetsItsOwnDiscStart) {
    const Drive a = DvdPlusRw();
    const Drive b = DvdPlusRw();
    TreePtr first = MakeTree("First", "old.txt");
    BurnWell({a, b}, first.get(), 256, 0);
    ClearLog(a);
    ClearLog(b);
    TreePtr second = MakeTree("Second", "new.txt");
    BurnWell({a, b}, second.get(), 512, kAppendAt);
    for (const Drive& d : {a, b}) {
        const auto writes = Writes(LogOf(d));
        EXPECT_EQ(std::count(writes.begin(), writes.end(), std::make_pair(0u, 32u)), 1) << d.id;
        const std::vector<char> image = ReadAll(Disc(d, "after-" + d.id));
        ASSERT_GT(image.size(), size_t{kAppendAt + 17} * kSectorBytes) << d.id;
        EXPECT_EQ(std::memcmp(image.data() + 16 * kSectorBytes,
                              image.data() + size_t{kAppendAt + 16} * kSectorBytes, kSectorBytes),
                  0)
            << d.id;
    }
}

TEST_F(AppendTest, FailedRewriteIsTheDestinationsWriteError) {
    const Drive d = DvdPlusRw();
    TreePtr first = MakeTree("First", "old.txt");
    BurnWell({d}, first.get(), 256, 0);
    TreePtr second = MakeTree("Second", "new.txt");
    Recorder()->InjectWriteError(0, sense::kWriteError);
    Burn burn(kRouteToRecorders, kLayoutData);
    BurnTo({d}, second.get(), 512, kAppendAt, &burn);
    const BP_WriterRTInfo& w = burn.shared->writers[0];
    EXPECT_EQ(w.phase, kPhaseEndedWithError);
    EXPECT_EQ(w.errorCode, kRecorderWriteFailed);
    EXPECT_EQ(w.curSense.key, 0x03);
    EXPECT_EQ(w.curSense.code, 0x0C);
    EXPECT_EQ(w.curSense.qualifier, 0x00);
}

TEST_F(AppendTest, RestrictedOverwriteDvdRwIsQuickGrownAndAppendedTo) {
    auto medium = MakeBlankMedium(BlankKind::DvdMinusRw);
    ASSERT_FALSE(FormatMedium(*medium, 0x15, 0).has_value());
    const deviceRef ref = DvdDrive(medium);
    const Drive d{ref, id};
    TreePtr first = MakeTree("First", "old.txt");
    BurnWell({d}, first.get(), 512, 0);
    const std::vector<uint8_t> quickGrow = {0x00, 0x80, 0x00, 0x08, 0x00, 0x00,
                                            0x00, 0x00, 0x4C, 0x00, 0x00, 0x10};
    const auto log = LogOf(d);
    const auto format = std::find_if(log.begin(), log.end(),
                                     [](const LoggedCommand& c) { return c.Opcode() == 0x04; });
    ASSERT_NE(format, log.end());
    EXPECT_EQ(format->parameters, quickGrow);
    const auto firstWrite = std::find_if(
        log.begin(), log.end(), [](const LoggedCommand& c) { return c.Opcode() == kWrite10; });
    EXPECT_LT(format - log.begin(), firstWrite - log.begin());

    TreePtr second = ImportedWith(d, "new.txt");
    ClearLog(d);
    BurnWell({d}, second.get(), 512, 0);
    const auto writes = Writes(LogOf(d));
    ASSERT_FALSE(writes.empty());
    EXPECT_GT(writes.front().first, 0u) << "behind the first session";
    EXPECT_EQ(writes.back(), std::make_pair(0u, 32u));
    const std::string listing = Listing({"isoinfo", "-l", "-J", "-i", Disc(d, "rw").string()});
    EXPECT_NE(listing.find("old.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("new.txt"), std::string::npos) << listing;
}

}  // namespace
