#include "Platform/Emulator/Text/TextInput.h"

#include <algorithm>

#include "Platform/Emulator/Media/ImageFile.h"

namespace platform::emulator {

std::string_view TrimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool ReadTextFile(const std::string& path, std::string* text, std::string* error) {
    std::string why;
    auto file = ImageFile::Open(path, &why);
    text->assign(
        static_cast<size_t>(std::min<uint64_t>(file ? file->Size() : 0, kMaxTextFileBytes + 1)),
        '\0');
    if (!file || !file->ReadAt(0, text->data(), text->size())) {
        if (error)
            *error = path + ": cannot be read";
        return false;
    }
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
