#pragma once
// The recording panel of the live-recording window's layout (LiveAudioPanelLayout.cpp).

#include <vector>

#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"

namespace gui {

// Registers the live-recording window's layout (once).
void registerLiveAudioWindowLayout();
const std::vector<platform::kit::Outlet>& liveAudioPanelOutlets();

}  // namespace gui
