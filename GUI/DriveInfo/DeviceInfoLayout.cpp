/*
 * Builds the drive information window in code and registers the builder under the layout name that
 * DeviceInfoController passes to its base class. Widgets and actions are tied to the controller by
 * name only. A renamed widget must therefore change in the builder, in the outlet list at the end
 * and in the controller's outlet calls.
 */
#include "GUI/DriveInfo/DeviceInfoLayout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "GUI/DriveInfo/DeviceInfoController.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace gui {
namespace {

using namespace platform::kit;

// A label and the field it names, on one row of `grid`.
QLabel* AddField(QGridLayout* grid, QWidget* parent, const char* labelKey, const QString& outlet) {
    // An empty QGridLayout already counts one row, so the first field lands on row 1 and the next
    // on row 2.
    const int row = grid->rowCount();
    const QString title = GuiString(labelKey);
    auto* label = new QLabel(title, parent);
    auto* field = named(new QLabel(parent), outlet, title);
    // Lets the user select the value with the mouse and copy it.
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    return field;
}

TableView* MakeTable(QWidget* parent) {
    auto* table = named(new TableView(parent), QStringLiteral("deviceInfoView"),
                        GuiString(GuiKey("Drive Info Table")));
    // The controller compares the column identifiers to choose between property and value; the
    // titles are only for display.
    table->addTableColumn({kDeviceInfoColumn, GuiString(GuiKey("Drive Info Property Column"))},
                          200);
    table->addTableColumn({kSupportedColumn, GuiString(GuiKey("Drive Info Value Column"))}, 260);
    // The value column takes the width left over, so 260 is only its starting width.
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    // Eleven default row heights, one more than the ten properties, plus 8 pixels: with rows of 30
    // that is 338.
    table->setMinimumHeight(table->verticalHeader()->defaultSectionSize() * 11 + 8);
    return table;
}

std::unique_ptr<Window> Build(WindowController& owner) {
    auto window = std::make_unique<Window>();
    window->setObjectName(QStringLiteral("deviceInfoWindow"));
    window->setTitle(GuiString(GuiKey("Drive Info Title")));
    auto* column = new QVBoxLayout(window.get());

    // Made without a parent; addLayout hands it to the column, and so to the window.
    auto* top = new QHBoxLayout();
    const QString recorder = GuiString(GuiKey("Drive Info Recorder Label"));
    auto* popUp =
        named(new PopUpButton(window.get()), QStringLiteral("deviceDriveButton"), recorder);
    // The action is looked up by name, so the controller has to add it before the window is built,
    // as its constructor does.
    setAction(popUp, owner.action(QStringLiteral("changedDeviceDrive")));
    auto* popUpLabel = new QLabel(recorder, window.get());
    popUpLabel->setBuddy(popUp);
    auto* refresh = named(new QPushButton(GuiString(GuiKey("Refresh")), window.get()),
                          QStringLiteral("refreshButton"));
    setAction(refresh, owner.action(QStringLiteral("refreshDeviceList")));
    top->addWidget(popUpLabel);
    top->addWidget(popUp, 1);
    top->addWidget(refresh);
    column->addLayout(top);

    auto* status = new QGridLayout();
    AddField(status, window.get(), GuiKey("Drive Info Status Label"),
             QStringLiteral("deviceStatusField"));
    status->setColumnStretch(1, 1);
    column->addLayout(status);
    // The only part of the column with a stretch, so the table takes the extra height when the
    // window grows.
    column->addWidget(MakeTable(window.get()), 1);

    auto* facts = new QGridLayout();
    AddField(facts, window.get(), GuiKey("Drive Info DDS Label"),
             QStringLiteral("DDSSupportField"));
    AddField(facts, window.get(), GuiKey("Drive Info BDB Label"),
             QStringLiteral("bdbVersionField"));
    facts->setColumnStretch(1, 1);
    column->addLayout(facts);

    auto* close = named(new QPushButton(GuiString(GuiKey("Close")), window.get()),
                        QStringLiteral("closeButton"));
    setAction(close, owner.action(QStringLiteral("closeDeviceInfo")));
    // "\x1b" is the Escape character, so that key presses this button.
    setKeyEquivalent(close, QStringLiteral("\x1b"));
    column->addWidget(close, 0, Qt::AlignRight);
    window->setMinimumWidth(520);
    return window;
}

}  // namespace

void registerDeviceInfoLayout() {
    LayoutRegistry& registry = LayoutRegistry::shared();
    // Each controller's constructor calls this, so a repeated call must leave the first entry
    // alone.
    if (registry.contains(kDeviceInfoLayout))
        return;
    // The types here have to agree with those in the controller's outlet calls, such as QLabel for
    // "deviceStatusField".
    registry.add(kDeviceInfoLayout,
                 {
                     Outlet::of<PopUpButton>(QStringLiteral("deviceDriveButton")),
                     Outlet::of<QLabel>(QStringLiteral("deviceStatusField")),
                     Outlet::of<QPushButton>(QStringLiteral("closeButton")),
                     Outlet::of<QLabel>(QStringLiteral("bdbVersionField")),
                     Outlet::of<QLabel>(QStringLiteral("DDSSupportField")),
                     Outlet::of<TableView>(QStringLiteral("deviceInfoView")),
                 },
                 Build);
}

}  // namespace gui
