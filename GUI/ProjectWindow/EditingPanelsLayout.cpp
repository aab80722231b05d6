/*
 * Builds two sheets of a project window, one with a file's properties and one with the data filter
 * table, and lists the outlets by which their widgets are found. Each widget is given an object
 * name that also stands in editingPanelsOutlets together with its class. The two places have to
 * agree: a widget renamed or changed in type in a builder needs the same change in the list.
 */
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {

using platform::kit::Outlet;

const ProjectOutlets& editingPanelsOutlets() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const ProjectOutlets outlets{
        Outlet::of<QDialog>(QStringLiteral("FPPanel")),
        Outlet::of<QLabel>(QStringLiteral("FPIconView")),
        Outlet::of<platform::kit::TextField>(QStringLiteral("FPTitleField")),
        Outlet::of<QLabel>(QStringLiteral("FPKindField")),
        Outlet::of<QLabel>(QStringLiteral("FPSizeField")),
        Outlet::of<QLabel>(QStringLiteral("FPCreatedField")),
        Outlet::of<QLabel>(QStringLiteral("FPModifiedField")),
        Outlet::of<QLabel>(QStringLiteral("FPOriginalField")),
        Outlet::of<QPushButton>(QStringLiteral("FPOkButton")),
        Outlet::of<QPushButton>(QStringLiteral("FPCancelButton")),
        Outlet::of<QDialog>(QStringLiteral("dataFilterPanel")),
        Outlet::of<platform::kit::TableView>(QStringLiteral("dataFilterView")),
        Outlet::of<QPushButton>(QStringLiteral("dataFilterRemoveButton")),
    };
    return outlets;
}

namespace {

void BuildFilePropertiesPanel(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("File Properties Title"));
    QDialog* panel = newSheet(nib, QStringLiteral("FPPanel"), title);
    newField(panel, QStringLiteral("FPIconView"), title);
    // The title is a TextField, as its outlet declares, so it is made and added to the layout by
    // hand instead of through newField.
    auto* name = platform::kit::named(new platform::kit::TextField(panel),
                                      QStringLiteral("FPTitleField"), title);
    panel->layout()->addWidget(name);
    // The list's order is the order in which the fields are created, after the title and before
    // the buttons.
    for (const char* field :
         {"FPKindField", "FPSizeField", "FPCreatedField", "FPModifiedField", "FPOriginalField"})
        newField(panel, QString::fromLatin1(field), title);
    newButton(panel, QStringLiteral("FPCancelButton"), GuiString(GuiKey("Cancel")));
    // OK is bound to the window's FPOkAction through `owner`.
    newButton(panel, QStringLiteral("FPOkButton"), GuiString(GuiKey("OK")),
              projectAction(owner, &BaseLayoutWinCtlr::FPOkAction));
}

// Nothing built here calls back into the window, so the owner goes unnamed; the table gets its
// name and place but no columns or data source at this point.
void BuildDataFilterPanel(BaseLayoutWinCtlr& /*owner*/, QWidget* nib) {
    const QString title = GuiString(GuiKey("Data Filter Title"));
    QDialog* panel = newSheet(nib, QStringLiteral("dataFilterPanel"), title);
    auto* table = platform::kit::named(new platform::kit::TableView(panel),
                                       QStringLiteral("dataFilterView"), title);
    panel->layout()->addWidget(table);
    newButton(panel, QStringLiteral("dataFilterRemoveButton"), GuiString(GuiKey("Delete")));
}

}  // namespace

void buildEditingPanels(BaseLayoutWinCtlr& owner, QWidget* nib) {
    BuildFilePropertiesPanel(owner, nib);
    BuildDataFilterPanel(owner, nib);
}

}  // namespace gui
