#pragma once

#include <QString>

namespace gui {

inline const QString kPreferenceDialogLayout = QStringLiteral("PreferenceDialog");

// Registers the preferences window's layout (once).
void registerPreferenceDialogLayout();

}  // namespace gui
