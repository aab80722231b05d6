#pragma once
// An engine error code and its sense data as the two texts shown to the user.

#include <cstdint>
#include <string>

#include "Base/SenseData.h"

// *title = the English title of `code` (its decimal text when the table has none), *message =
// the sense line. Nothing is written when either pointer is null.
void returnErrorStrings(int16_t code, const MMC_SenseData* sense, std::string* title,
                        std::string* message);
