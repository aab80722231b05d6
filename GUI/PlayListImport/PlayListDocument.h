#pragma once
// A document that takes an imported play list: the audio CD document.

#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/PlayListImport/PlayListEntry.h"

namespace gui {

class PlayListDocument {
  public:
    virtual ~PlayListDocument() = default;
    // Adds one track per entry whose file exists, and names what it leaves out with
    // `unread`, the list's rows that gave no entry, of `unreadTotal` such rows, and
    // `notKept` entries read and counted only, past those a disc can hold.
    virtual void loadPlayList(const PlayList& playList, const LeftOutFiles& unread = {},
                              size_t unreadTotal = 0, size_t notKept = 0) = 0;
};

}  // namespace gui
