#pragma once
// One track of an imported play list, in play-list order.

#include <QString>

#include <vector>

namespace gui {

struct PlayListEntry {
    QString name;      // the track's title
    QString artist;    // empty when the play list names none
    QString location;  // POSIX path of the track's file
};

using PlayList = std::vector<PlayListEntry>;

}  // namespace gui
