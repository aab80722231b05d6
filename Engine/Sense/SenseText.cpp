/*
 * Turns a drive's sense key, code and qualifier into one English line. SenseLine joins the key's
 * name with the table's text for the code pair, and SCS_GetStringFromSense copies that line into a
 * caller's buffer.
 */
#include "Engine/Sense/SenseText.h"

#include <array>
#include <cstdio>

#include "Engine/Sense/SenseCodeTable.h"

namespace engine::sense {

namespace {

// The key is the index, so the order of the names is fixed. They cover keys 0 to 14; 15 and above
// get the fallback.
const char* SenseKeyName(uint8_t key) {
    static constexpr std::array<const char*, 15> kNames{"No Sense",
                                                        "Recovered Error",
                                                        "Not Ready",
                                                        "Medium Error",
                                                        "Hardware Error",
                                                        "Illegal Request",
                                                        "Unit Attention",
                                                        "Data Protect",
                                                        "Blank Check",
                                                        "Vendor-Specific",
                                                        "Copy Aborted",
                                                        "Aborted Command",
                                                        "Equal (now obsolete)",
                                                        "Volume Overflow",
                                                        "Miscompare"};
    return key < kNames.size() ? kNames[key] : "Unknown Sense Code";
}

}  // namespace

std::string SenseLine(const MMC_SenseData& sense) {
    // All three must be 0. Key 0 with a code still gets the full line, named "No Sense".
    if (sense.key == 0 && sense.code == 0 && sense.qualifier == 0)
        return "No Sense code.";
    const char* pairText = FindSenseCodeText(sense.code, sense.qualifier);
    char line[kSenseTextCapacity];
    // A pair without a text leaves the last place empty: key 5 with such a pair ends in "Illegal
    // Request, )".
    std::snprintf(line, sizeof line, "((%02xh, %02xh, %02xh), %s, %s)", sense.key, sense.code,
                  sense.qualifier, SenseKeyName(sense.key), pairText != nullptr ? pairText : "");
    return line;
}

}  // namespace engine::sense

char* SCS_GetStringFromSense(const MMC_SenseData* sense, char* out) {
    if (out == nullptr)
        return out;
    const std::string line = sense != nullptr ? engine::sense::SenseLine(*sense) : std::string();
    // The "%s" keeps a percent sign in the line from being read as a format, and a longer line
    // would be cut to 255 characters.
    std::snprintf(out, kSenseTextCapacity, "%s", line.c_str());
    return out;
}
