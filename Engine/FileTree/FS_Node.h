#pragma once
// One item of a layout: a file or folder from the source volumes, a folder made in the layout,
// or an item of a previous session that is only referenced. A node owns its children.

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Base/Prefetch.h"
#include "Platform/Files/FileRef.h"

class FS_Node;

// A walk's callback: node, stop flag, context, depth, skip-children flag (null post-order).
using FS_WalkProc = void (*)(FS_Node* node, int32_t* stop, void* context, uint16_t depth,
                             int32_t* skipChildren);

// Releases a node's user data; `free` unless the owner of the block names another.
using FS_UserDataRelease = void (*)(void* block);

// The order of children titles: bytewise, ASCII letters without case, a prefix first.
int CharCompare(const std::string& a, const std::string& b);
bool nocase_compare(char a, char b);

struct FS_TitleLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return CharCompare(a, b) < 0;
    }
};

// A folder's children in title order: a sorted flat list of node pointers, each child keyed by
// the title it was listed under. Reads like an ordered map of title to node.
class FS_ChildMap {
  public:
    using value_type = std::pair<const std::string&, FS_Node*>;

    class const_iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = FS_ChildMap::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;
        struct pointer {
            value_type entry;
            const value_type* operator->() const { return &entry; }
        };

        const_iterator() = default;
        explicit const_iterator(FS_Node* const* at) : at_(at) {}
        value_type operator*() const;
        pointer operator->() const { return pointer{**this}; }
        const_iterator& operator++() { return ++at_, *this; }
        const_iterator operator++(int) { return const_iterator(at_++); }
        const_iterator& operator--() { return --at_, *this; }
        const_iterator operator--(int) { return const_iterator(at_--); }
        const_iterator& operator+=(difference_type n) { return at_ += n, *this; }
        const_iterator& operator-=(difference_type n) { return at_ -= n, *this; }
        const_iterator operator+(difference_type n) const { return const_iterator(at_ + n); }
        const_iterator operator-(difference_type n) const { return const_iterator(at_ - n); }
        difference_type operator-(const_iterator other) const { return at_ - other.at_; }
        value_type operator[](difference_type n) const { return *(*this + n); }
        auto operator<=>(const const_iterator&) const = default;
        FS_Node* const* get() const { return at_; }

      private:
        FS_Node* const* at_ = nullptr;
    };
    using iterator = const_iterator;

    FS_ChildMap() = default;
    FS_ChildMap(const FS_ChildMap& other)
        : nodes_(other.nodes_ ? std::make_unique<std::vector<FS_Node*>>(*other.nodes_) : nullptr) {
    }
    FS_ChildMap& operator=(const FS_ChildMap&) = delete;

    const_iterator begin() const { return const_iterator(Nodes().data()); }
    const_iterator end() const { return const_iterator(Nodes().data() + Nodes().size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    size_t size() const { return Nodes().size(); }
    bool empty() const { return Nodes().empty(); }
    // The child listed under `title` (under CharCompare), or end().
    const_iterator find(const std::string& title) const;
    size_t count(const std::string& title) const { return find(title) != end() ? 1 : 0; }
    // The child listed under `title`; throws std::out_of_range when there is none.
    FS_Node* at(const std::string& title) const;

  private:
    friend class FS_Node;
    const_iterator LowerBound(const std::string& title) const;
    // Lists `child` at position `at` (the lower bound of its title).
    void InsertAt(size_t at, FS_Node* child);
    const_iterator erase(const_iterator at);
    // Where a walk goes on after its callback at position `i`: the next entry when nothing
    // moved, else `next` found again by identity, for a callback may add, remove or destroy
    // items. `childListed` tells whether `child` is still listed.
    size_t Resume(size_t i, const FS_Node* child, const FS_Node* next, bool* childListed) const;
    void clear() { nodes_.reset(); }
    // `ahead` asks for what `unlisted` reads of a child, a few children before.
    template <class Ahead, class Unlisted>
    void EraseIf(Ahead ahead, Unlisted unlisted) {
        if (nodes_)
            platform::eraseIfAhead(*nodes_, ahead, unlisted);
    }
    // Lists `children` (none listed yet) in their places, in one merge.
    void Merge(const std::vector<FS_Node*>& children);
    void swap(FS_ChildMap& other) { nodes_.swap(other.nodes_); }
    std::span<FS_Node* const> Nodes() const {
        return nodes_ ? std::span<FS_Node* const>(*nodes_) : std::span<FS_Node* const>();
    }

    // Made with the first child: files, most of a tree, hold no list at all.
    std::unique_ptr<std::vector<FS_Node*>> nodes_;
};

class FS_Node {
    struct Extra;

  public:
    // Flag bits.
    enum : uint32_t {
        kValid = 1u << 0,
        kFolder = 1u << 1,
        kExpanded = 1u << 2,
        kShortcut = 1u << 3,
        kSymbolic = 1u << 4,
        kVisible = 1u << 5,
        kPackage = 1u << 6,
        kImported = 1u << 7,
        kForm2 = 1u << 8,
        kTemp = 1u << 9,
        kUsed = 1u << 10,
        kPolluted = 1u << 11,
    };

    // A layout item from a POSIX path (null: a new empty folder). Attached to `parent` when
    // given and the title is free.
    FS_Node(const char* path, const char* title, FS_Node* parent, bool symbolic);
    // An item without a source: a folder, imported when asked.
    FS_Node(const char* title, FS_Node* parent, bool imported);
    // A file of a previous session whose forks already lie at the given blocks.
    FS_Node(const char* title, FS_Node* parent, uint32_t dataLBN, uint32_t rsrcLBN);
    // An item from a file reference; kept and attached only when the reference is valid.
    FS_Node(const FSRef* fsref, const char* title, FS_Node* parent,
            const FSCatalogInfo* catalogInfo);
    // Destroys the subtree, unlinks the node from a parent that still lists it, then
    // releases the user data.
    virtual ~FS_Node();
    FS_Node& operator=(const FS_Node&) = delete;

    // 0, -1001 (null), -1271 (title taken, or this node is a file), -1277 (the child is this
    // node or an ancestor).
    // A child listed by another parent is unlinked from it. Sizes are not changed.
    virtual int16_t AddChild(FS_Node* child);
    // 0, -1001, -1272. Unlinks (and destroys when asked) the child. Sizes are not changed.
    virtual int16_t RemoveChild(FS_Node* child, bool deleteIt);
    virtual int16_t RemoveChildren();
    // Every child of `from` moves here; this folder must have none. Its folder totals become
    // `from`'s (and `from`'s are cleared): what was counted where the children were made holds.
    int16_t TakeChildrenOf(FS_Node& from);
    // 0, -1276 when the callback stopped the walk, -1001 without callback and counter.
    virtual int16_t WalkAllChildren(FS_WalkProc proc, void* context, uint16_t* depthCounter,
                                    bool preOrder);
    // Recomputes this folder's totals over its subtree; files get block-rounded sizes.
    virtual int16_t CollectAndSetFolderSize(uint32_t blockSize);
    // Titles from the top-level ancestor down to this node, separated by '\'.
    virtual const char* RelativePathToMe();

    void Reset(bool keepLinks);
    // ':' becomes '/'. 0, -1001, -1271 (a sibling has the title, when rekeying).
    int16_t SetTitle(const char* title, bool rekeyInParent);
    const char* GetTitle() const { return title_.c_str(); }
    // Re-reads every property from `path`; true when the item was found.
    bool SetFullPathName(const char* path, bool symbolic);
    // Keeps `path` as the source's without reading it: the node only names the item and is not
    // valid (an entry that stands for a file of a tree).
    void NamePath(const char* path);
    bool SetPropertiesByFSRef(const FSRef* fsref, const FSCatalogInfo* catalogInfo);
    // The source's path; "-" when the node has none.
    const char* GetFullPathName();
    // The user's file a temporary source stands for (a conversion or a copy of it): the path
    // a project keeps, for the temporary file goes with the program. Null when none; setting
    // the node's source forgets it.
    void SetOriginPath(const char* path);
    const char* OriginPath() const;
    // The path a project keeps: the origin when there is one, else the source's.
    const char* SavedPath();
    bool GetPOSIX_lstat(struct stat* st);

    FS_Node* GetChildNodeAtIndex(uint32_t index) const;
    uint32_t GetNumberOfChildren() const { return static_cast<uint32_t>(Children().size()); }
    const FS_ChildMap& GetChildren() const { return Children(); }
    int16_t GetChildrenInfo(uint32_t* folders, uint32_t* files, uint64_t* dataBytes,
                            uint64_t* rsrcBytes, bool recursive);
    bool IsDescendant(const FS_Node* other) const;
    // A copy without user data, parent or children (copies of the children when `deep`).
    // A non-zero `discNumber` is stored on this node (and its subtree when `deep`), never on
    // the copies.
    FS_Node* CopyNode(bool deep, uint32_t discNumber);

    const FSRef* GetFSRef() const { return &ref_; }
    FS_Node* GetParent() const { return parent_; }

    uint64_t dataSize() const { return dataSize_; }
    void SetDataSize(uint64_t v) { dataSize_ = v; }
    uint64_t rsrcSize() const { return rsrcSize_; }
    void SetRsrcSize(uint64_t v) { rsrcSize_ = v; }
    uint64_t dataSizeInBlock() const { return dataSizeInBlock_; }
    void SetDataSizeInBlock(uint64_t v) { dataSizeInBlock_ = v; }
    uint64_t rsrcSizeInBlock() const { return rsrcSizeInBlock_; }
    void SetRsrcSizeInBlock(uint64_t v) { rsrcSizeInBlock_ = v; }
    uint32_t Subfolders() const { return Kept(&Extra::subfolders); }
    void SetSubfolders(uint32_t v) { Keep(&Extra::subfolders, v); }
    uint32_t Subfiles() const { return Kept(&Extra::subfiles); }
    void SetSubfiles(uint32_t v) { Keep(&Extra::subfiles, v); }

    struct tm* creationDate() {
        return &creationDate_;
    }
    void SetCreationDate(const struct tm& date) { creationDate_ = date; }
    struct tm* modifiedDate() {
        return &modifiedDate_;
    }
    void SetModifiedDate(const struct tm& date) { modifiedDate_ = date; }

    uint32_t HFS_fileType() const { return Kept(&Extra::fileType); }
    void Set_HFS_fileType(uint32_t v) { Keep(&Extra::fileType, v); }
    uint32_t HFS_creatorType() const { return Kept(&Extra::creator); }
    void Set_HFS_creatorType(uint32_t v) { Keep(&Extra::creator, v); }
    uint16_t HFS_finderFlags() const { return Kept(&Extra::finderFlags); }
    void Set_HFS_finderFlags(uint16_t v) { Keep(&Extra::finderFlags, v); }

    void* UsrData() const { return extra_.block ? extra_.block->userData : nullptr; }
    // Keeps `block`, releasing a different previous block; `release` frees it later.
    void SetUserData(void* block, FS_UserDataRelease release = nullptr);

    int16_t GetPauseLength() const { return pauseLength_; }
    void SetPauseLength(int16_t v) { pauseLength_ = v; }
    uint32_t GetISO9660LBN_Data() const { return dataLBN_; }
    void SetISO9660LBN_Data(uint32_t v) { dataLBN_ = v; }
    uint32_t GetISO9660LBN_Rsrc() const { return rsrcLBN_; }
    void SetISO9660LBN_Rsrc(uint32_t v) { rsrcLBN_ = v; }

    uint32_t dspn_GetDiscID() const { return discNumber_; }
    void dspn_SetDiscID(uint32_t v) { discNumber_ = v; }
    uint32_t GetChildrenUsed() const { return childrenUsed_; }
    void AddChildrenUsed(uint32_t n = 1) { childrenUsed_ += n; }
    void ResetChildrenUsed() { childrenUsed_ = 0; }

    uint32_t Flags() const { return flags_; }
    bool IsValid() const { return Has(kValid); }
    void SetValid(bool on) { Set(kValid, on); }
    bool IsFolder() const { return Has(kFolder); }
    void SetFolder(bool on) { Set(kFolder, on); }
    bool IsExpanded() const { return Has(kExpanded); }
    void SetExpanded(bool on) { Set(kExpanded, on); }
    void SetExpandedNode(bool on) { Set(kExpanded, on); }
    bool IsShortcut() const { return Has(kShortcut); }
    bool IsSymbolic() const { return Has(kSymbolic); }
    void SetSymbolic(bool on) { Set(kSymbolic, on); }
    bool IsVisible() const { return Has(kVisible); }
    bool IsPackage() const { return Has(kPackage); }
    void SetPackage(bool on) { Set(kPackage, on); }
    bool IsISO9660ImportItem() const { return Has(kImported); }
    void SetISO9660ImportItem(bool on) { Set(kImported, on); }
    bool IsForm2File() const { return Has(kForm2); }
    void SetForm2File(bool on) { Set(kForm2, on); }
    bool IsTemp() const { return Has(kTemp); }
    void SetTemp(bool on) { Set(kTemp, on); }
    bool IsUsed() const { return Has(kUsed); }
    void SetUsed(bool on) { Set(kUsed, on); }
    bool IsPolluted() const { return Has(kPolluted); }
    void SetPolluted(bool on) { Set(kPolluted, on); }

    // Asks the processor ahead for what a pass over many nodes reads of each (its sizes, flags
    // and parent), which lie on several lines of memory.
    void Prefetch() const {
        __builtin_prefetch(&dataSize_);
        __builtin_prefetch(&flags_);
        __builtin_prefetch(&parent_);
    }

  private:
    friend class FS_Tree;
    friend class FS_ChildMap;
    // Only the tree may cut a link without the parent's list knowing of it.
    void SetParent(FS_Node* parent) { parent_ = parent; }
    // Copies every field, the children pointers included; only CopyNode uses it.
    FS_Node(const FS_Node& other);
    void reset4CopyNode();
    void ReleaseUserData();
    void TakeWrapperProperties(const class FS_FileWrapper& wrapper);
    // Points the reference at `path` and takes the source's properties; false when not found.
    bool ReadSource(const char* path, bool symbolic);
    void UnlinkFromParent();
    // The children the tree cut loose (their parent is another now) leave the list.
    void ForgetUnlinkedChildren();
    // The same when every child cut loose is among `unlinked`: the list is read, not the
    // children, so a folder of a million items that loses a few costs no walk through them.
    void ForgetChildrenIn(const class FS_NodeSet& unlinked);
    // Lists `children`, none listed anywhere and none of a title listed here, in one merge.
    void AdoptChildren(const std::vector<FS_Node*>& children);
    bool Has(uint32_t bit) const { return (flags_ & bit) != 0; }
    void Set(uint32_t bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }

    // What few nodes hold, kept apart so that every other node stays small.
    struct Extra {
        std::string path;          // the kept path when it is not the reference's own
        std::string origin;        // OriginPath's, empty when none
        std::string relativePath;  // RelativePathToMe's text
        std::string listedTitle;   // the title the parent lists this node under, when stale
        FS_ChildMap children;      // a folder's; files hold none
        void* userData = nullptr;  // the windows' record of an audio track, a picture...
        FS_UserDataRelease userDataRelease = nullptr;
        // A folder's counts over its subtree (a file's stay 0).
        uint32_t subfolders = 0;
        uint32_t subfiles = 0;
        // The HFS facts, which only Mac sources and Apple extensions carry.
        uint32_t fileType = 0;
        uint32_t creator = 0;
        uint16_t finderFlags = 0;
        bool listedStale = false;  // retitled without rekeying while listed
    };
    // Where GetFullPathName's kept path lies.
    enum class PathKept : uint8_t { kNone, kReference, kOwn };

    Extra& TakeExtra();
    // A field kept apart: 0 until set, and set to 0 it needs no record.
    template <class T>
    T Kept(T Extra::*field) const {
        return extra_.block ? extra_.block.get()->*field : T{};
    }
    template <class T>
    void Keep(T Extra::*field, T value) {
        if (value != T{} || extra_.block)
            TakeExtra().*field = value;
    }
    const FS_ChildMap& Children() const;
    // The list this node's children are kept in, made when it has none.
    FS_ChildMap& OwnChildren() { return TakeExtra().children; }
    // The list `parent` keeps, or null when it keeps none.
    static FS_ChildMap* ListOf(FS_Node* parent);
    void KeepPath(const std::string& path);
    // Replaces the reference, keeping a kept path that was the old reference's own.
    void SetRef(FSRef ref);
    // The title this node is (or would be) listed under by its parent.
    const std::string& ListedTitle() const;
    void ListUnderTitle();

    FSRef ref_;
    uint64_t dataSize_ = 0;
    uint64_t rsrcSize_ = 0;
    uint64_t dataSizeInBlock_ = 0;
    uint64_t rsrcSizeInBlock_ = 0;
    struct tm creationDate_ {};
    struct tm modifiedDate_ {};
    uint32_t dataLBN_ = 0;
    uint32_t rsrcLBN_ = 0;
    uint32_t flags_ = 0;
    uint32_t discNumber_ = 0;
    uint32_t childrenUsed_ = 0;
    int16_t pauseLength_ = -1;
    PathKept pathKept_ = PathKept::kNone;
    std::string title_;
    FS_Node* parent_ = nullptr;
    // Copies deep with the node.
    struct ExtraHolder {
        std::unique_ptr<Extra> block;
        ExtraHolder() = default;
        ExtraHolder(const ExtraHolder& other)
            : block(other.block ? std::make_unique<Extra>(*other.block) : nullptr) {}
        ExtraHolder& operator=(const ExtraHolder&) = delete;
    };
    ExtraHolder extra_;
};

// FS_Node::Prefetch for any node of a list, null among them.
inline void PrefetchNode(const FS_Node* node) {
    if (node != nullptr)
        node->Prefetch();
}

inline FS_ChildMap::value_type FS_ChildMap::const_iterator::operator*() const {
    return {(*at_)->ListedTitle(), *at_};
}
