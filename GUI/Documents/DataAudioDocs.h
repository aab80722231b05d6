#pragma once
// The mixed-mode CD and CD-Extra documents.

#include "GUI/Documents/LayoutDocument.h"
#include "GUI/MixedWindow/CDExtraWinCtlr.h"
#include "GUI/MixedWindow/MixedModeWinCtlr.h"

namespace gui {

using MixedModeDoc = LayoutDocument<MixedModeWinCtlr>;
using CDExtraDoc = LayoutDocument<CDExtraWinCtlr>;

}  // namespace gui
