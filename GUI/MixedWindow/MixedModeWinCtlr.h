#pragma once
// The mixed-mode CD window: one disc, the data track first, then the audio tracks.

#include "GUI/MixedWindow/DataAudioWinCtlr.h"

namespace gui {

inline const QString kMixedModeWindowLayout = QStringLiteral("MixedModeCDDoc");

class MixedModeWinCtlr final : public DataAudioWinCtlr {
  public:
    MixedModeWinCtlr();
    platform::kit::TabView* mixedModeTabView() { return layoutTabs(); }
};

}  // namespace gui
