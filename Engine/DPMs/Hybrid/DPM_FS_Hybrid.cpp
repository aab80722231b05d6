/*
 * Drives two file system generators over one tree so that they form a single image.
 * GenerateStuffsForHeaders makes a new pair from the format code and checks the file sizes;
 * PrepareAll then lays both out in a fixed order and takes the image length from the HFS part.
 * Streaming, file locations and read problems are answered by that part, while the ISO 9660 part
 * keeps its header for callers that ask for it. headerResult carries a refused file size from the
 * first step to the second.
 */
#include "Engine/DPMs/Hybrid/DPM_FS_Hybrid.h"

#include <new>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/FileSystem/OversizedFiles.h"
#include "Engine/DPMs/HFS/DPM_FS_HFS.h"
#include "Engine/DPMs/HFSPlus/DPM_FS_HFSPlus.h"
#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"
#include "Engine/FileTree/FS_Tree.h"

namespace {

using ISOFormat = DPM_FS_ISO9660::ISOFormat;

uint8_t MacByte(uint16_t format) {
    return uint8_t(format & 0xFF);
}

uint8_t IsoByte(uint16_t format) {
    return uint8_t(format >> 8);
}

// Six codes pass. For example, 513 is 0x0201, low byte 1 for HFS and high byte 2 for Joliet; 1025
// (0x0401) fails on its high byte.
bool ValidFormat(uint16_t format) {
    const uint8_t mac = MacByte(format), iso = IsoByte(format);
    return (mac == 1 || mac == 2) && iso >= 1 && iso <= 3;
}

// High byte 1, 2, 3 of the code: ISO 9660, Joliet, ISO 9660 with sector 17 left empty.
ISOFormat IsoFormatOf(uint16_t format) {
    switch (IsoByte(format)) {
        case 2:
            return ISOFormat::kJoliet;
        case 3:
            return ISOFormat::kIsoSector17Zero;
        // High byte 1 arrives here; GenerateStuffsForHeaders has turned other values away with
        // ValidFormat.
        default:
            return ISOFormat::kIsoOnly;
    }
}

// A failing part makes no image: an ISO volume over zeros at 0x8000 would burn unreadable.
int PartFailed(const char* part, const char* what, int code) {
    engine::DiagLine("hybrid: the %s part %s (engine code %d)", part, what, code);
    return code;
}

}  // namespace

DPM_FS_Hybrid::DPM_FS_Hybrid(FS_Tree* tree_, uint16_t format_, uint32_t sessionStart_,
                             bool appleExt, bool versionSuffix, bool xa)
    : DPM_FileSystem_Base(tree_),
      format(format_),
      bAppleExt(appleExt),
      bVersionSuffix(versionSuffix),
      bXA(xa),
      sessionStart(sessionStart_) {
    // The result is dropped here; GenerateStuffsForHeaders tests the format again before it makes
    // a part.
    Init();
}

DPM_FS_Hybrid::~DPM_FS_Hybrid() {
    Term();
}

int DPM_FS_Hybrid::Init() {
    return ValidFormat(format) ? 0 : engine_error::kHybridFormatInvalid;
}

void DPM_FS_Hybrid::Term() {
    hfsPart.reset();
    isoPart.reset();
}

int DPM_FS_Hybrid::GenerateStuffsForHeaders() {
    // Parts of an earlier call go first, so an invalid format leaves both null. PrepareAll
    // recognises that case by the missing parts, since headerResult stays 0.
    Term();
    bHeadersGenerated = true;
    headerResult = 0;
    if (!ValidFormat(format))
        return engine_error::kHybridFormatInvalid;
    if (MacByte(format) == 1)
        hfsPart = std::make_unique<DPM_FS_HFS>(tree, sessionStart);
    else
        hfsPart = std::make_unique<DPM_FS_HFSPlus>(tree, sessionStart);
    isoPart = std::make_unique<DPM_FS_ISO9660>(tree, IsoFormatOf(format), sessionStart, bAppleExt,
                                               bVersionSuffix, bXA);
    hfsPart->Hybrid(true);
    isoPart->Hybrid(true);
    hfsPart->StopWhen(stop_);
    isoPart->StopWhen(stop_);
    isoPart->SetVolumeNames(volumeNames);
    headerResult = CheckForkSizes();
    return headerResult;
}

// Both parts record every file: the smaller limit of the two is the hybrid's.
int DPM_FS_Hybrid::CheckForkSizes() const {
    const bool resourceForks = tree != nullptr && tree->MAC_UseResourceFork();
    const ForkLimit limits[] = {{"ISO 9660", kIso9660LargestFork, true},
                                {"HFS", kHfsLargestFork, resourceForks}};
    // The HFS limit stands last so that a span of one entry drops it.
    const size_t parts = MacByte(format) == 1 ? 2 : 1;  // HFS+ records 64-bit lengths
    if (auto file = FindOversizedFile(tree, std::span(limits, parts), stop_))
        return RefuseOversizedFile(*file);
    return 0;
}

void DPM_FS_Hybrid::SetVolumeNames(const iso9660::VolumeNames& names) {
    volumeNames = names;
}

uint32_t DPM_FS_Hybrid::PrepareAll(uint16_t* blockSize, DPM_ProgressProc progress, void* context) {
    if (!bHeadersGenerated) {
        try {
            GenerateStuffsForHeaders();
        } catch (const std::bad_alloc&) {
            // The exception may come from the size check, with both parts made and headerResult
            // still 0. Without this the unchecked pair would pass the tests below.
            Term();
        }
    }
    if (!hfsPart || !isoPart) {
        engine::DiagLine("hybrid: format %u makes no HFS and ISO 9660 pair (engine code %d)",
                         format, engine_error::kHybridFormatInvalid);
        return 0;
    }
    if (headerResult != 0) {
        layoutError_ = headerResult;
        return 0;  // its reason is logged
    }
    uint32_t total = 0;
    try {
        if (const int rc = PrepareParts(blockSize, progress, context, &total); rc != 0) {
            layoutError_ = rc;
            return 0;
        }
    } catch (const std::bad_alloc&) {
        engine::DiagLine("hybrid: out of memory while preparing the parts (engine code %d)",
                         engine_error::kNoMemory);
        return 0;
    }
    blockSize_ = *blockSize;
    SetTotalBlocks(total);
    return total;
}

// The order carries the dependencies: the ISO names fix the ISO header's size, the HFS
// layout reserves room for it, and the ISO records are then laid over the HFS data area.
int DPM_FS_Hybrid::PrepareParts(uint16_t* blockSize, DPM_ProgressProc progress, void* context,
                                uint32_t* total) {
    const char* hfsName = MacByte(format) == 1 ? "HFS" : "HFS+";
    if (int rc = isoPart->GenerateStuffsForHeaders(); rc != 0)
        return PartFailed("ISO 9660", "cannot name the tree", rc);
    // Known from the sector plan before the header itself exists. The header built further down
    // has this same length, so the room reserved now fits it.
    const uint32_t isoBytes = isoPart->GetISO9660HeaderSize();
    hfsPart->SetISO9660HeaderSize(isoBytes);
    if (int rc = hfsPart->GenerateStuffsForHeaders(); rc != 0)
        return PartFailed(hfsName, "cannot be laid out", rc);
    *total = hfsPart->PrepareAll(blockSize, progress, context);
    if (*total == 0)
        return PartFailed(hfsName, "cannot be prepared", engine_error::kHfsLayoutFailed);
    isoPart->SetFileLocTable(hfsPart->GetFileLocTable());
    // Must come after the ISO part's GenerateStuffsForHeaders, which sets the data start for a
    // stand-alone image and would overwrite this one.
    isoPart->SetDataAreaOffset(hfsPart->GetDataAreaOffset());
    // A copy, so that a value stored by the ISO part cannot replace the HFS part's block size,
    // which PrepareAll reads afterwards.
    uint16_t isoBlock = *blockSize;
    if (isoPart->PrepareAll(&isoBlock, progress, context) == 0 ||
        isoPart->GetISO9660AllHeaders() == nullptr)
        return PartFailed("ISO 9660", "cannot build its header", engine_error::kNoMemory);
    if (int rc = hfsPart->CombineISO9660Header(isoPart->GetISO9660AllHeaders(), isoBytes); rc != 0)
        return PartFailed(hfsName, "cannot take the ISO 9660 header", rc);
    // Reached only when both parts are complete, so a failed image takes over no name changes.
    TakeNameChanges(*isoPart);
    TakeNameChanges(*hfsPart);
    return 0;
}

int DPM_FS_Hybrid::NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                              uint32_t* blocksDelivered) {
    if (!hfsPart) {
        // The count is cleared even on failure, so a caller that adds it up does not use an old
        // value.
        if (blocksDelivered != nullptr)
            *blocksDelivered = 0;
        return engine_error::kGeneratorNoSource;
    }
    return hfsPart->NextBlocks(buffer, bufferBytes, blockCount, blocksDelivered);
}

int DPM_FS_Hybrid::GetFileLocList(FS_FileLocList** list) {
    if (!hfsPart)
        return engine_error::kGeneratorNoSource;
    return hfsPart->GetFileLocList(list);
}

const std::vector<FS_SourceProblem>& DPM_FS_Hybrid::SourceProblems() const {
    return hfsPart ? hfsPart->SourceProblems() : DPM_FileSystem_Base::SourceProblems();
}

int DPM_FS_Hybrid::SourceResult() const {
    return hfsPart ? hfsPart->SourceResult() : DPM_FileSystem_Base::SourceResult();
}

const uint8_t* DPM_FS_Hybrid::GetISO9660AllHeaders() const {
    return isoPart ? isoPart->GetISO9660AllHeaders() : nullptr;
}

// The part knows its size as soon as it is planned; asking for the header first holds the answer
// at 0 until there are bytes to go with it.
uint32_t DPM_FS_Hybrid::GetISO9660HeaderSize() const {
    return GetISO9660AllHeaders() != nullptr ? isoPart->GetISO9660HeaderSize() : 0;
}

// A code is 256 * high byte + low byte, so 513 = 2 * 256 + 1. The sector 17 forms, 769 and 770,
// pass ValidFormat but are left out here.
bool IsDataDiscHybridFormat(uint16_t format) {
    return format == 257 || format == 258 || format == 513 || format == 514;
}

std::unique_ptr<DPM_FS_Hybrid> MakeDataDiscHybrid(FS_Tree* tree, uint16_t format,
                                                  uint32_t sessionStart) {
    if (!IsDataDiscHybridFormat(format))
        return nullptr;
    return std::make_unique<DPM_FS_Hybrid>(tree, format, sessionStart, true, true, false);
}
