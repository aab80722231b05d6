/*
 * Builds the small CDDB status window, a text line above a progress bar, and registers its builder
 * under the layout's name. The registry entry pairs that builder with the two outlets, whose names
 * must match those given to the widgets here and those the window controller asks for.
 */
#include "GUI/CDDB/FreeDBControlLayout.h"

#include <QProgressBar>
#include <QVBoxLayout>

#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace gui {
namespace {

using namespace platform::kit;

std::unique_ptr<Window> BuildFreeDBControl(WindowController&) {
    auto window = std::make_unique<Window>();
    window->setObjectName(kFreeDBControlLayout);
    window->setTitle(GuiString(GuiKey("CDDB Lookup Title")));
    auto* column = new QVBoxLayout(window.get());
    auto* status = named(TextField::label(QString(), window.get()),
                         QStringLiteral("statusTextField"), GuiString(GuiKey("CDDB Status")));
    status->setMinimumWidth(320);
    column->addWidget(status);
    auto* indicator = named(new QProgressBar(window.get()), QStringLiteral("connectionIndicator"),
                            GuiString(GuiKey("CDDB Status")));
    // The bar starts idle; the controller sets it moving when a lookup begins.
    setIndeterminate(indicator, false);
    column->addWidget(indicator);
    return window;
}

}  // namespace

void registerFreeDBControlLayout() {
    LayoutRegistry& registry = LayoutRegistry::shared();
    // Each new controller calls this function, so a second call must leave the first registration
    // alone.
    if (registry.contains(kFreeDBControlLayout))
        return;
    registry.add(kFreeDBControlLayout,
                 {Outlet::of<TextField>(QStringLiteral("statusTextField")),
                  Outlet::of<QProgressBar>(QStringLiteral("connectionIndicator"))},
                 BuildFreeDBControl);
}

}  // namespace gui
