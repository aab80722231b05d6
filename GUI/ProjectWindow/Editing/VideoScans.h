#pragma once
// The quick scan of a movie file, taken on an adding's worker and offered to its steps on the
// main thread, so that the version test and a track's record open no movie there.

#include <QString>
#include <QStringList>

#include "Engine/MPEG/MU_MPEG.h"
#include "GUI/LayoutFill/LayoutFiller.h"
#include "GUI/LayoutFill/OfferedReadings.h"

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
// The scans of the files among `paths` (folders and what the file system refuses passed
// over), taken on a fill's worker and offered to its steps.
layoutfill::LayoutFiller::ReadAhead videoScansOf(const QStringList& paths);

// The MPEG version the quick scan finds in the file (0 for no stream), or -1 when it cannot
// be opened.
int mpegVersionOfFile(const QString& path);

}  // namespace gui
