#pragma once
// The live-recording document: before its record is written, the window moves the
// recordings out of the temporary folder to a folder beside the project file. Asked whether
// it may close (quitting asks so first), it ends a running recording as the record button
// does, so that the take becomes a track and the save question covers it.

#include "GUI/Documents/LayoutDocument.h"
#include "GUI/LiveAudioWindow/LiveAudioWinCtlr.h"

namespace gui {

class LiveAudioDoc : public LayoutDocument<LiveAudioWinCtlr> {
  public:
    QString fileToWrite(const QString& path) override {
        if (LiveAudioWinCtlr* window = layoutWindow())
            window->keepRecordingsBeside(path);
        return path;
    }
    bool canClose() override {
        if (LiveAudioWinCtlr* window = layoutWindow(); window != nullptr && window->isRecording())
            window->LA_doStopRecord(nullptr);
        return LayoutDocument<LiveAudioWinCtlr>::canClose();
    }
};

}  // namespace gui
