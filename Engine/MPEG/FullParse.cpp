// The full walk: counts every pack up to the first oversized one and, for MPEG-2, indexes
// every I picture and measures the time its pictures are shown.

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "Engine/MPEG/IFrameIndex.h"
#include "Engine/MPEG/PackReader.h"
#include "Engine/MPEG/PictureWalk.h"
#include "Engine/MPEG/ScannerHandle.h"

namespace {

constexpr uint64_t kProgressStep = 51200;

struct PackCounts {
    uint32_t audio = 0;
    uint32_t video = 0;
    uint32_t bad = 0;
    uint32_t unknown = 0;

    uint32_t Good() const { return audio + video; }
};

// Serves for one walk. The handle, the record and the user data are borrowed and must outlive it.
class Walk {
  public:
    // The room is worked out again from info->duration, so the duration must not change after the
    // index was allocated, or appends could run past its end. The presence of an index is what
    // switches picture tracking on.
    Walk(MURef ref, MU_MPEG_Info* info, MU_ProgressProc proc, void* userData)
        : ref_(ref),
          window_(ref->reader),
          info_(info),
          proc_(proc),
          userData_(userData),
          room_(MU_IFrameIndexRoom(MU_IFrameIndexBytes(info->duration))) {
        if (info->iFrameIndex != nullptr)
            pictures_.emplace(info->frameRate);
    }

    void Run() {
        for (uint64_t pos = 0; !cancel_;) {
            const auto pack = mpeg::ReadPack(window_, pos, pictures_.has_value());
            if (!pack || !Take(*pack))
                break;
            pos = pack->start + pack->length;
            ReportAfter(pos);
        }
        // This last report comes before the cancel test, so a cancel made in it also leaves the
        // counts unset. Index entries appended by then remain.
        Report(window_.Size());
        if (cancel_)
            return;
        info_->audioPacks = counts_.audio;
        info_->videoPacks = counts_.video;
        info_->badPacks = counts_.bad;
        info_->unknownPacks = counts_.unknown;
        if (pictures_)
            FinishPictures();
    }

  private:
    // Counts one pack; false when it ends the walk.
    bool Take(const mpeg::PackInfo& pack) {
        // Counted before the size test, so an oversized unknown pack shows up in both the unknown
        // and the bad count.
        if (pack.unknown)
            ++counts_.unknown;
        if (!mpeg::IsGoodPack(pack)) {
            counts_.bad = 1;
            return false;
        }
        // Must come before the count is raised: the number of good packs so far is this pack's own
        // number, counted from 0.
        if (pictures_)
            FollowPictures(pack, counts_.Good());
        // A pack that holds both audio and video counts as audio only.
        ++(pack.audio ? counts_.audio : counts_.video);
        return true;
    }

    void FollowPictures(const mpeg::PackInfo& pack, uint32_t number) {
        for (const mpeg::VideoPayload& video : pack.video) {
            payload_.resize(video.length);
            // Cut to the bytes really copied, so a short read does not pass stale bytes on as
            // payload.
            payload_.resize(window_.Copy(payload_.data(), video.offset, video.length));
            pictures_->Payload(payload_, number, video.pts);
        }
        IndexTimedPictures();
    }

    void FinishPictures() {
        // Finish comes before the last collection, so pictures it makes ready still reach the
        // index.
        pictures_->Finish();
        IndexTimedPictures();
        if (const auto shown = pictures_->Shown()) {
            info_->firstPictureTime = shown->first;
            info_->pictureSeconds = shown->seconds;
        }
    }

    // A full index keeps its first entries: the rest of the stream stays usable.
    void IndexTimedPictures() {
        for (const mpeg::IPicture& picture : pictures_->TakeTimed())
            MU_IFrameIndexAppend(info_->iFrameIndex, room_, {picture.pack, picture.time});
    }

    void ReportAfter(uint64_t pos) {
        pos = std::min(pos, window_.Size());
        // Measured from the last report, so small packs do not each cause a call: the first comes
        // once the position is past 51200.
        if (pos > reported_ + kProgressStep)
            Report(pos);
    }

    void Report(uint64_t pos) {
        if (proc_ == nullptr)
            return;
        reported_ = pos;
        proc_(ref_, static_cast<uint32_t>(window_.Size()), static_cast<uint32_t>(pos), userData_,
              &cancel_);
    }

    MURef ref_;
    mpeg::ScanWindow window_;
    MU_MPEG_Info* info_;
    MU_ProgressProc proc_;
    void* userData_;
    uint32_t room_;
    std::optional<mpeg::PictureWalk> pictures_;  // MPEG-2 only
    std::vector<uint8_t> payload_;
    PackCounts counts_;
    uint64_t reported_ = 0;
    int cancel_ = 0;
};

}  // namespace

// The quick parse must run first, as it supplies the version, duration and frame rate used here.
// If the index cannot be allocated the answer is 0, though the quick results stay in the record.
// On success the caller has to free the index.
int MU_FullParse(MURef ref, MU_MPEG_Info* info, MU_ProgressProc proc, void* userData) {
    if (MU_QuickParse(ref, info) == 0)
        return 0;
    info->iFrameIndex = nullptr;
    if (info->mpegVersion == 2) {
        info->iFrameIndex = MU_IFrameIndexAlloc(info->duration);
        if (info->iFrameIndex == nullptr)
            return 0;
    }
    Walk(ref, info, proc, userData).Run();
    return 1;
}
