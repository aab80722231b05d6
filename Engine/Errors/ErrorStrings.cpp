#include "Engine/Errors/ErrorStrings.h"

#include <string_view>

#include "Base/Diagnostics.h"
#include "Engine/Sense/SenseText.h"
#include "Platform/Text/StringsTable.h"

std::string_view EnglishErrorTableText();  // the table built into the program

namespace {

const platform::text::StringsTable& EnglishErrorTable() {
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

// The sense line, after what it means to the user where a bare line would hide it.
std::string SenseMessage(const MMC_SenseData& sense) {
    const std::string line = engine::sense::SenseLine(sense);
    if (IsLossOfStreaming(sense))
        return "Buffer underrun: the recorder ran out of data and stopped writing; the disc may "
               "be unusable. " +
               line;
    return line;
}

}  // namespace

void returnErrorStrings(int16_t code, const MMC_SenseData* sense, std::string* title,
                        std::string* message) {
    if (title == nullptr || message == nullptr)
        return;
    const std::string key = std::to_string(code);
    const std::string* text = EnglishErrorTable().Find(key);
    *title = text != nullptr ? *text : key;
    *message = sense != nullptr ? SenseMessage(*sense) : std::string();
}
