#pragma once
// Sessions appended to overwritable DVDs by whole burns on emulated recorders.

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
#include "Engine/Rewritable/DVDRewritable.h"
#include "Engine/Rewritable/DiscStart.h"
#include "Engine/Sessions/TNC_Sessions.h"
#include "Platform/Emulator/Writing/RandomWriter.h"
#include "Platform/Emulator/Writing/SequentialWriter.h"
#include "tests/Engine/BurnThreads/BurnRunFixture.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"

namespace appendtest {

using namespace engine_error;
using namespace platform::emulator;
using plantest::ReadAll;
using engine::rewritable::kDiscStartBytes;
using engine::rewritable::kSectorBytes;
using isotest::RunTool;
using plantest::Burn;
using plantest::TreePtr;

constexpr uint32_t kAppendAt = 50000;
constexpr uint8_t kWrite10 = 0x2A;

inline void AddFile(FS_Tree* tree, const char* title, uint64_t bytes) {
    auto* file = new FS_Node(title, tree->GetRootNode(), false);
    file->SetFolder(false);
    file->SetDataSize(bytes);
}

inline TreePtr MakeTree(const char* title, const char* file, uint64_t bytes = 100 * 1024) {
    TreePtr tree(initTree(nullptr));
    SetTreetitle(tree.get(), title);
    AddFile(tree.get(), file, bytes);
    return tree;
}

// The WRITE(10) commands a recorder received: first block and count.
inline std::vector<std::pair<uint32_t, uint32_t>> Writes(const std::vector<LoggedCommand>& log) {
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (const LoggedCommand& c : log) {
        if (c.Opcode() == kWrite10)
            writes.emplace_back(byteorder::LoadBE32(&c.cdb[2]), byteorder::LoadBE16(&c.cdb[7]));
    }
    return writes;
}

inline bool WritesBelow(const std::vector<LoggedCommand>& log, uint32_t lba) {
    const auto writes = Writes(log);
    return std::any_of(writes.begin(), writes.end(), [&](auto w) { return w.first < lba; });
}

class AppendTest : public plantest::BurnRunFixture {
  protected:
    struct Drive {
        deviceRef ref = kNoDeviceRef;
        std::string id;
    };

    // A formatted DVD+RW in a recorder taking at most `largestTransfer` bytes a command (0: the
    // model's own).
    Drive DvdPlusRw(uint32_t largestTransfer = 0) {
        platform::emulator::RecorderModel model = platform::emulator::DvdRecorderModel();
        if (largestTransfer != 0)
            model.maxTransferBytes = largestTransfer;
        const deviceRef ref =
            ModelDrive(std::move(model), MakeBlankMedium(BlankKind::DvdPlusRw, true));
        return {ref, id};
    }
    Drive DvdRam() { return {DvdDrive(MakeBlankMedium(BlankKind::DvdRam)), id}; }
    // A DVD-RW formatted whole for restricted overwrite: its one track spans the disc.
    Drive FormattedDvdRw() { return {DvdDrive(MakeBlankMedium(BlankKind::DvdMinusRw, true)), id}; }
    // A DVD-RW just quick-formatted for restricted overwrite: its one track still empty.
    Drive QuickFormattedDvdRw() {
        auto medium = MakeBlankMedium(BlankKind::DvdMinusRw);
        EXPECT_FALSE(FormatMedium(*medium, 0x15, 0).has_value());
        const deviceRef ref = DvdDrive(medium);
        return {ref, id};
    }
    // A DVD+RW holding a first session in `format` with the one file `file`.
    Drive DvdPlusRwWith(DataDiscFormat format, const char* file, uint32_t largestTransfer = 0) {
        const Drive d = DvdPlusRw(largestTransfer);
        TreePtr first = MakeTree("First", file);
        BurnWell({d}, first.get(), format, 0);
        return d;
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
    // Sectors read back through the drive: cheaper than exporting a whole disc.
    std::vector<char> Sectors(const Drive& d, uint32_t lba, uint32_t count) {
        std::vector<char> bytes(size_t{count} * kSectorBytes);
        for (uint32_t done = 0; done < count; done += 32) {
            const uint32_t n = std::min(count - done, 32u);
            EXPECT_EQ(readDVDData(d.ref, lba + done, bytes.data() + size_t{done} * kSectorBytes, n),
                      kNone)
                << lba + done;
        }
        return bytes;
    }
    std::vector<char> DiscStart(const Drive& d) { return Sectors(d, 0, 32); }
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

}  // namespace appendtest
