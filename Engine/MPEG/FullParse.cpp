// The full walk: counts every pack up to the first oversized one and, for MPEG-2, indexes
// the packs that start an I picture.

#include <algorithm>
#include <cstdlib>

#include "Engine/MPEG/IFrameIndex.h"
#include "Engine/MPEG/PackReader.h"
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

class Walk {
  public:
    Walk(MURef ref, MU_MPEG_Info* info, MU_ProgressProc proc, void* userData)
        : ref_(ref),
          window_(ref->reader),
          info_(info),
          proc_(proc),
          userData_(userData),
          room_(MU_IFrameIndexRoom(MU_IFrameIndexBytes(info->duration))) {}

    void Run() {
        for (uint64_t pos = 0; !cancel_;) {
            const auto pack = mpeg::ReadPack(window_, pos, info_->iFrameIndex != nullptr);
            if (!pack || !Take(*pack))
                break;
            pos = pack->start + pack->length;
            ReportAfter(pos);
        }
        Report(window_.Size());
        if (!cancel_) {
            info_->audioPacks = counts_.audio;
            info_->videoPacks = counts_.video;
            info_->badPacks = counts_.bad;
            info_->unknownPacks = counts_.unknown;
        }
    }

  private:
    // Counts one pack; false when it ends the walk.
    bool Take(const mpeg::PackInfo& pack) {
        if (pack.unknown)
            ++counts_.unknown;
        // A full index keeps its first entries: the rest of the stream stays usable.
        if (pack.iPicture && info_->iFrameIndex != nullptr)
            MU_IFrameIndexAppend(info_->iFrameIndex, room_, {counts_.Good(), PictureTime(pack)});
        if (!mpeg::IsGoodPack(pack)) {
            counts_.bad = 1;
            return false;
        }
        ++(pack.audio ? counts_.audio : counts_.video);
        return true;
    }

    double PictureTime(const mpeg::PackInfo& pack) const {
        if (pack.iPictureFrames == 0 || info_->frameRate <= 0)
            return pack.iPictureTime;
        return pack.iPictureTime + static_cast<double>(pack.iPictureFrames) / info_->frameRate;
    }

    void ReportAfter(uint64_t pos) {
        pos = std::min(pos, window_.Size());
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
    PackCounts counts_;
    uint64_t reported_ = 0;
    int cancel_ = 0;
};

}  // namespace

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
