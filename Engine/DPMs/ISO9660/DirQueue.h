#pragma once
// The directories of one tree (ISO 9660 or Joliet) in path-table order: breadth first, each
// parent's subfolders together and in name order. Every directory keeps the identifier each
// of its children gets in this tree, in the folder's own order; its named children are read
// back together with the folder's children, which stay unchanged while the image is made.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Engine/FileTree/FS_Node.h"

class FS_NameChanges;

namespace iso9660 {

// Identifiers stored end to end in blocks that never move, so that the views handed out stay
// valid while the store lives: one small allocation per many names instead of one per name.
class IdentifierStore {
  public:
    std::string_view Keep(std::string_view bytes) {
        if (bytes.empty())
            return {};
        if (bytes.size() > blockBytes_ - used_) {
            blockBytes_ = std::max(kBlockBytes, bytes.size());
            blocks_.push_back(std::make_unique<char[]>(blockBytes_));
            used_ = 0;
        }
        char* at = blocks_.back().get() + used_;
        std::memcpy(at, bytes.data(), bytes.size());
        used_ += bytes.size();
        return {at, bytes.size()};
    }
    void Clear() {
        blocks_.clear();
        blockBytes_ = used_ = 0;
    }

  private:
    static constexpr size_t kBlockBytes = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t blockBytes_ = 0;
    size_t used_ = 0;
};

struct NamedChild {
    FS_Node* node = nullptr;
    // On-disc bytes: d-characters, or big-endian UCS-2 for Joliet; kept by the queue.
    std::string_view identifier;
};

// The identifiers of one folder's children in its order: each a 16-bit length and its bytes,
// or the length alone, kLeftOut, for a child left without a name (and out of the tree).
class ChildNames {
  public:
    static constexpr uint16_t kLeftOut = 0xFFFF;
    void Add(std::string_view identifier) {
        Length(static_cast<uint16_t>(identifier.size()));
        bytes_.append(identifier);
    }
    void AddLeftOut() { Length(kLeftOut); }
    std::string_view Bytes() const { return bytes_; }

  private:
    void Length(uint16_t n) { bytes_.append(reinterpret_cast<const char*>(&n), sizeof n); }
    std::string bytes_;
};

// A directory's named children: the folder's children walked together with their identifiers.
class NamedChildren {
  public:
    class iterator {
      public:
        iterator(FS_ChildMap::const_iterator child, FS_ChildMap::const_iterator end,
                 std::string_view names)
            : child_(child), end_(end), names_(names) {
            Settle();
        }
        const NamedChild& operator*() const { return current_; }
        const NamedChild* operator->() const { return &current_; }
        iterator& operator++() {
            ++child_;
            Settle();
            return *this;
        }
        bool operator==(const iterator& other) const { return child_ == other.child_; }

      private:
        // Moves to the first child from here that has a name; to the end when the names run
        // out.
        void Settle() {
            for (; child_ != end_; ++child_) {
                uint16_t n = 0;
                if (names_.size() < sizeof n) {
                    child_ = end_;
                    return;
                }
                std::memcpy(&n, names_.data(), sizeof n);
                names_.remove_prefix(sizeof n);
                if (n == ChildNames::kLeftOut)
                    continue;
                n = static_cast<uint16_t>(std::min<size_t>(n, names_.size()));
                current_ = {child_->second, names_.substr(0, n)};
                names_.remove_prefix(n);
                return;
            }
        }

        FS_ChildMap::const_iterator child_;
        FS_ChildMap::const_iterator end_;
        std::string_view names_;
        NamedChild current_;
    };

    NamedChildren(const FS_Node* folder, std::string_view names)
        : folder_(folder), names_(names) {}
    iterator begin() const {
        const FS_ChildMap& children = folder_->GetChildren();
        return iterator(children.begin(), children.end(), names_);
    }
    iterator end() const {
        const FS_ChildMap& children = folder_->GetChildren();
        return iterator(children.end(), children.end(), {});
    }

  private:
    const FS_Node* folder_;
    std::string_view names_;
};

struct isoDirData {
    uint32_t parent = 1;   // 1-based number of the parent in the same queue; 1 for the root
    uint32_t extent = 0;   // first sector, session-relative; 0 until assigned
    uint32_t sectors = 0;  // extent length
    FS_Node* folder = nullptr;
    std::string identifier;  // the folder's own name; one zero byte for the root
    std::string_view childNames;  // ChildNames' bytes, kept by the queue

    NamedChildren Children() const { return NamedChildren(folder, childNames); }
};

struct DirQueue {
    std::vector<isoDirData> dirs;
    std::unordered_map<const FS_Node*, uint32_t> index;  // folder -> position in dirs
    IdentifierStore identifiers;                          // the children's identifiers

    void Clear() {
        dirs.clear();
        index.clear();
        identifiers.Clear();
    }
    const isoDirData* Find(const FS_Node* folder) const {
        auto it = index.find(folder);
        return it == index.end() ? nullptr : &dirs[it->second];
    }
};

// Names every item below `root` as the Joliet tree does and queues its directories, noting in
// `changes` (when given) each name readers list otherwise than its title; 0, -1002 when memory
// runs out, or -1141 once `stop` is set (looked at per item).
int BuildJolietQueue(FS_Node* root, bool versionSuffix, DirQueue& queue,
                     const std::atomic<bool>* stop = nullptr, FS_NameChanges* changes = nullptr);

}  // namespace iso9660
