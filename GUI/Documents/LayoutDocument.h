#pragma once
// The document of every project kind: one template over the kind's window controller. The
// document holds the project record, makes the one window and lets it write a fresh record
// on save (ProjectDocument); which keys a record holds is the window's business.

#include <memory>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"

namespace gui {

// What a kind's document works out of a read project on its worker: the window's
// kLayoutsAheadStep, where it has one.
template <class WinCtlr>
constexpr LayoutsAheadStep layoutsAheadStepOf() {
    if constexpr (requires { WinCtlr::kLayoutsAheadStep; })
        return WinCtlr::kLayoutsAheadStep;
    else
        return nullptr;
}

template <class WinCtlr>
class LayoutDocument : public ProjectDocument {
  public:
    LayoutDocument()
        : ProjectDocument(
              []() -> std::unique_ptr<BaseLayoutWinCtlr> { return std::make_unique<WinCtlr>(); },
              WinCtlr::kLayoutRecordItems, WinCtlr::kAudioTracksMeasuredAhead,
              layoutsAheadStepOf<WinCtlr>(), WinCtlr::kVideoTracksScannedAhead) {}

    // The document's window controller, null before makeWindowControllers.
    WinCtlr* layoutWindow() const { return dynamic_cast<WinCtlr*>(projectWindow()); }
};

}  // namespace gui
