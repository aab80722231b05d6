#pragma once
// The quick scan of a movie file, and the walk of a folder for movies, taken on an adding's
// worker and offered to its steps on the main thread, so that the version test, a track's
// record and a folder's movies open nothing there.

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

#include "Engine/MPEG/MU_MPEG.h"
#include "GUI/LayoutFill/LayoutFiller.h"
#include "GUI/LayoutFill/OfferedReadings.h"
#include "GUI/LeftOut/LeftOutFiles.h"

namespace gui {

// Whether the file opened, and what the scan found (all zero for a file that did not open).
struct VideoScan {
    bool opened = false;
    bool usable = false;
    MU_MPEG_Info info{};
};
// Opens and scans the file: on a worker, or where no scan is offered.
VideoScan scanVideoFile(const QString& path);
using VideoScanOffer = layoutfill::OfferedReadings<VideoScan>;
// The offered scan of `path`, else one taken now.
VideoScan offeredOrScannedVideo(const QString& path);

// A movie list's walk of a folder: only the files its filter passes.
struct VideoFolderWalk : TrackFolderWalk {};
// Walks `folder` for the files `filter` passes (a file filter of the video kinds); `stop`
// (when given) ends the walk early.
VideoFolderWalk walkVideoFolder(const QString& folder, const QString& filter,
                                const std::atomic<bool>* stop = nullptr);
using VideoWalkOffer = layoutfill::OfferedReadings<VideoFolderWalk>;

// What a movie list takes of an adding: the files of its folders the filter passes, of the
// MPEG version its disc takes, up to the tracks it has room for.
struct VideoChoice {
    QString filter;
    int version = 0;
    uint32_t room = 0;
};
// The walks of the folders among `paths` and the scans of the files among them and in those
// folders (what the file system refuses passed over; no more once `choice.room` movies of
// its version were found), taken on a fill's worker and offered to its steps.
layoutfill::LayoutFiller::ReadAhead videoScansOf(const QStringList& paths,
                                                 const VideoChoice& choice);

// The MPEG version the quick scan finds in the file (0 for no stream), or -1 when it cannot
// be opened.
int mpegVersionOfFile(const QString& path);

}  // namespace gui
