/*
 * Describes the updater window in code and hands that description to the layout registry under
 * kDriveUpdaterLayout. Registration stores Build together with a table of typed outlets; when
 * Build runs, it makes the main window and then, through MakeConnectPanel, a dialog with a
 * progress bar as the window's child. The object names set while building are the ones the outlet
 * table repeats, so the two have to change together. Both buttons take their actions from the
 * controller passed in as owner.
 */
#include "GUI/DriveInfo/DriveUpdaterLayout.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "GUI/DriveInfo/DBUpdaterWindowController.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace gui {
namespace {

using namespace platform::kit;

// The dialog is a child of the window, and the label, bar and button are children of the dialog,
// so Qt deletes them along with the window. Nothing here shows the dialog.
QDialog* MakeConnectPanel(Window* window, WindowController& owner) {
    auto* panel = named(new QDialog(window), QStringLiteral("connectPanel"),
                        GuiString(GuiKey("Drive Updater Title")));
    auto* column = new QVBoxLayout(panel);
    auto* text = named(new QLabel(panel), QStringLiteral("textField"));
    text->setWordWrap(true);
    text->setMinimumWidth(360);
    auto* bar = named(new QProgressBar(panel), QStringLiteral("progressBar"),
                      GuiString(GuiKey("Downloading BDB")));
    bar->setTextVisible(false);
    auto* ok = named(new QPushButton(GuiString(GuiKey("OK")), panel), QStringLiteral("okButton"));
    setAction(ok, owner.action(QStringLiteral("okAction")));
    // The string is the Escape character, so that key triggers okAction as a click does.
    setKeyEquivalent(ok, QStringLiteral("\x1b"));
    column->addWidget(text);
    column->addWidget(bar);
    column->addWidget(ok, 0, Qt::AlignRight);
    return panel;
}

std::unique_ptr<Window> Build(WindowController& owner) {
    auto window = std::make_unique<Window>();
    window->setObjectName(QStringLiteral("driveUpdaterWindow"));
    window->setTitle(GuiString(GuiKey("Drive Updater Title")));
    auto* column = new QVBoxLayout(window.get());
    auto* message = named(new QLabel(GuiString(GuiKey("Drive Updater Message")), window.get()),
                          QStringLiteral("bdbTitleMsgField"));
    message->setWordWrap(true);
    auto* update = named(new QPushButton(GuiString(GuiKey("Update")), window.get()),
                         QStringLiteral("updateButton"));
    setAction(update, owner.action(QStringLiteral("updateDatabaseFile")));
    column->addWidget(message);
    column->addWidget(update, 0, Qt::AlignRight);
    window->setMinimumWidth(420);
    // The returned pointer can be dropped: the window already owns the panel as its parent.
    MakeConnectPanel(window.get(), owner);
    return window;
}

}  // namespace

void registerDriveUpdaterLayout() {
    LayoutRegistry& registry = LayoutRegistry::shared();
    if (registry.contains(kDriveUpdaterLayout))
        return;
    registry.add(kDriveUpdaterLayout,
                 {
                     Outlet::of<QLabel>(QStringLiteral("bdbTitleMsgField")),
                     Outlet::of<QPushButton>(QStringLiteral("updateButton")),
                     Outlet::of<QPushButton>(QStringLiteral("okButton")),
                     Outlet::of<QDialog>(QStringLiteral("connectPanel")),
                     Outlet::of<QProgressBar>(QStringLiteral("progressBar")),
                     Outlet::of<QLabel>(QStringLiteral("textField")),
                 },
                 Build);
}

}  // namespace gui
