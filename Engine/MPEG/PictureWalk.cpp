#include "Engine/MPEG/PictureWalk.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Engine/MPEG/StartCodes.h"

namespace mpeg {
namespace {

// A start code and the two bytes after it, which a picture's temporal reference and coding type
// need.
constexpr size_t kPeekBytes = 6;
constexpr uint8_t kIntraPicture = 1;
constexpr int kReferenceModulus = 1024;  // temporal references are 10 bits

uint16_t TemporalReference(const uint8_t* header) {
    return static_cast<uint16_t>((header[0] << 2) | (header[1] >> 6));
}

bool IsIntraCoded(const uint8_t* header) {
    return ((header[1] >> 3) & 0x7) == kIntraPicture;
}

// Frames from `from` to `to` in display order; references wrap at 1024.
int FramesBetween(uint16_t from, uint16_t to) {
    const int half = kReferenceModulus / 2;
    return (to - from + half + kReferenceModulus) % kReferenceModulus - half;
}

}  // namespace

PictureWalk::PictureWalk(double frameRate) : frameSeconds_(frameRate > 0 ? 1.0 / frameRate : 0) {}

void PictureWalk::Payload(std::span<const uint8_t> bytes, uint32_t pack, std::optional<double> pts) {
    ++payload_;
    if (pts)
        pts_ = Pts{*pts, payload_};
    const size_t carried = bytes_.size();
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    const uint8_t* b = bytes_.data();
    const size_t n = bytes_.size();
    // Every position below `next` has been looked at as a start code's first byte.
    size_t next = 0;
    while (n >= kPeekBytes && next + kPeekBytes <= n) {
        const size_t last = n - kPeekBytes;  // the last position a whole code fits at
        const void* one = std::memchr(b + next + 2, 1, last - next + 1);
        if (one == nullptr) {
            next = last + 1;
            break;
        }
        const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(one) - b) - 2;
        if (b[at] != 0 || b[at + 1] != 0) {
            next = at + 1;
            continue;
        }
        const bool fromBefore = at < carried;
        StartCode(b + at, fromBefore ? carriedPack_ : pack, fromBefore ? payload_ - 1 : payload_);
        next = at + 4;
    }
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(next, n)));
    carriedPack_ = pack;
}

void PictureWalk::StartCode(const uint8_t* code, uint32_t pack, uint32_t payload) {
    const uint8_t kind = code[3];
    if (kind == kGroupStart)
        CloseGroup();
    if (kind != kPictureStart)
        return;
    const Picture picture{pack, TemporalReference(code + 4), IsIntraCoded(code + 4)};
    std::optional<double> pts;
    if (pts_ && pts_->payload <= payload) {
        pts = pts_->time;
        pts_.reset();
    }
    OnPicture(picture, pts);
}

void PictureWalk::OnPicture(const Picture& picture, std::optional<double> pts) {
    if (pts)
        anchor_ = Anchor{*pts, picture.reference};
    waiting_.push_back(picture);
    if (anchor_)
        PlaceWaiting();
}

void PictureWalk::Finish() {
    CloseGroup();
}

void PictureWalk::CloseGroup() {
    // A group none of whose pictures carries a time starts where the group before ended.
    if (!anchor_ && previousGroupEnd_)
        anchor_ = Anchor{*previousGroupEnd_, 0};
    if (anchor_)
        PlaceWaiting();
    waiting_.clear();
    previousGroupEnd_ = groupEnd_;
    groupEnd_.reset();
    anchor_.reset();
}

void PictureWalk::PlaceWaiting() {
    for (const Picture& picture : waiting_)
        Place(picture);
    waiting_.clear();
}

void PictureWalk::Place(const Picture& picture) {
    const double time =
        anchor_->time + FramesBetween(anchor_->reference, picture.reference) * frameSeconds_;
    const double end = time + frameSeconds_;
    groupEnd_ = std::max(groupEnd_.value_or(end), end);
    first_ = std::min(first_.value_or(time), time);
    end_ = std::max(end_, end);
    if (picture.intra)
        timed_.push_back({picture.pack, time});
}

std::vector<IPicture> PictureWalk::TakeTimed() {
    return std::exchange(timed_, {});
}

std::optional<ShownTime> PictureWalk::Shown() const {
    if (!first_)
        return std::nullopt;
    return ShownTime{*first_, end_ - *first_};
}

}  // namespace mpeg
