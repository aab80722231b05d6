/*
 * Reads bounded text files and hands out their lines as views into the caller's text, without
 * copying. That text must stay alive and unchanged while a LineReader or its lines are in use.
 */
#include "Platform/Emulator/Text/TextInput.h"

#include "Base/OutsideFile.h"

namespace platform::emulator {

std::string_view TrimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool ReadTextFile(const std::string& path, std::string* text, std::string* error) {
    const OutsideFileError why = ReadOutsideFile(path, kMaxTextFileBytes, *text);
    if (why == OutsideFileError::None)
        return true;
    if (error)
        *error = why == OutsideFileError::TooLarge
                     ? path + ": file too large (at most " + std::to_string(kMaxTextFileBytes) +
                           " bytes)"
                     : path + ": cannot be read (" + OutsideFileErrorText(why) + ")";
    return false;
}

bool LineReader::Next(std::string_view* line) {
    if (rest_.empty())
        return false;
    ++number_;
    const auto newline = rest_.find('\n');
    *line = rest_.substr(0, newline);
    // A newline at the very end starts no further line: "a\n" gives one line, while "a\n\nb" gives
    // three, the second empty.
    rest_ = newline == std::string_view::npos ? std::string_view{} : rest_.substr(newline + 1);
    return true;
}

}  // namespace platform::emulator
