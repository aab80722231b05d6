#pragma once
// The window layouts of the erase dialog ("EraseDialog") and of one erase's progress window
// with its completion sheet ("EraseMain").

#include <QString>

namespace gui {

inline const QString kEraseDialogLayout = QStringLiteral("EraseDialog");
inline const QString kEraseMainLayout = QStringLiteral("EraseMain");

// Tags of the erase kinds in quickAndFullEraseSwitch.
inline constexpr int kFullEraseTag = 0;
inline constexpr int kQuickEraseTag = 1;

// Registers both layouts (once).
void registerEraseLayouts();

}  // namespace gui
