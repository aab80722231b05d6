#pragma once
// Items a disc holds under names other than their titles, as the burn's plan tells them: the
// lines of the alert that names them before a burn starts.

#include <QString>

#include <cstdint>
#include <vector>

#include "GUI/LeftOut/LeftOutFiles.h"

struct BP_NameChange;

namespace gui {

// The item at `change.path`, named with the file system and the name it gets on the disc.
LeftOutFile renamedOnDisc(const BP_NameChange& change);

// What an alert tells of the changes a plan made: its message with the first lines, and every
// line named (`details`, when the message shortens them). Empty without changes.
struct RenamedOnDiscText {
    QString message;
    QString details;
    bool empty() const { return message.isEmpty(); }
};
RenamedOnDiscText renamedOnDiscText(const std::vector<BP_NameChange>& named, uint64_t total);

}  // namespace gui
