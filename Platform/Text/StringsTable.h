#pragma once
// A string table file: UTF-8 text of `"key" = "value";` entries with C-style comments, the
// form of every table under Resources/Strings/<language>/.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

class StringsTable {
  public:
    // The entries of `text`; nothing with `error` naming the line and the cause when the text
    // is not a well-formed table. A key given twice keeps its last value.
    static std::optional<StringsTable> Parse(std::string_view text, std::string* error);
    static std::optional<StringsTable> Load(const std::filesystem::path& path, std::string* error);
    // The entries before the first fault of `text` (all of them when there is none), for
    // readers that show what they can of a damaged table.
    static StringsTable ParseLeading(std::string_view text, std::string* error);

    using Entries = std::map<std::string, std::string, std::less<>>;

    // The value of `key`; null when the table has none.
    const std::string* Find(std::string_view key) const;
    size_t Size() const { return entries_.size(); }
    const Entries& All() const { return entries_; }

  private:
    Entries entries_;
};

}  // namespace platform::text
