#pragma once
// A document that takes an imported play list: the audio CD document.

#include "GUI/PlayListImport/PlayListEntry.h"

namespace gui {

class PlayListDocument {
  public:
    virtual ~PlayListDocument() = default;
    // Adds one track per entry whose file exists.
    virtual void loadPlayList(const PlayList& playList) = 0;
};

}  // namespace gui
