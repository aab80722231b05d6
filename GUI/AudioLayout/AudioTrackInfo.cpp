/*
 * Builds the record of an audio track node and writes a length in seconds as time text.
 * AttachNewTrackRecord() measures the node's file and hands the length to
 * AttachMeasuredTrackRecord(), which fills the record and gives it to the node.
 */
#include "GUI/AudioLayout/AudioTrackInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Media/AudioDecoder.h"

namespace gui {

AudioFileLength MeasureAudioFile(const QString& path) {
    // A measure on offer for this path is taken first, so the file is decoded here only when none
    // is found.
    const AudioMeasure* offered = AudioMeasureOffer::Find(path);
    const AudioMeasure measure = offered != nullptr ? *offered : MeasureWithDecoder(path);
    return {measure.seconds, measure.timeScale};
}

int16_t BoundedPause(int16_t pause) {
    if (pause == -1)
        return kDefaultPause;
    // A stored 15 becomes 10 and -5 becomes 0.
    return std::clamp<int16_t>(pause, 0, kLongestPause);
}

AudioTrackInfo* AttachNewTrackRecord(FS_Node* node, const QIcon& icon) {
    if (node == nullptr)
        return nullptr;
    return AttachMeasuredTrackRecord(
        node, icon, MeasureAudioFile(platform::kit::pathText(GetFullPathNameNode(node))));
}

AudioTrackInfo* AttachMeasuredTrackRecord(FS_Node* node, const QIcon& icon,
                                          AudioFileLength length) {
    if (node == nullptr)
        return nullptr;
    auto* info = static_cast<AudioTrackInfo*>(std::calloc(1, sizeof(AudioTrackInfo)));
    if (info == nullptr)
        return nullptr;
    // Read before SetUserData() below replaces the former record, which owns this text; strdup()
    // gives the new record its own copy.
    const QString cdPath = CDSourcePath(TrackRecord(node));
    if (!cdPath.isEmpty())
        info->cdSourcePath = strdup(platform::kit::nativePath(cdPath).constData());
    SetPauseLength(node, BoundedPause(GetPauseLength(node)));
    info->seconds = length.seconds;
    info->timeScale = length.timeScale;
    info->icon = new QIcon(icon);
    info->bCopyPending = 0;
    info->gain = 1.0F;
    SetUserData(node, info, ReleaseAudioTrackRecord);
    return info;
}

QString FrameToTime(uint64_t seconds) {
    // 125 seconds give 2 and 5, shown as "2:05".
    const uint64_t minutes = seconds / 60;
    const uint64_t rest = seconds % 60;
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

}  // namespace gui
