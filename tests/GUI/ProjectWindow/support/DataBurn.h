#pragma once
// A data disc burnt in process through the engine to an emulated recorder, as a project
// window's burn run leaves it: the handle and its run-time record alive, the per-burn log open.

#include <cstdio>
#include <filesystem>

#include "Engine/Burn/BurnTypes.h"
#include "Engine/Burn/RuntimeSharedData.h"
#include "Engine/FileTree/FileTreeHandles.h"

namespace projectwindowtest {

// A tree titled `volume` holding the files and folders below `folder` (the tree's nodes point
// at them). The caller owns it.
FS_Tree* TreeOfFolder(const std::filesystem::path& folder, const char* volume);
// Adds the items below `folder` under `parent` of `tree`.
void AddFolderItems(FS_Tree* tree, FS_Node* parent, const std::filesystem::path& folder);

struct DataBurn {
    BPRef ref = 0;
    BP_RuntimeSharedData* shared = nullptr;
    int16_t error = 0;  // the destination's engine error, 0 for none
};

struct DataBurnSettings {
    uint32_t verifyKind = 0;  // 0 none, 1 quick, 2 detailed
    bool closeDisc = false;
    DataDiscFormat format = 512;  // ISO 9660 with Joliet
    std::FILE* log = nullptr;     // handed to the engine
};

// Starts the burn of `tree` to `drive` and serves the event loop until the engine's threads
// have ended. The handle lives on: the caller deletes it (BP_Delete).
DataBurn BurnTree(FS_Tree* tree, deviceRef drive, const DataBurnSettings& settings);
// The blocks of the data track BurnTree would write, as the planning sees them.
uint32_t PlannedTrackBlocks(FS_Tree* tree, deviceRef drive);

}  // namespace projectwindowtest
