// Tracks from an imported play list: no filter, "m4p" test or CD copy applies; the import
// stops at the track limit. Entries whose file makes no track (or is not there) are named, as
// those past the limit are.

#include <algorithm>

#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

namespace gui {

std::function<std::shared_ptr<void>()> AudioLayoutCtlr::preparePlayList(const PlayList& playList) {
    // The decoder's module is loaded here on the worker whatever the entries are (a list of
    // AAC files or of missing ones measures nothing): its first load takes long, and the
    // window asks for it as it takes the list in.
    (void)audioDecodingInstalled();
    auto measures = std::make_shared<AudioMeasureOffer::Measures>();
    for (const PlayListEntry& entry : playList)
        if (!VYRUtils::audioNeedsConvert(entry.location) && !fileKindProblem(entry.location))
            (*measures)[entry.location] = MeasureWithDecoder(entry.location);
    return [measures]() -> std::shared_ptr<void> {
        return std::make_shared<AudioMeasureOffer>(measures);
    };
}

void AudioLayoutCtlr::setPlayList(const PlayList& playList, const LeftOutFiles& unread,
                                  size_t unreadTotal, size_t notKept) {
    leftOut_ = unread;
    LeftOutFiles overLimit;
    for (size_t i = 0; i < playList.size(); ++i) {
        const PlayListEntry& entry = playList[i];
        if (!overLimit.empty() || AtTrackLimit()) {
            overLimit.push_back({entry.location, LeftOutReason::kTrackLimit});
            continue;
        }
        // An entry without a name or a file makes no track.
        if (entry.name.isEmpty() || entry.location.isEmpty())
            continue;
        if (VYRUtils::audioNeedsConvert(entry.location)) {
            post(PYQ_ConvertingAACToAIFFNotification);
            // Appended as the entries are: it follows the tracks before it.
            convertAACToAIFFTitleArtistPosition(entry.location, entry.name, entry.artist, -1);
            continue;
        }
        // A folder, a pipe or a device, a gone link's target, a file without sound, a file
        // that is not there: named.
        if (const std::optional<LeftOutReason> problem = trackFileProblem(entry.location)) {
            leftOut_.push_back({entry.location, *problem});
            continue;
        }
        FS_Node* node = initNode(platform::kit::nativePath(entry.location).constData(),
                                 platform::kit::nativePath(entry.name).constData(), nullptr, false);
        if (node == nullptr)
            continue;
        AppendItem(listData_, node);
        setupNodeInfo(node);
        if (AudioTrackInfo* info = TrackRecord(node)) {
            StoreCDTextField(info->cdTextTitle, entry.name);
            StoreCDTextField(info->cdTextPerformer, entry.artist);
        }
    }
    // Once for all the tracks: nothing is drawn between them.
    reloadTable();
    post(PYQ_TracksAddedNotification);
    post(PYQ_LayoutChangedNotification);
    if (!leftOut_.empty())
        post(PYQ_InvalidAudioFileDroppedNotification,
             leftOutUserInfo(
                 leftOut_, leftOut_.size() - unread.size() + std::max(unreadTotal, unread.size())));
    leftOut_.clear();
    if (!overLimit.empty() || notKept > 0)
        post(PYQ_AudioTooManyTracksNotification,
             leftOutUserInfo(overLimit, overLimit.size() + notKept));
}

}  // namespace gui
