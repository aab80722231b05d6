/*
 * Looks a key, read as UTF-8, up in the main bundle's table for window texts.
 */
#include "GUI/Strings/GuiStrings.h"

#include "Platform/Kit/Core/Resources/Bundle.h"

namespace gui {

QString GuiString(const char* key) {
    return platform::kit::Bundle::main().localizedString(QString::fromUtf8(key),
                                                         QString::fromLatin1(kGUIMsgsTable));
}

}  // namespace gui
