#pragma once
// The documents' own texts. Each key is the English text itself, in the default string
// table, so a table without it still shows a sentence.

#include <QString>

#include <initializer_list>

#include "Platform/Kit/Core/Resources/Format.h"

namespace platform::kit {

// The text of `key` in the default table, formatted with `args`.
QString documentText(const char* key, std::initializer_list<FormatArg> args = {});

}  // namespace platform::kit
