/*
 * Reads movie files and folders, either on the spot or ahead of time on a worker. videoScansOf
 * returns two callables that share one Readings: the first fills its maps with folder walks and
 * file scans, the second wraps those maps as offers. offeredOrScannedVideo looks a path up among
 * the offers before it opens the file itself, and mpegVersionOfFile takes its answer from there.
 */
#include "GUI/ProjectWindow/Editing/VideoScans.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

namespace gui {

VideoScan scanVideoFile(const QString& path) {
    VideoScanOffer::noteRead(path);
    VideoScan scanned;
    MURef scan = MU_Init(platform::kit::nativePath(path).constData());
    // With no handle there is nothing to terminate; `opened` stays false, which mpegVersionOfFile
    // turns into -1.
    if (scan == nullptr)
        return scanned;
    scanned.opened = true;
    // A file that opens but does not parse stays opened and unusable, so its version is reported
    // as 0, not -1.
    scanned.usable = MU_QuickParse(scan, &scanned.info) == 1;
    MU_Term(scan);
    return scanned;
}

VideoScan offeredOrScannedVideo(const QString& path) {
    const VideoScan* offered = VideoScanOffer::Find(path);
    return offered != nullptr ? *offered : scanVideoFile(path);
}

VideoFolderWalk walkVideoFolder(const QString& folder, const QString& filter,
                                const std::atomic<bool>* stop) {
    VideoWalkOffer::noteRead(folder);
    VideoFolderWalk walk{walkTrackFolder(folder, stop)};
    std::erase_if(walk.files, [&filter](const std::string& file) {
        return !VYRUtils::filterVideoTestFilter(platform::kit::pathText(file.c_str()), filter);
    });
    return walk;
}

namespace {

// What a fill's worker read for a movie list.
struct Readings {
    std::shared_ptr<VideoScanOffer::Readings> scans = std::make_shared<VideoScanOffer::Readings>();
    std::shared_ptr<VideoWalkOffer::Readings> walks = std::make_shared<VideoWalkOffer::Readings>();
    uint32_t found = 0;  // movies of the version asked for
};

// Scans the file at `path` once, unless the file system refuses it.
void Scan(const QString& path, const VideoChoice& choice, Readings& read) {
    // A file named both directly and through its folder would otherwise be opened twice and count
    // twice towards the room.
    if (read.scans->contains(path) || fileKindProblem(path))
        return;
    const VideoScan& scan = (*read.scans)[path] = scanVideoFile(path);
    if (scan.usable && scan.info.mpegVersion == choice.version)
        ++read.found;
}

}  // namespace

layoutfill::LayoutFiller::ReadAhead videoScansOf(const QStringList& paths,
                                                 const VideoChoice& choice) {
    // Both callables hold this pointer, so the maps outlive the worker's run until the offers take
    // them.
    auto read = std::make_shared<Readings>();
    return {[paths, choice, read, all = GuiString(GuiKey("All"))](const std::atomic<bool>& stop,
                                                                  std::atomic<uint64_t>& items) {
                // Past the room the list stops taking: no movie further on is looked at.
                const auto full = [&] { return stop || read->found >= choice.room; };
                for (const QString& path : paths) {
                    if (full())
                        return;
                    // A folder counts as one item and then each file reached in it: three passing
                    // files make four.
                    ++items;
                    if (!platform::kit::isFolderAtPath(path)) {
                        // A chosen file a named filter refuses is named unopened.
                        if (choice.filter == all ||
                            VYRUtils::filterVideoTestFilter(path, choice.filter))
                            Scan(path, choice, *read);
                        continue;
                    }
                    // The walk is stored whole before its files are scanned, so the room filling
                    // up midway does not shorten it.
                    const auto& walk = (*read->walks)[path] = walkVideoFolder(path, choice.filter, &stop);
                    for (const std::string& file : walk.files) {
                        if (full())
                            return;
                        ++items;
                        Scan(platform::kit::pathText(file.c_str()), choice, *read);
                    }
                }
            },
            [read]() -> std::shared_ptr<void> {
                using Offers = std::pair<VideoScanOffer, VideoWalkOffer>;
                // The void pointer still destroys the pair as its real type, which lets the caller
                // hold the offers without knowing them.
                return std::make_shared<Offers>(read->scans, read->walks);
            }};
}

int mpegVersionOfFile(const QString& path) {
    const VideoScan scan = offeredOrScannedVideo(path);
    if (!scan.opened)
        return -1;
    return scan.usable ? scan.info.mpegVersion : 0;
}

}  // namespace gui
