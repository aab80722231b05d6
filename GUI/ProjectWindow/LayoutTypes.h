#pragma once
// The kinds of project window (`currentLayoutType`) and the image-writer destinations.

#include <cstdint>

namespace gui {

using LayoutType = int32_t;

inline constexpr LayoutType kLayoutNone = 0;
inline constexpr LayoutType kLayoutData = 1;  // data and picture discs
inline constexpr LayoutType kLayoutAudio = 2;
inline constexpr LayoutType kLayoutMixedMode = 3;
inline constexpr LayoutType kLayoutCDExtra = 4;
inline constexpr LayoutType kLayoutMp3 = 5;
inline constexpr LayoutType kLayoutVCD = 6;
inline constexpr LayoutType kLayoutSVCD = 8;
inline constexpr LayoutType kLayoutCopy = 10;
inline constexpr LayoutType kLayoutLiveAudio = 12;

// Burn result codes of burnCompleted.
inline constexpr int kBurnCompleted = 0;
inline constexpr int kBurnCancelled = 1;
inline constexpr int kBurnFailed = 2;

}  // namespace gui
