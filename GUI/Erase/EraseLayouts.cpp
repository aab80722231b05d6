/*
 * Builds the erase dialog and the progress window in code and registers both builders under their
 * layout names. A control is known by its name alone: the builder gives it, the outlet list
 * declares it with its type, and the controller asks for it by the same text, so a name must
 * change in all these places together. Buttons find their actions by name in the owner, which
 * therefore has to add them before its window is built.
 */
#include "GUI/Erase/EraseLayouts.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/Matrix.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"

namespace gui {
namespace {

using namespace platform::kit;

// The smallest width of the dialog; the progress window derives its own from it.
constexpr int kEraseWindowWidth = 420;

// `key` selects the shown text, `outlet` is the name the controller finds the button by, and
// `actionName` must be one the owner has already added. The parent widget owns the button.
QPushButton* EraseButton(WindowController& owner, QWidget* parent, const char* key,
                         const char* outlet, const char* actionName) {
    auto* button = named(new QPushButton(GuiString(key), parent), QString::fromLatin1(outlet));
    setAction(button, owner.action(QString::fromLatin1(actionName)));
    return button;
}

// The label starts empty and is filled by the controller. Its text can be selected with the mouse,
// so a user can copy it.
QLabel* FieldLabel(QWidget* parent, const char* outlet) {
    auto* label = named(new QLabel(parent), QString::fromLatin1(outlet));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The children get the window as parent and are deleted with it, so the raw pointers here need no
// clean-up. The window is returned without being shown.
std::unique_ptr<Window> BuildEraseDialog(WindowController& owner) {
    auto window = std::make_unique<Window>();
    window->setObjectName(QStringLiteral("eraseDialog"));
    window->setTitle(GuiString(GuiKey("Erase Title")));
    auto* column = new QVBoxLayout(window.get());
    auto* form = new QFormLayout();
    const QString recorder = GuiString(GuiKey("Recorder Label"));
    // The pop-up stays empty here; EraseController::deviceListDidChange fills it from the drive
    // list.
    auto* popUp =
        named(new PopUpButton(window.get()), QStringLiteral("srcDrivePopUpButton"), recorder);
    setAction(popUp, owner.action(QStringLiteral("updateSourceDrive")));
    form->addRow(recorder, popUp);
    auto* kinds = named(new Matrix(window.get()), QStringLiteral("quickAndFullEraseSwitch"),
                        GuiString(GuiKey("Erase Kind Label")));
    kinds->addCell(GuiString(GuiKey("Quick Erase")), kQuickEraseTag);
    kinds->addCell(GuiString(GuiKey("Full Erase")), kFullEraseTag);
    // Quick erase is preselected to agree with the initial quickErase_ of EraseController. The
    // selection is made before the action is attached, so it cannot run setEraseMode while the
    // window is still being built.
    kinds->selectCellWithTag(kQuickEraseTag);
    setAction(kinds, owner.action(QStringLiteral("setEraseMode")));
    form->addRow(GuiString(GuiKey("Erase Kind Label")), kinds);
    column->addLayout(form);
    // This line sits outside the form, so it has no caption and can use the full width for the
    // sentence about the disc.
    column->addWidget(FieldLabel(window.get(), "discStatusField"));
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(
        EraseButton(owner, window.get(), GuiKey("Eject"), "ejectButton", "ejectDisc"));
    // The stretch takes the free space, which leaves Eject at the left and moves Cancel and Start
    // to the right.
    buttons->addStretch();
    QPushButton* cancel =
        EraseButton(owner, window.get(), GuiKey("Cancel"), "cancelDialogButton", "cancelDialog");
    // The escape character makes this the button for the Esc key; Start gets Return below.
    setKeyEquivalent(cancel, QStringLiteral("\x1b"));
    buttons->addWidget(cancel);
    QPushButton* start =
        EraseButton(owner, window.get(), GuiKey("Start Erase"), "startEraseButton", "startErase");
    setKeyEquivalent(start, QStringLiteral("\r"));
    buttons->addWidget(start);
    column->addLayout(buttons);
    window->setMinimumWidth(kEraseWindowWidth);
    return window;
}

// The sheet is a child of the progress window and is deleted with it, but as a dialog it takes no
// place in that window's column.
void BuildCompletionSheet(WindowController& owner, Window* window) {
    auto* sheet = named(new QDialog(window), QStringLiteral("eraseCompleteWindow"),
                        GuiString(GuiKey("Erase Completed")));
    auto* column = new QVBoxLayout(sheet);
    auto* message = named(new QLabel(sheet), QStringLiteral("eraseCompleteMsg"));
    // The message holds two lines, the result and the elapsed time, and wraps when a translation
    // is longer than the sheet is wide.
    message->setWordWrap(true);
    column->addWidget(message);
    QPushButton* ok =
        EraseButton(owner, sheet, GuiKey("OK"), "eraseCompleteButton", "eraseCompleteOK");
    setKeyEquivalent(ok, QStringLiteral("\r"));
    column->addWidget(ok, 0, Qt::AlignRight);
    // The sheet stays out of sight until EraseMainController::Complete opens it.
    sheet->hide();
}

// Recorder and erase kind are filled in once when a run starts, while the elapsed time is
// rewritten as the run goes on. Each run builds its own window, so several can be open side by
// side.
std::unique_ptr<Window> BuildEraseMain(WindowController& owner) {
    auto window = std::make_unique<Window>();
    window->setObjectName(QStringLiteral("eraseProgressWindow"));
    window->setTitle(GuiString(GuiKey("Erase Progress Title")));
    auto* column = new QVBoxLayout(window.get());
    auto* form = new QFormLayout();
    form->addRow(GuiString(GuiKey("Recorder Label")),
                 FieldLabel(window.get(), "recorderNameField"));
    form->addRow(GuiString(GuiKey("Erase Kind Label")),
                 FieldLabel(window.get(), "typeOfEraseField"));
    form->addRow(GuiString(GuiKey("Time Elapsed Label")),
                 FieldLabel(window.get(), "timeElapsedField"));
    column->addLayout(form);
    auto* bar = named(new QProgressBar(window.get()), QStringLiteral("eraseProgressBar"),
                      GuiString(GuiKey("Erase Progress Title")));
    // The run shows the bar as indeterminate, so there is no percentage to print.
    bar->setTextVisible(false);
    column->addWidget(bar);
    // The sheet has to be built along with the window, because its controls are in the same outlet
    // list.
    BuildCompletionSheet(owner, window.get());
    // 420 - 60 gives a smallest width of 360, a little narrower than the dialog it is placed
    // under.
    window->setMinimumWidth(kEraseWindowWidth - 60);
    // The run goes on until its completion sheet is answered.
    window->setWindowFlag(Qt::WindowCloseButtonHint, false);
    return window;
}

}  // namespace

// The constructors of both controllers call this, so it runs again with every erase; the
// contains() tests keep a layout from being added twice.
void registerEraseLayouts() {
    LayoutRegistry& registry = LayoutRegistry::shared();
    if (!registry.contains(kEraseDialogLayout)) {
        // Each type here must be the one the controller names in outlet<T>() and the one the
        // builder creates.
        registry.add(kEraseDialogLayout,
                     {
                         Outlet::of<PopUpButton>(QStringLiteral("srcDrivePopUpButton")),
                         Outlet::of<Matrix>(QStringLiteral("quickAndFullEraseSwitch")),
                         Outlet::of<QPushButton>(QStringLiteral("startEraseButton")),
                         Outlet::of<QPushButton>(QStringLiteral("cancelDialogButton")),
                         Outlet::of<QPushButton>(QStringLiteral("ejectButton")),
                         Outlet::of<QLabel>(QStringLiteral("discStatusField")),
                     },
                     BuildEraseDialog);
    }
    if (!registry.contains(kEraseMainLayout)) {
        registry.add(kEraseMainLayout,
                     {
                         Outlet::of<Window>(QStringLiteral("eraseProgressWindow")),
                         Outlet::of<QLabel>(QStringLiteral("recorderNameField")),
                         Outlet::of<QLabel>(QStringLiteral("typeOfEraseField")),
                         Outlet::of<QLabel>(QStringLiteral("timeElapsedField")),
                         Outlet::of<QProgressBar>(QStringLiteral("eraseProgressBar")),
                         Outlet::of<QDialog>(QStringLiteral("eraseCompleteWindow")),
                         Outlet::of<QLabel>(QStringLiteral("eraseCompleteMsg")),
                         Outlet::of<QPushButton>(QStringLiteral("eraseCompleteButton")),
                     },
                     BuildEraseMain);
    }
}

}  // namespace gui
