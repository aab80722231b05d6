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
    delete static_cast<QIcon*>(static_cast<VideoTrackInfo*>(record)->icon);
    VideoTrackInfo_Release(record);
}

void attachVideoTrackRecord(FS_Node* node, const QIcon& icon) {
    if (node == nullptr)
        return;
    auto* info = static_cast<VideoTrackInfo*>(std::calloc(1, sizeof(VideoTrackInfo)));
    if (info == nullptr)
        return;
    info->icon = new QIcon(icon);
    if (MURef scan = MU_Init(GetFullPathNameNode(node))) {
        MU_QuickParse(scan, &info->mpegInfo);
        MU_Term(scan);
    }
    SetUserData(node, info, releaseVideoTrackRecord);
}

int mpegVersionOfFile(const QString& path) {
    MURef scan = MU_Init(platform::kit::nativePath(path).constData());
    if (scan == nullptr)
        return -1;
    MU_MPEG_Info info{};
    MU_QuickParse(scan, &info);
    MU_Term(scan);
    return info.mpegVersion;
}

int mpegVersionForLayout(int layoutType) {
    if (layoutType == kLayoutVCD)
        return 1;
    if (layoutType == kLayoutSVCD)
        return 2;
    return 0;
}

QString videoTimeString(double seconds) {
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
    for (int selected : rows)
        if (FS_Node* node = NodeAtIndex(list, static_cast<uint32_t>(selected)))
            moving.push_back({node, selected < row});
    int target = row;
    std::vector<FS_Node*> moved;
    for (const Moving& m : moving) {
        MoveItemTo(list, m.node, static_cast<uint32_t>(target));
        if (!m.above)
            ++target;
        moved.push_back(m.node);
    }
    return moved;
}

}  // namespace gui
