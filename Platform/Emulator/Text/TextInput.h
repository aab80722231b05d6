#pragma once
// Small text files from outside (drive descriptions, cue sheets): read with a size limit and
// walked line by line with the line numbers that error messages name.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::emulator {

// Largest text file the emulator reads.
inline constexpr size_t kMaxTextFileBytes = 1 << 20;
// Longest line it accepts.
inline constexpr size_t kMaxTextLineBytes = 4096;

// Blanks, tabs and carriage returns cut from both ends.
std::string_view TrimBlanks(std::string_view s);

// A regular file of at most kMaxTextFileBytes, read whole; false with `error` naming the file
// and the reason otherwise.
bool ReadTextFile(const std::string& path, std::string* text, std::string* error);

class LineReader {
  public:
    explicit LineReader(std::string_view text) : rest_(text) {}
    // The next line without its newline; false at the end.
    bool Next(std::string_view* line);
    size_t Number() const { return number_; }

  private:
    std::string_view rest_;
    size_t number_ = 0;
};

}  // namespace platform::emulator
