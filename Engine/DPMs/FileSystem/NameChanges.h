#pragma once
// The names a file system gives items other than their titles: cut to the length it takes,
// numbered apart from a sibling's, or with characters it does not take replaced. Each
// generator notes the names it made; the planning writes them to the burn log and hands them
// to the windows, which tell them before a burn.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class FS_Node;

namespace platform::text {
class Normalizer;
}

struct FS_NameChange {
    FS_Node* node = nullptr;
    const char* fileSystem = "";  // "ISO 9660", "Joliet", "UDF", "HFS", "HFS+"
    std::string onDisc;           // UTF-8, as readers list it
};

class FS_NameChanges {
  public:
    FS_NameChanges();
    ~FS_NameChanges();
    FS_NameChanges(const FS_NameChanges&) = delete;
    FS_NameChanges& operator=(const FS_NameChanges&) = delete;

    // Notes the name `node` gets in `fileSystem` when it reads otherwise than the title: other
    // characters once both are composed, ignoring the case of ASCII letters where the file
    // system upper-cases every name (`foldsCase`). A title that is not UTF-8 reads as the
    // lists show it.
    void Note(FS_Node* node, const char* fileSystem, std::u16string_view onDisc,
              bool foldsCase = false);
    // Takes over what `other` noted, after its own.
    void Append(FS_NameChanges& other);
    const std::vector<FS_NameChange>& List() const { return changes_; }
    void Clear() { changes_.clear(); }

  private:
    bool Differs(std::string_view title, std::u16string_view onDisc, bool foldsCase);
    std::u16string Composed(std::u16string_view units);

    std::vector<FS_NameChange> changes_;
    std::unique_ptr<platform::text::Normalizer> composer_;  // made at the first non-ASCII name
};
