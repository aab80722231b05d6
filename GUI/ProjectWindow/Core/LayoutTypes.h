#pragma once
// A project window's kind is the engine's LayoutType (Engine/Burn/BurnTypes.h: kLayoutData,
// kLayoutAudio, ... kLayoutLiveAudio), held as a signed 32-bit number, 0 in the base.

#include "Engine/Burn/BurnTypes.h"

namespace gui {

// Burn result codes of burnCompleted.
inline constexpr int kBurnCompleted = 0;
inline constexpr int kBurnCancelled = 1;
inline constexpr int kBurnFailed = 2;

}  // namespace gui
