#include "Engine/Planning/PlanLog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "Engine/Utilities/GeneralUtilities.h"

namespace {

const char* LayoutLabel(uint32_t layout) {
    switch (layout) {
        case kLayoutData:
            return "\r < Layout > : Data ";
        case kLayoutAudio:
            return "\r < Layout > : Audio ";
        case kLayoutMixedMode:
            return "\r < Layout > : Mixed Mode ";
        case kLayoutCDExtra:
            return "\r < Layout > : CD Extra ";
        case kLayoutMP3:
            return "\r < Layout > : MP3 CD ";
        case kLayoutVCD:
            return "\r < Layout > : VCD Movie ";
        case kLayoutVCDSlideShow:
            return "\r < Layout > : VCD Slide ";
        case kLayoutSVCD:
            return "\r < Layout > : SVCD Movie ";
        case kLayoutSVCDSlideShow:
            return "\r < Layout > : SVCD Slide ";
        case kLayoutDeviceCopy:
            return "\r < Layout > : Device Copy ";
        case kLayoutQuickErase:
            return "\r < Layout > : DVD+RW/DVD-RAM Quick Erase";
        default:
            return "";
    }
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
    if (length > 0)
        GU_Log_Write(pack.shared.logFile, line, std::min<size_t>(length, sizeof line - 1));
}

void writeLayoutInfoToLogFile(const myBP_Pack& pack) {
    PlanLog(pack, "%s%s", LayoutLabel(LayoutTypeOf(pack.burnType)),
            pack.dstCount > 1 ? "(1->N)" : "(1->1)");
}
