#pragma once
// The CD-Extra window: the audio tracks in a first session, the data in a second (CD-XA).

#include "GUI/MixedWindow/DataAudioWinCtlr.h"

namespace gui {

inline const QString kCDExtraWindowLayout = QStringLiteral("CDExtraCDDoc");

class CDExtraWinCtlr final : public DataAudioWinCtlr {
  public:
    CDExtraWinCtlr();
    platform::kit::TabView* cdExtraTabView() { return layoutTabs(); }
};

}  // namespace gui
