#pragma once
// The Video CD and Super Video CD documents.

#include "GUI/Documents/LayoutDocument.h"
#include "GUI/VideoWindow/VCDWinCtlr.h"

namespace gui {

using VCDMovieDoc = LayoutDocument<VCDWinCtlr>;
using SVCDMovieDoc = LayoutDocument<SVCDWinCtlr>;

}  // namespace gui
