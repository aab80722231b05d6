#pragma once
// The copy window's layout: the source area (pop-up, icon, status lines, the session/track
// table and the source's buttons) above the destination drive panel.

#include <memory>

class QWidget;

#include <vector>

#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"

namespace gui {

class CDCopyWinCtlr;

// Registers the layout kCopyWindowLayout (once).
void registerCopyWindowLayout();
// The source area (pop-up, status lines, session/track table, source buttons) of `owner`.
QWidget* buildCopySourceArea(CDCopyWinCtlr& owner, QWidget* parent);
// The outlets of the source area.
const std::vector<platform::kit::Outlet>& copySourceAreaOutlets();

}  // namespace gui
