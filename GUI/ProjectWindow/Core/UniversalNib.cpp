/*
 * Registers, once, a factory for a window named kUniversalNibLayout that holds the burn sheets and
 * the editing, audio and copy panels of one project. A repeated call finds the layout in the
 * shared registry and changes nothing.
 */
#include <QDialog>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"

namespace gui {

void registerUniversalNib() {
    platform::kit::LayoutRegistry& registry = platform::kit::LayoutRegistry::shared();
    if (registry.contains(kUniversalNibLayout))
        return;
    registry.add(kUniversalNibLayout, universalNibOutlets(),
                 [](platform::kit::WindowController& owner) {
                     BaseLayoutWinCtlr& project = projectOwner(owner);
                     auto nib = std::make_unique<platform::kit::Window>();
                     nib->setObjectName(kUniversalNibLayout);
                     // The builders only borrow the window, which nib owns until it is returned.
                     for (auto* group : {buildBurnOptionsSheets, buildBurnRunSheets,
                                         buildEditingPanels, buildAudioPanels, buildCopyPanels})
                         group(project, nib.get());
                     return nib;
                 });
}

}  // namespace gui
