#include "GUI/Shell/DocumentMenu.h"

#include <QApplication>
#include <QTimer>

#include <memory>

#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace gui {
namespace {

using platform::kit::Document;
using platform::kit::DocumentController;

// The front document; a beep when there is none.
Document* FrontDocument() {
    Document* document = DocumentController::shared().currentDocument();
    if (document == nullptr)
        platform::kit::beep();
    return document;
}

// The window in front, also when what is in front is its sheet or a dialog over it; with no
// window active (a dialog over it just went), the current document's.
platform::kit::Window* FrontWindow() {
    for (QWidget* shown = QApplication::activeWindow(); shown != nullptr;
         shown = shown->parentWidget() != nullptr ? shown->parentWidget()->window() : nullptr) {
        if (auto* window = dynamic_cast<platform::kit::Window*>(shown))
            return window;
    }
    if (QApplication::activeWindow() != nullptr)
        return nullptr;
    const Document* document = DocumentController::shared().currentDocument();
    return document != nullptr ? document->window() : nullptr;
}

bool IsDocumentWindow(const platform::kit::Window* window) {
    for (const Document* document : DocumentController::shared().documents()) {
        if (document->window() == window)
            return true;
    }
    return false;
}

}  // namespace

void openDocumentFromPanel() {
    auto panel = std::make_shared<platform::kit::OpenPanel>();
    panel->setCanChooseFiles(true);
    panel->setAllowsMultipleSelection(true);
    auto finish = [panel](int code) {
        if (code != platform::kit::kOKButton)
            return;
        // Read on workers; the document controller tells the user about a file it cannot open.
        for (const QString& path : panel->filenames())
            DocumentController::shared().openDocumentWithContentsOfFileInBackground(path, true);
    };
    // A sheet on the front window; the menu's own event is over before the panel waits. One
    // panel at a time: under a sheet or a dialog (a screen reader's action reaches the menu
    // past them) the Open is refused.
    auto* window = FrontWindow();
    if (window != nullptr && window->isVisible()) {
        if (platform::kit::Sheet::refusedUnderModal(window) ||
            panel->beginSheetForDirectory(window, finish))
            return;
    }
    QTimer::singleShot(0, qApp, [panel, finish] { finish(panel->runModal()); });
}

void saveFrontDocument() {
    if (Document* document = FrontDocument())
        document->saveDocument();
}

void saveFrontDocumentAs() {
    if (Document* document = FrontDocument())
        document->saveDocumentAs();
}

void closeFrontDocument() {
    // A window of no document in front (the chooser, a panel) closes as its close key does.
    auto* active = dynamic_cast<platform::kit::Window*>(QApplication::activeWindow());
    if (active != nullptr && !IsDocumentWindow(active)) {
        active->performClose();
        return;
    }
    Document* document = FrontDocument();
    if (document == nullptr)
        return;
    if (platform::kit::Window* window = document->window())
        window->performClose();
}

}  // namespace gui
