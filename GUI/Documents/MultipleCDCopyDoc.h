#pragma once
// The multiple copy document: the copy project of one source and several recorders.

#include "GUI/Documents/LayoutDocument.h"
#include "GUI/MultipleCopyWindow/MultipleCDCopyWinCtlr.h"

namespace gui {

class MultipleCDCopyDoc : public LayoutDocument<MultipleCDCopyWinCtlr> {};

}  // namespace gui
