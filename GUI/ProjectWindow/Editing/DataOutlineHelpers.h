#pragma once
// What the data editing files share about the data outline: its items are node handles (the
// root is the single top-level row), its notifications go out with the outline as object,
// and its alerts are sheets that never stack.

#include <QString>

#include <vector>

#include "Engine/FileTree/FileTreeHandles.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {

class BaseLayoutWinCtlr;
class Mp3LayoutModel;

namespace dataoutline {

platform::kit::OutlineView* Outline(BaseLayoutWinCtlr& window);
FS_Node* NodeOf(platform::kit::OutlineItem item);
platform::kit::OutlineItem ItemOf(FS_Node* node);
// Posts `name` with the data outline as object.
void Post(BaseLayoutWinCtlr& window, const QString& name);
// The folder new items go into: the root without a selection, else the selected item or,
// for a file, its parent.
FS_Node* TargetFolder(BaseLayoutWinCtlr& window, FS_Tree* tree);
// The nodes of the selected rows shown, from the bottom row up: a folder's selected items
// come before it. Read from the selected runs, never item by item.
std::vector<FS_Node*> SelectedShownNodesBottomUp(platform::kit::OutlineView& outline);
// Expands row 0 and asks the data source again.
void ExpandRootAndReload(platform::kit::OutlineView& outline);
// The label `outlet` shows `text`; the control `outlet` is enabled or not (either may be
// missing).
void SetField(BaseLayoutWinCtlr& window, const char* outlet, const QString& text);
void SetEnabled(BaseLayoutWinCtlr& window, const char* outlet, bool enabled);
// The node and everything below it leave the MP3 encode queue and the play list, which
// hold them besides the tree (DataAdding.cpp).
void ForgetEncodedTree(Mp3LayoutModel& model, FS_Node* node);
// The same for many nodes at once: each list is passed over once.
void ForgetEncodedTrees(Mp3LayoutModel& model, const std::vector<FS_Node*>& nodes);
// Makes the window answer for the filter list's table (DataFilterList.cpp).
void InstallDataFilterTable(BaseLayoutWinCtlr& owner, platform::kit::TableView& table);
// Lets the outline's second-click edit trigger through only for the one selected row the
// window's last click chose (DataAreaLayout.cpp).
void InstallRenameGate(BaseLayoutWinCtlr& owner, platform::kit::OutlineView& outline);

}  // namespace dataoutline
}  // namespace gui
