#pragma once
// The disc information window ("DiscInfo"): drive, disc facts, the track table, the commands,
// and its two sheets (CD-Text and extraction progress).

#include <QString>

namespace gui {

inline const QString kDiscInfoLayout = QStringLiteral("DiscInfo");

// Registers the layout (once).
void registerDiscInfoLayout();

}  // namespace gui
