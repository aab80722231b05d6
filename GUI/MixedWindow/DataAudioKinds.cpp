// The twins' figures.

#include "Engine/Burn/BurnTypes.h"
#include "GUI/MixedWindow/CDExtraWinCtlr.h"
#include "GUI/MixedWindow/MixedModeWinCtlr.h"
#include "GUI/Strings/GuiStrings.h"

namespace gui {

// The tab identifiers and dataTabFirst describe one order and must change together: here data is
// tab 1 and audio tab 2. With cdxaBeforeCache set, applyBurnSettings makes the XA setting before
// the cache size.
MixedModeWinCtlr::MixedModeWinCtlr()
    : DataAudioWinCtlr({.layoutName = kMixedModeWindowLayout,
                        .layoutType = kLayoutMixedMode,
                        .tabViewOutlet = QStringLiteral("mixedModeTabView"),
                        .dataTab = QStringLiteral("1"),
                        .audioTab = QStringLiteral("2"),
                        .dataTabFirst = true,
                        .titleKey = GuiKey("Mixed Mode CD Title"),
                        .cdxaAlwaysOn = false,
                        .cdxaBeforeCache = true}) {}

// Mirrors the mixed-mode figures: audio is tab 1 and data tab 2, so dataTabFirst is false. Both XA
// flags are reversed as well, which makes applyBurnSettings set the cache size before XA.
CDExtraWinCtlr::CDExtraWinCtlr()
    : DataAudioWinCtlr({.layoutName = kCDExtraWindowLayout,
                        .layoutType = kLayoutCDExtra,
                        .tabViewOutlet = QStringLiteral("cdExtraTabView"),
                        .dataTab = QStringLiteral("2"),
                        .audioTab = QStringLiteral("1"),
                        .dataTabFirst = false,
                        .titleKey = GuiKey("CD Extra CD Title"),
                        .cdxaAlwaysOn = true,
                        .cdxaBeforeCache = false}) {}

}  // namespace gui
