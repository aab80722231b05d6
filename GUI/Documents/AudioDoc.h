#pragma once
// The audio CD document; an imported play list becomes its tracks.

#include "GUI/AudioWindow/AudioWinCtlr.h"
#include "GUI/Documents/LayoutDocument.h"
#include "GUI/PlayListImport/PlayListDocument.h"

namespace gui {

class AudioDoc : public LayoutDocument<AudioWinCtlr>, public PlayListDocument {
  public:
    // Passed on to the window; nothing without one.
    void loadPlayList(const PlayList& playList, const LeftOutFiles& unread, size_t unreadTotal,
                      size_t notKept) override {
        if (AudioWinCtlr* window = layoutWindow())
            window->loadPlayList(playList, unread, unreadTotal, notKept);
    }
};

}  // namespace gui
