#include "Engine/Planning/PlanLog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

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
