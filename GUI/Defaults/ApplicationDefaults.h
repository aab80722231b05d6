#pragma once
// The registered values of the settings, handed to the store before any window exists.

#include <QVariantMap>

namespace platform::kit {
class UserDefaults;
}

namespace gui {

// The 28 registered keys with their values; the filter list's texts come from "GUIMsgs".
QVariantMap applicationDefaults();
void registerApplicationDefaults(platform::kit::UserDefaults& defaults);

}  // namespace gui
