#pragma once
// Layouts the Kit's tests build: a small test window and a gallery of every control.

#include <QString>

namespace testsupport {

inline const QString kTestWindowLayout = QStringLiteral("KitTestWindow");
inline const QString kGalleryLayout = QStringLiteral("KitGallery");

// Registers both layouts with the shared registry (once).
void registerTestLayouts();

}  // namespace testsupport
