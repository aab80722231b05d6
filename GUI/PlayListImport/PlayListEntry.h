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

// What a reading read beside its entries and cannot offer as entries: the rows of the text
// export (its lines, the header line 1) or the items of the XML one (from 1) that give none,
// the first kNamedUnreadRows of them by number and all of them counted, and the usable
// entries read past those it keeps, counted.
inline constexpr size_t kNamedUnreadRows = 100;
struct PlayListLeftOut {
    std::vector<size_t> unreadRows;
    size_t unreadCount = 0;
    size_t notKept = 0;
    void Unread(size_t row) {
        if (unreadRows.size() < kNamedUnreadRows)
            unreadRows.push_back(row);
        ++unreadCount;
    }
};

}  // namespace gui
