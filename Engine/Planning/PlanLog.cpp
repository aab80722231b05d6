/*
 * Turns planning events into text for the burn log named by the handle's shared.logFile; without a
 * log, nothing is written. Formatted messages pass through a fixed buffer, while name changes are
 * built as strings and written directly, so long paths stay whole. Name changes are also gathered
 * in shared.nameChanges, which keeps growing across calls until generateDPMLists resets it.
 */
#include "Engine/Planning/PlanLog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "Engine/FileTree/FS_Node.h"
#include "Engine/Utilities/GeneralUtilities.h"

namespace {

const char* LayoutLabel(uint32_t layout) {
    switch (layout) {
        case kLayoutData:
            return "\n < Layout > : Data ";
        case kLayoutAudio:
            return "\n < Layout > : Audio ";
        case kLayoutMixedMode:
            return "\n < Layout > : Mixed Mode ";
        case kLayoutCDExtra:
            return "\n < Layout > : CD Extra ";
        case kLayoutMP3:
            return "\n < Layout > : MP3 CD ";
        case kLayoutVCD:
            return "\n < Layout > : VCD Movie ";
        case kLayoutVCDSlideShow:
            return "\n < Layout > : VCD Slide ";
        case kLayoutSVCD:
            return "\n < Layout > : SVCD Movie ";
        case kLayoutSVCDSlideShow:
            return "\n < Layout > : SVCD Slide ";
        case kLayoutDeviceCopy:
            return "\n < Layout > : Device Copy ";
        case kLayoutQuickErase:
            return "\n < Layout > : DVD+RW/DVD-RAM Quick Erase";
        default:
            // A layout without a label, such as kLayoutLiveAudio, adds no line break either, so
            // its "(1->1)" continues the log's current line.
            return "";
    }
}

// The user's file an item stands for; an item made in the layout by its place there.
std::string ItemPath(FS_Node* node) {
    const char* saved = node->SavedPath();
    if (saved != nullptr && saved[0] == '/')
        return saved;
    std::string path;
    // Climbs to the root, putting each title in front; the root's own title is left out. A file b
    // in folder a gives "/a/b".
    for (const FS_Node* at = node; at != nullptr && at->GetParent() != nullptr;
         at = at->GetParent())
        path.insert(0, "/" + std::string(at->GetTitle()));
    return path;
}

}  // namespace

void PlanLog(const myBP_Pack& pack, const char* format, ...) {
    if (pack.shared.logFile == nullptr)
        return;
    char line[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the untruncated length, or a negative value on failure. A 300-character
    // message is therefore cut to the 255 bytes the buffer holds.
    if (length > 0)
        GU_Log_Write(pack.shared.logFile, line, std::min<size_t>(length, sizeof line - 1));
}

void writeLayoutInfoToLogFile(const myBP_Pack& pack) {
    PlanLog(pack, "%s%s", LayoutLabel(LayoutTypeOf(pack.burnType)),
            pack.dstCount > 1 ? "(1->N)" : "(1->1)");
}

void tellNameChanges(myBP_Pack& pack, const std::vector<FS_NameChange>& changes) {
    BP_NameChanges& told = pack.shared.nameChanges;
    for (const FS_NameChange& change : changes) {
        ++told.total;
        // Decided before the push below, so the record stops at kNamed entries while the total and
        // the log go on.
        const bool named = told.named.size() < BP_NameChanges::kNamed;
        if (!named && pack.shared.logFile == nullptr)
            continue;  // only counted
        BP_NameChange line{ItemPath(change.node), change.fileSystem, change.onDisc};
        if (pack.shared.logFile != nullptr) {
            const std::string text = "\n " + line.fileSystem + " name \"" + line.onDisc +
                                     "\" on the disc for " + line.path;
            GU_Log_Write(pack.shared.logFile, text.data(), text.size());
        }
        // The move empties the entry, so it has to follow the log text built from it.
        if (named)
            told.named.push_back(std::move(line));
    }
}
