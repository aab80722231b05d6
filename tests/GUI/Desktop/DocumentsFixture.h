#pragma once
// The program's project documents over emulated recorders, every window they open closed at
// the end of the test with its workers gone.

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "tests/GUI/ProjectWindow/support/WindowFixture.h"

namespace desktoptest {

class DocumentsFixture : public projectwindowtest::WindowFixture<gui::BaseLayoutWinCtlr> {
  protected:
    ~DocumentsFixture() override {
        platform::kit::DocumentController::shared().closeAllDocuments();
        Until([] { return platform::kit::liveWorkers() == 0; }, "workers ended");
    }
};

}  // namespace desktoptest
