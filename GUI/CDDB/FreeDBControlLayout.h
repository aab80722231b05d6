#pragma once

#include <QString>

namespace gui {

inline const QString kFreeDBControlLayout = QStringLiteral("FreeDBControl");

// Registers the CDDB status window's layout (once).
void registerFreeDBControlLayout();

}  // namespace gui
