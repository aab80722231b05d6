#pragma once
// The live-recording document: before its record is written, the window moves the
// recordings out of the temporary folder to a folder beside the project file.

#include "GUI/Documents/LayoutDocument.h"
#include "GUI/LiveAudioWindow/LiveAudioWinCtlr.h"

namespace gui {

class LiveAudioDoc : public LayoutDocument<LiveAudioWinCtlr> {
  public:
    bool writeToFile(const QString& path, const QString& type) override {
        if (LiveAudioWinCtlr* window = layoutWindow())
            window->keepRecordingsBeside(path);
        return LayoutDocument<LiveAudioWinCtlr>::writeToFile(path, type);
    }
};

}  // namespace gui
