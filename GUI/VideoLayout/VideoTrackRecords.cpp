/*
 * Hangs a heap record on each track node, holding an icon and the scan of its movie, and judges
 * movies against a disc kind. The record travels with its release function as the node's user
 * data, so whoever drops that data also frees the icon. A path is judged by opening the file, a
 * listed track by the version already in its record. Both ways end in VersionProblem and so give
 * the same reasons.
 */
#include "GUI/VideoLayout/VideoTrackRecords.h"

#include <QFile>

#include <cmath>
#include <cstdlib>

#include "Engine/Burn/BurnTypes.h"
#include "Engine/MPEG/MU_MPEG.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

namespace gui {

VideoTrackInfo* videoTrackRecord(FS_Node* node) {
    return node != nullptr ? static_cast<VideoTrackInfo*>(UsrData(node)) : nullptr;
}

void releaseVideoTrackRecord(void* record) {
    if (record == nullptr)
        return;
    // The icon goes first, because the record holding its pointer is gone after the release. The
    // cast lets the QIcon destructor run.
    delete static_cast<QIcon*>(static_cast<VideoTrackInfo*>(record)->icon);
    VideoTrackInfo_Release(record);
}

void attachVideoTrackRecord(FS_Node* node, const QIcon& icon) {
    if (node == nullptr)
        return;
    // Zeroed memory matters: a node without a path keeps mpegVersion 0, which VersionProblem
    // treats as no MPEG stream.
    auto* info = static_cast<VideoTrackInfo*>(std::calloc(1, sizeof(VideoTrackInfo)));
    if (info == nullptr)
        return;
    info->icon = new QIcon(icon);
    if (const char* path = GetFullPathNameNode(node))
        info->mpegInfo = offeredOrScannedVideo(platform::kit::pathText(path)).info;
    SetUserData(node, info, releaseVideoTrackRecord);
}

int mpegVersionForLayout(int layoutType) {
    if (layoutType == kLayoutVCD)
        return 1;
    if (layoutType == kLayoutSVCD)
        return 2;
    return 0;
}

namespace {

// What a disc of `layoutType` says of a stream of `version` (0: none).
std::optional<LeftOutReason> VersionProblem(int version, int layoutType) {
    // A layout type that is neither kind gives 0, and then every version is refused with kNotMpeg.
    // A version 2 stream on a Video CD gives wanted 1 and so kNotMpeg1.
    const int wanted = mpegVersionForLayout(layoutType);
    if (wanted != 0 && version == wanted)
        return std::nullopt;
    switch (wanted) {
        case 1:
            return LeftOutReason::kNotMpeg1;
        case 2:
            return LeftOutReason::kNotMpeg2;
        default:
            return LeftOutReason::kNotMpeg;
    }
}

}  // namespace

std::optional<LeftOutReason> movieProblem(const QString& path, int layoutType) {
    return addedFileProblem(path, [layoutType](const QString& file) {
        return VersionProblem(mpegVersionOfFile(file), layoutType);
    });
}

LeftOutFiles unusableMovies(FS_List* list, int layoutType) {
    LeftOutFiles unusable;
    const uint32_t count = list != nullptr ? SizeOfList(list) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        FS_Node* node = NodeAtIndex(list, i);
        const char* path = GetFullPathNameNode(node);
        // A node without a path is passed over, not reported.
        if (path == nullptr)
            continue;
        const QString file = platform::kit::pathText(path);
        const VideoTrackInfo* record = videoTrackRecord(node);
        std::optional<LeftOutReason> problem = fileKindProblem(file);
        // The version counts only when the file itself raised no problem. A track without a record
        // is judged as version 0.
        if (!problem)
            problem = VersionProblem(record != nullptr ? record->mpegInfo.mpegVersion : 0,
                                     layoutType);
        if (problem)
            unusable.push_back({file, *problem});
    }
    return unusable;
}

QString videoTimeString(double seconds) {
    // Converting NaN, infinity or -5 to an unsigned integer is undefined, so they become 0 before
    // the cast. 125.7 is cut to 125 and shown as 2:05.
    const double whole = std::isfinite(seconds) && seconds > 0 ? std::trunc(seconds) : 0;
    const auto total = static_cast<unsigned long long>(whole);
    const unsigned long long minutes = total / 60;
    const unsigned long long rest = total % 60;
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

std::vector<FS_Node*> moveListRows(FS_List* list, const QList<int>& rows, int row) {
    struct Moving {
        FS_Node* node;
        bool above;
    };
    std::vector<Moving> moving;
    // All nodes are looked up before the first move, since each move shifts the indexes that
    // `rows` refers to.
    for (int selected : rows)
        if (FS_Node* node = NodeAtIndex(list, static_cast<uint32_t>(selected)))
            moving.push_back({node, selected < row});
    int target = row;
    std::vector<FS_Node*> moved;
    for (const Moving& m : moving) {
        MoveItemTo(list, m.node, static_cast<uint32_t>(target));
        // A track from above leaves a gap that pulls the rest up, so the target stays; one from
        // below pushes the target row down by one. With A B C D E, rows 0 and 3 moved to row 2
        // give B A C D E, then B A D C E.
        if (!m.above)
            ++target;
        moved.push_back(m.node);
    }
    return moved;
}

}  // namespace gui
