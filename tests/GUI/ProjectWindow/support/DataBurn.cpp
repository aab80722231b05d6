/*
 * Builds a file tree from a disk folder and runs it through the engine as a data job for one
 * recorder. Burning and planning share the same job setup, so both see the same layout and differ
 * only in settings. The burn waits for the engine and hands its handle to the caller, while the
 * planning call deletes its own handle.
 */
#include "tests/GUI/ProjectWindow/support/DataBurn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Burn/ThreadCreation.h"
#include "Engine/BurnThreads/BurnStart.h"
#include "Engine/Planning/PrepareBurn.h"
#include "Engine/Device/DeviceCommands.h"
#include "tests/support/Kit/KitTesting.h"

namespace projectwindowtest {

void AddFolderItems(FS_Tree* tree, FS_Node* parent, const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> items;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (!entry.path().filename().string().starts_with("._"))
            items.push_back(entry.path());
    // Directory iteration has no defined order, so sorting adds the nodes in the same order on
    // each run.
    std::sort(items.begin(), items.end());
    for (const auto& item : items) {
        FS_Node* node =
            initNode(item.string().c_str(), item.filename().string().c_str(), nullptr, false);
        // The node joins the tree before the recursion, which hangs the folder's items under it. A
        // null parent, as TreeOfFolder passes, marks the top level.
        AddTreeNode(tree, node, parent);
        if (std::filesystem::is_directory(item))
            AddFolderItems(tree, node, item);
    }
}

FS_Tree* TreeOfFolder(const std::filesystem::path& folder, const char* volume) {
    FS_Tree* tree = initTree(initNode(nullptr, volume, nullptr, false));
    AddFolderItems(tree, nullptr, folder);
    return tree;
}

namespace {

BPRef NewDataJob(FS_Tree* tree, deviceRef drive, const DataBurnSettings& settings,
                 BP_RuntimeSharedData** shared) {
    // The shift binds tighter than the OR: the route sits above the low eight bits, the layout
    // within them.
    const BPRef ref = BP_Create(kRouteToRecorders << 8 | kLayoutData, shared, 1);
    EXPECT_NE(ref, 0u);
    EXPECT_EQ(BP_SetDstDevice(ref, drive), 0);
    EXPECT_EQ(BP_SetDataTree(ref, tree), 0);
    EXPECT_EQ(BP_SetDataDiscFormat(ref, settings.format), 0);
    BP_SetVerifyType(ref, settings.verifyKind);
    BP_SetCloseDisc(ref, settings.closeDisc);
    BP_SetISO9660_XA(ref, false);
    BP_SetThreadCreatorCallback(ref, TC_ThreadCreateCB);
    return ref;
}

}  // namespace

DataBurn BurnTree(FS_Tree* tree, deviceRef drive, const DataBurnSettings& settings) {
    DataBurn burn;
    burn.ref = NewDataJob(tree, drive, settings, &burn.shared);
    burn.shared->logFile = settings.log;
    const int16_t started = BP_Burn(burn.ref);
    EXPECT_EQ(started, 0);
    // A failed start returns at once with its code, skipping both waits; the handle still needs
    // deleting.
    if (started != 0) {
        burn.error = started;
        return burn;
    }
    EXPECT_TRUE(testsupport::pumpUntil([&] { return BP_HasBurnEnded(burn.shared); }, 60000))
        << "the burn did not end";
    // The burn's end and the exit of its threads are separate conditions, so both are awaited
    // before the result is read.
    EXPECT_TRUE(testsupport::pumpUntil([] { return TC_RunningThreadCount() == 0; }, 30000));
    burn.error = static_cast<int16_t>(burn.shared->writers[0].errorCode.load());
    // The drive is let go as the window lets it go after a burn.
    DC_LockDevice(drive, 0);
    return burn;
}

uint32_t PlannedTrackBlocks(FS_Tree* tree, deviceRef drive) {
    BP_RuntimeSharedData* shared = nullptr;
    DataBurnSettings settings;
    settings.verifyKind = 1;
    const BPRef ref = NewDataJob(tree, drive, settings, &shared);
    uint32_t blocks = 0;
    EXPECT_EQ(BP_PrepareBurn(ref, &blocks, nullptr), 0);
    // Copied before BP_Delete, since the record came with the handle. The count is the verify
    // total, hence the verify kind set above.
    const uint32_t track = shared->writers[0].totalVerifyBlks;
    BP_Delete(ref);
    return track;
}

}  // namespace projectwindowtest
