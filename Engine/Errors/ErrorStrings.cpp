/*
 * Builds the two user texts in order of preference: a title drawn from the sense data, then the
 * table entry for the code, then the code's own digits. The table is parsed from built-in text on
 * the first look-up that needs it and is shared by later calls.
 */
#include "Engine/Errors/ErrorStrings.h"

#include <string_view>

#include "Base/Diagnostics.h"
#include "Engine/Sense/SenseText.h"
#include "Platform/Text/StringsTable.h"

std::string_view EnglishErrorTableText();  // the table built into the program

namespace {

const platform::text::StringsTable& EnglishErrorTable() {
    // Initialised once and kept until the program ends, so a failed parse is logged a single time.
    // It leaves an empty table, and code -50 is then titled "-50".
    static const platform::text::StringsTable table = [] {
        std::string error;
        auto parsed = platform::text::StringsTable::Parse(EnglishErrorTableText(), &error);
        if (!parsed) {
            engine::DiagLine("errors: built-in error table unusable: %s", error.c_str());
            return platform::text::StringsTable();
        }
        return *std::move(parsed);
    }();
    return table;
}

}  // namespace

std::string TitleOfSense(const MMC_SenseData* sense) {
    if (sense != nullptr && IsLossOfStreaming(*sense))
        return "Buffer underrun: the recorder ran out of data and stopped writing; the disc may "
               "be unusable.";
    return {};
}

void returnErrorStrings(int16_t code, const MMC_SenseData* sense, std::string* title,
                        std::string* message) {
    if (title == nullptr || message == nullptr)
        return;
    *title = TitleOfSense(sense);
    if (title->empty()) {
        const std::string key = std::to_string(code);
        const std::string* text = EnglishErrorTable().Find(key);
        *title = text != nullptr ? *text : key;
    }
    *message = sense != nullptr ? engine::sense::SenseLine(*sense) : std::string();
}
