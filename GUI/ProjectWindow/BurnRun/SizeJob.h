#pragma once
// What the size pass and the burn read of a project window, taken on the main thread so that
// the workers never touch the window's widgets or models.

#include <string>

#include "Engine/DPMs/ISO9660/VolumeNames.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/BurnRun/SpaceCheck.h"

namespace gui {

struct BaseLayoutWinCtlr::SizeJob {
    int32_t layoutType = 0;
    uint32_t formatType = 0;
    deviceRef destination = 0;
    std::string imagePath;  // UTF-8; an image destination only
    FS_Tree* tree = nullptr;
    FS_List* audio = nullptr;
    FS_List* video = nullptr;
    bool useCDXA = false;
    bool useAppleExt = true;
    iso9660::VolumeNames isoNames;  // UTF-8; empty names keep the descriptors' defaults
    bool useSAO = false;
    bool simulate = false;
    bool volumeBalance = false;
    bool showProgress = false;
    uint32_t verifyType = 1;
    uint32_t speed = 1;
    bool closeDisc = true;
    uint32_t cacheKB = 0;
    SpaceFigures figures;  // the disc and the overburn settings
    bool keepHandle = false;
    bool setsUsedBlocks = false;  // a disc overwritten in place
    uint32_t usedBlocks = 0;

    bool imageDestination() const {
        return destination == kImageFileDeviceRef || destination == kIsoWriterDeviceRef;
    }
    // The image kind of BP_SetDstImageFilePath: 1 our own image, 2 a plain ISO image.
    uint32_t imageKind() const { return destination == kIsoWriterDeviceRef ? 2 : 1; }
};

}  // namespace gui
