#pragma once
// Texts of the windows. Every key of the "GUIMsgs" table is written through GuiKey so that
// a test can find each one and check that the English table has it.

#include <QString>

namespace gui {

inline constexpr const char* kGUIMsgsTable = "GUIMsgs";
inline constexpr const char* kEngineErrorMsgsTable = "EngineErrorMsgs";

consteval const char* GuiKey(const char* key) {
    return key;
}

// The text of `key` in "GUIMsgs"; the key itself when the table lacks it.
QString GuiString(const char* key);

}  // namespace gui
