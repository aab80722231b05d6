#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Editing/DataOutlineHelpers.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {

using platform::kit::Outlet;

const ProjectOutlets& editingPanelsOutlets() {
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
        Outlet::of<QPushButton>(QStringLiteral("dataFilterAddButton")),
        Outlet::of<QPushButton>(QStringLiteral("dataFilterCloseButton")),
    };
    return outlets;
}

namespace {

void BuildFilePropertiesPanel(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("File Properties Title"));
    QDialog* panel = newSheet(nib, QStringLiteral("FPPanel"), title);
    // The controls are made before the body's layout, which places them.
    auto* body = new QWidget(panel);
    QLabel* icon = newField(body, QStringLiteral("FPIconView"), title);
    icon->setFixedSize(32, 32);
    auto* name =
        platform::kit::named(new platform::kit::TextField(body), QStringLiteral("FPTitleField"),
                             GuiString(GuiKey("Name Label")));
    struct Fact {
        const char* outlet;
        const char* label;
    };
    const Fact facts[] = {{"FPKindField", GuiKey("Kind Label")},
                          {"FPSizeField", GuiKey("Size Label")},
                          {"FPCreatedField", GuiKey("Created Label")},
                          {"FPModifiedField", GuiKey("Modified Label")},
                          {"FPOriginalField", GuiKey("Original Label")}};
    auto* form = new QFormLayout();
    for (const Fact& fact : facts) {
        QLabel* field = newField(body, QString::fromLatin1(fact.outlet), GuiString(fact.label));
        field->setWordWrap(true);
        form->addRow(GuiString(fact.label), field);
    }
    QPushButton* cancel =
        newButton(body, QStringLiteral("FPCancelButton"), GuiString(GuiKey("Cancel")),
                  projectAction(owner, &BaseLayoutWinCtlr::FPCancelAction));
    QPushButton* ok = newButton(body, QStringLiteral("FPOkButton"), GuiString(GuiKey("OK")),
                                projectAction(owner, &BaseLayoutWinCtlr::FPOkAction));
    ok->setDefault(true);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout();
    top->addWidget(icon);
    top->addWidget(name, 1);
    column->addLayout(top);
    column->addLayout(form);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    panel->layout()->addWidget(body);
    panel->setMinimumWidth(460);
}

void BuildDataFilterPanel(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("Data Filter Title"));
    QDialog* panel = newSheet(nib, QStringLiteral("dataFilterPanel"), title);
    auto* table = platform::kit::named(new platform::kit::TableView(panel),
                                       QStringLiteral("dataFilterView"), title);
    dataoutline::InstallDataFilterTable(owner, *table);
    panel->layout()->addWidget(table);
    auto* row = new QWidget(panel);
    QPushButton* add =
        newButton(row, QStringLiteral("dataFilterAddButton"), GuiString(GuiKey("Add Filter")),
                  projectAction(owner, &BaseLayoutWinCtlr::dataFilterAdd));
    QPushButton* remove =
        newButton(row, QStringLiteral("dataFilterRemoveButton"), GuiString(GuiKey("Delete")),
                  projectAction(owner, &BaseLayoutWinCtlr::dataFilterRemove));
    remove->setEnabled(false);
    QPushButton* close =
        newButton(row, QStringLiteral("dataFilterCloseButton"), GuiString(GuiKey("Close")),
                  projectAction(owner, &BaseLayoutWinCtlr::dataFilterClose));
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(close);
    panel->layout()->addWidget(row);
    panel->setMinimumSize(300, 260);
}

}  // namespace

void buildEditingPanels(BaseLayoutWinCtlr& owner, QWidget* nib) {
    BuildFilePropertiesPanel(owner, nib);
    BuildDataFilterPanel(owner, nib);
}

}  // namespace gui
