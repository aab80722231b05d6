/*
 * Builds the menu bar that a window carries and routes what the user chooses in it.
 * setMainMenuActions keeps the current functions in one shared store, and mainMenuActions hands
 * out fixed forwarders that look into that store at the moment of choice. A bar made from the
 * forwarders by attachMainMenu can thus exist before the store is filled and follows later changes
 * to it. Open, Import, Close, Save and Save As bypass the store and call free functions. The
 * Recorder menu starts disabled in each bar, so enableMenusAfterLaunch has to be called for each
 * window.
 */
#include "GUI/Shell/MainMenu.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>

#include "GUI/PlayListImport/PlayListImportAction.h"
#include "GUI/Shell/DocumentMenu.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Keyboard/Mnemonics.h"

namespace gui {
namespace {

// Menu texts as the string table has them (an '&' is an ampersand); the finished bar gets
// its mnemonics, none twice in a menu.
using platform::kit::escapedForMenu;

// The key serves twice: it finds the shown text, and unchanged it is the item's object name, which
// stays the same in any language.
void AddItem(QMenu* menu, const char* key, const std::function<void()>& action,
             QKeySequence shortcut = {}) {
    QAction* item = menu->addAction(escapedForMenu(GuiString(key)));
    item->setObjectName(QString::fromUtf8(key));
    item->setShortcut(shortcut);
    QObject::connect(item, &QAction::triggered, item, [action] {
        // Calling an empty std::function throws, so an item without an action does nothing
        // instead.
        if (action)
            action();
    });
}

MenuActions& SharedActions() {
    // Made on the first call, with each function empty until setMainMenuActions assigns the set.
    static MenuActions actions;
    return actions;
}

}  // namespace

const MenuActions& mainMenuActions() {
    // Each item asks for the action when chosen, so a menu never calls a delegate that is gone.
    static const MenuActions forwarding = [] {
        using Member = std::function<void()> MenuActions::*;
        // Takes a pointer to the member, not the function in it, so the lookup waits until the
        // item is chosen: the forwarder for quit reads SharedActions().quit on each call.
        auto forward = [](Member member) {
            return [member] {
                // Calls a copy, so an action that itself sets new menu actions does not destroy
                // the function that is running.
                if (const std::function<void()> action = SharedActions().*member)
                    action();
            };
        };
        // Matched by position: the order has to be that of the fields in MenuActions. They share
        // one type, so the compiler accepts two swapped entries.
        return MenuActions{
            forward(&MenuActions::newDocument),        forward(&MenuActions::quit),
            forward(&MenuActions::showAbout),          forward(&MenuActions::viewLogFile),
            forward(&MenuActions::clearLogFile),       forward(&MenuActions::showDeviceInfoPanel),
            forward(&MenuActions::showDBUpdaterPanel), forward(&MenuActions::showPreferencePanel),
            forward(&MenuActions::showDiscInfoPanel),  forward(&MenuActions::showErasePanel),
        };
    }();
    return forwarding;
}

void setMainMenuActions(MenuActions actions) {
    SharedActions() = std::move(actions);
}

QMenuBar* attachMainMenu(QWidget* window, const MenuActions& actions) {
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("mainMenu"));
    QMenu* file = bar->addMenu(escapedForMenu(GuiString(GuiKey("File Menu"))));
    file->setObjectName(QStringLiteral("fileMenu"));
    AddItem(file, GuiKey("New Menu Item"), actions.newDocument, QKeySequence::New);
    // The document items act on the front document, whichever window shows the menu.
    AddItem(file, GuiKey("Open Menu Item"), openDocumentFromPanel, QKeySequence::Open);
    AddItem(file, GuiKey("Import Playlist Menu Item"), importPlaylist);
    file->addSeparator();
    AddItem(file, GuiKey("Close Menu Item"), closeFrontDocument, QKeySequence::Close);
    AddItem(file, GuiKey("Save Menu Item"), saveFrontDocument, QKeySequence::Save);
    AddItem(file, GuiKey("Save As Menu Item"), saveFrontDocumentAs, QKeySequence::SaveAs);
    file->addSeparator();
    // Some platforms define no standard key for Preferences; the item then has no shortcut.
    AddItem(file, GuiKey("Preferences Menu Item"), actions.showPreferencePanel,
            QKeySequence::Preferences);
    file->addSeparator();
    AddItem(file, GuiKey("Quit Menu Item"), actions.quit, QKeySequence::Quit);
    QMenu* recorder = bar->addMenu(escapedForMenu(GuiString(GuiKey("Recorder Menu"))));
    // enableMenusAfterLaunch finds the menu by this name, so both strings must change together.
    recorder->setObjectName(QStringLiteral("recorderMenu"));
    recorder->menuAction()->setEnabled(false);
    AddItem(recorder, GuiKey("Drive Information Menu Item"), actions.showDeviceInfoPanel);
    AddItem(recorder, GuiKey("Update Drive Database Menu Item"), actions.showDBUpdaterPanel);
    recorder->addSeparator();
    AddItem(recorder, GuiKey("Disc Information Menu Item"), actions.showDiscInfoPanel);
    AddItem(recorder, GuiKey("Erase Menu Item"), actions.showErasePanel);
    QMenu* help = bar->addMenu(escapedForMenu(GuiString(GuiKey("Help Menu"))));
    help->setObjectName(QStringLiteral("helpMenu"));
    AddItem(help, GuiKey("About Menu Item"), actions.showAbout);
    help->addSeparator();
    AddItem(help, GuiKey("View Log Menu Item"), actions.viewLogFile);
    AddItem(help, GuiKey("Clear Log Menu Item"), actions.clearLogFile);
    // Comes after the last item, since the letters are chosen among the texts present at this
    // point.
    platform::kit::setUniqueMnemonics(bar);
    if (QLayout* layout = window->layout())
        layout->setMenuBar(bar);
    return bar;
}

void enableMenusAfterLaunch(QWidget* window) {
    // The search descends through the bar to the menu; a window without the menus is left alone.
    if (auto* recorder = window->findChild<QMenu*>(QStringLiteral("recorderMenu")))
        recorder->menuAction()->setEnabled(true);
}

}  // namespace gui
