#include "GUI/ProjectWindow/Editing/VideoScans.h"

#include <map>
#include <memory>

#include "GUI/LeftOut/LeftOutFiles.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

namespace gui {

VideoScan scanVideoFile(const QString& path) {
    VideoScanOffer::noteRead(path);
    VideoScan scanned;
    MURef scan = MU_Init(platform::kit::nativePath(path).constData());
    if (scan == nullptr)
        return scanned;
    scanned.opened = true;
    scanned.usable = MU_QuickParse(scan, &scanned.info) == 1;
    MU_Term(scan);
    return scanned;
}

VideoScan offeredOrScannedVideo(const QString& path) {
    const VideoScan* offered = VideoScanOffer::Find(path);
    return offered != nullptr ? *offered : scanVideoFile(path);
}

layoutfill::LayoutFiller::ReadAhead videoScansOf(const QStringList& paths) {
    auto scans = std::make_shared<VideoScanOffer::Readings>();
    return {[paths, scans](const std::atomic<bool>& stop, std::atomic<uint64_t>& items) {
                for (const QString& path : paths) {
                    if (stop)
                        return;
                    if (!platform::kit::isFolderAtPath(path) && !fileKindProblem(path))
                        (*scans)[path] = scanVideoFile(path);
                    ++items;
                }
            },
            [scans]() -> std::shared_ptr<void> { return std::make_shared<VideoScanOffer>(scans); }};
}

int mpegVersionOfFile(const QString& path) {
    const VideoScan scan = offeredOrScannedVideo(path);
    if (!scan.opened)
        return -1;
    return scan.usable ? scan.info.mpegVersion : 0;
}

}  // namespace gui
