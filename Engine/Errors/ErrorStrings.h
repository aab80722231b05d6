#pragma once
// An engine error code and its sense data as the two texts shown to the user.

#include <cstdint>
#include <string>

#include "Base/SenseData.h"

// The title that `sense` gives in place of its code's: what the drive says happened where that
// is the true reason and the code only names the command that met it (a buffer underrun ends
// a write, whose code speaks of refused data). Empty for any other sense and for none.
std::string TitleOfSense(const MMC_SenseData* sense);

// *title = TitleOfSense where it has one, else the English title of `code` (its decimal text
// when the table has none); *message = the sense line. Nothing is written when either
// pointer is null.
void returnErrorStrings(int16_t code, const MMC_SenseData* sense, std::string* title,
                        std::string* message);
