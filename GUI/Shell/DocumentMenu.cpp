#include "GUI/Shell/DocumentMenu.h"

#include <QApplication>

#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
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

bool IsDocumentWindow(const platform::kit::Window* window) {
    for (const Document* document : DocumentController::shared().documents()) {
        if (document->window() == window)
            return true;
    }
    return false;
}

}  // namespace

void openDocumentFromPanel() {
    platform::kit::OpenPanel panel;
    panel.setCanChooseFiles(true);
    panel.setAllowsMultipleSelection(true);
    if (panel.runModal() != platform::kit::kOKButton)
        return;
    // The document controller tells the user about a file it cannot open.
    for (const QString& path : panel.filenames())
        DocumentController::shared().openDocumentWithContentsOfFile(path, true);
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
