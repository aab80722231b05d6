#include "Platform/Emulator/Text/TextInput.h"

#include <fstream>

namespace platform::emulator {

std::string_view TrimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool ReadTextFile(const std::string& path, std::string* text, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = path + ": cannot be read";
        return false;
    }
    text->assign(kMaxTextFileBytes + 1, '\0');
    in.read(text->data(), static_cast<std::streamsize>(text->size()));
    text->resize(static_cast<size_t>(in.gcount()));
    return true;
}

bool LineReader::Next(std::string_view* line) {
    if (rest_.empty())
        return false;
    ++number_;
    const auto newline = rest_.find('\n');
    *line = rest_.substr(0, newline);
    rest_ = newline == std::string_view::npos ? std::string_view{} : rest_.substr(newline + 1);
    return true;
}

}  // namespace platform::emulator
