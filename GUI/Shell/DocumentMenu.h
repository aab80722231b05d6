#pragma once
// The File menu's document items: Open... asks for project files, Save, Save As... and Close
// act on the front document (the one opened or activated last).

namespace gui {

void openDocumentFromPanel();
void saveFrontDocument();
void saveFrontDocumentAs();
// As the window's close button: a busy window refuses, an edited one asks first.
void closeFrontDocument();

}  // namespace gui
