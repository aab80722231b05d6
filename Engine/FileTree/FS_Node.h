#pragma once
// One item of a layout: a file or folder from the source volumes, a folder made in the layout,
// or an item of a previous session that is only referenced. A node owns its children.

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <string>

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

using FS_ChildMap = std::map<std::string, FS_Node*, FS_TitleLess>;

class FS_Node {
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
    // Every child of `from` moves here; this folder must have none. Sizes are not changed.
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
    bool SetPropertiesByFSRef(const FSRef* fsref, const FSCatalogInfo* catalogInfo);
    // The source's path; "-" when the node has none.
    const char* GetFullPathName();
    bool GetPOSIX_lstat(struct stat* st);

    FS_Node* GetChildNodeAtIndex(uint32_t index) const;
    uint32_t GetNumberOfChildren() const { return static_cast<uint32_t>(children_.size()); }
    const FS_ChildMap& GetChildren() const { return children_; }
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
    uint32_t Subfolders() const { return subfolders_; }
    void SetSubfolders(uint32_t v) { subfolders_ = v; }
    uint32_t Subfiles() const { return subfiles_; }
    void SetSubfiles(uint32_t v) { subfiles_ = v; }

    struct tm* creationDate() {
        return &creationDate_;
    }
    void SetCreationDate(const struct tm& date) { creationDate_ = date; }
    struct tm* modifiedDate() {
        return &modifiedDate_;
    }
    void SetModifiedDate(const struct tm& date) { modifiedDate_ = date; }

    uint32_t HFS_fileType() const { return fileType_; }
    void Set_HFS_fileType(uint32_t v) { fileType_ = v; }
    uint32_t HFS_creatorType() const { return creator_; }
    void Set_HFS_creatorType(uint32_t v) { creator_ = v; }
    uint16_t HFS_finderFlags() const { return finderFlags_; }
    void Set_HFS_finderFlags(uint16_t v) { finderFlags_ = v; }

    void* UsrData() const { return userData_; }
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

  private:
    friend class FS_Tree;
    // Only the tree may cut a link without the parent's list knowing of it.
    void SetParent(FS_Node* parent) { parent_ = parent; }
    // Copies every field, the children pointers included; only CopyNode uses it.
    FS_Node(const FS_Node& other);
    void reset4CopyNode();
    void ReleaseUserData();
    void TakeWrapperProperties(const class FS_FileWrapper& wrapper);
    void UnlinkFromParent();
    bool Has(uint32_t bit) const { return (flags_ & bit) != 0; }
    void Set(uint32_t bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }

    FSRef ref_;
    uint64_t dataSize_ = 0;
    uint64_t rsrcSize_ = 0;
    uint32_t subfolders_ = 0;
    uint32_t subfiles_ = 0;
    struct tm creationDate_ {};
    struct tm modifiedDate_ {};
    uint32_t fileType_ = 0;
    uint32_t creator_ = 0;
    uint16_t finderFlags_ = 0;
    std::string title_;
    std::string path_;
    FS_ChildMap children_;
    FS_Node* parent_ = nullptr;
    void* userData_ = nullptr;
    FS_UserDataRelease userDataRelease_ = nullptr;
    int16_t pauseLength_ = -1;
    uint64_t dataSizeInBlock_ = 0;
    uint64_t rsrcSizeInBlock_ = 0;
    uint32_t dataLBN_ = 0;
    uint32_t rsrcLBN_ = 0;
    uint32_t flags_ = 0;
    uint32_t discNumber_ = 0;
    uint32_t childrenUsed_ = 0;
    std::string relativePath_;
};
