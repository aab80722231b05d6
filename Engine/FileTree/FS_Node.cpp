#include "Engine/FileTree/FS_Node.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/FileTree/ItemMeasure.h"
#include "Platform/Files/Catalog.h"
#include "Platform/Files/FS_FileWrapper.h"

namespace {

// toupper of the C locale on the byte taken as signed; bytes from 0x80 stay negative.
int FoldCase(char c) {
    const int v = static_cast<signed char>(c);
    return (v >= 'a' && v <= 'z') ? v - ('a' - 'A') : v;
}

// A source the file system can be asked about: an absolute path. Anything else (the "-" of
// items without a source, a bare title) would resolve against the working directory.
bool IsSourcePath(const char* path) {
    return path != nullptr && path[0] == '/';
}

class DepthScope {
  public:
    explicit DepthScope(uint16_t* counter) : counter_(counter) {
        if (counter_)
            ++*counter_;
    }
    ~DepthScope() {
        if (counter_)
            --*counter_;
    }
    uint16_t Depth() const { return counter_ ? *counter_ : 0; }

  private:
    uint16_t* counter_;
};

// The entry listing `node`, by its title first, else by a search (a title stored without
// rekeying no longer matches its key).
FS_ChildMap::iterator FindEntry(FS_ChildMap& children, const FS_Node* node) {
    auto it = children.find(node->GetTitle());
    if (it != children.end() && it->second == node)
        return it;
    return std::find_if(children.begin(), children.end(),
                        [node](const auto& entry) { return entry.second == node; });
}

// After a callback, whether `child` (just before `next`) is still listed: a callback may
// have removed or destroyed it, and then the walk must not enter it.
bool StillListed(const FS_ChildMap& children, FS_ChildMap::const_iterator next,
                 const FS_Node* child) {
    return next != children.begin() && std::prev(next)->second == child;
}

uint64_t RoundUp(uint64_t bytes, uint32_t blockSize) {
    if (blockSize == 0)
        return bytes;
    return (bytes + blockSize - 1) / blockSize * blockSize;
}

}  // namespace

int CharCompare(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = FoldCase(a[i]);
        const int y = FoldCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool nocase_compare(char a, char b) {
    return FoldCase(a) < FoldCase(b);
}

FS_Node::FS_Node(const char* path, const char* title, FS_Node* parent, bool symbolic) {
    Reset(false);
    SetTitle(title, false);
    SetSymbolic(symbolic);
    if (parent != nullptr)
        parent->AddChild(this);
    if (path != nullptr)
        SetValid(SetFullPathName(path, false));
}

FS_Node::FS_Node(const char* title, FS_Node* parent, bool imported) {
    Reset(false);
    SetTitle(title, false);
    if (parent != nullptr)
        parent->AddChild(this);
    SetISO9660ImportItem(imported);
}

FS_Node::FS_Node(const char* title, FS_Node* parent, uint32_t dataLBN, uint32_t rsrcLBN) {
    Reset(false);
    SetTitle(title, false);
    if (parent != nullptr)
        parent->AddChild(this);
    dataLBN_ = dataLBN;
    rsrcLBN_ = rsrcLBN;
    SetFolder(false);
    SetISO9660ImportItem(true);
}

FS_Node::FS_Node(const FSRef* fsref, const char* title, FS_Node* parent,
                 const FSCatalogInfo* catalogInfo) {
    Reset(false);
    SetTitle(title, false);
    const bool valid = SetPropertiesByFSRef(fsref, catalogInfo);
    SetValid(valid);
    if (valid && parent != nullptr)
        parent->AddChild(this);
}

FS_Node::FS_Node(const FS_Node& other) = default;

FS_Node::~FS_Node() {
    RemoveChildren();
    UnlinkFromParent();
    ReleaseUserData();
}

void FS_Node::UnlinkFromParent() {
    if (parent_ == nullptr)
        return;
    auto it = FindEntry(parent_->children_, this);
    if (it != parent_->children_.end())
        parent_->children_.erase(it);
    parent_ = nullptr;
}

void FS_Node::ReleaseUserData() {
    if (userData_ != nullptr)
        (userDataRelease_ ? userDataRelease_ : std::free)(userData_);
    userData_ = nullptr;
    userDataRelease_ = nullptr;
}

void FS_Node::SetUserData(void* block, FS_UserDataRelease release) {
    if (block != userData_)
        ReleaseUserData();
    userData_ = block;
    userDataRelease_ = release;
}

int16_t FS_Node::AddChild(FS_Node* child) {
    if (child == nullptr)
        return engine_error::kBadArgument;
    // A file's children would be seen by no walk and reach no disc.
    if (!IsFolder())
        return engine_error::kTitleExists;
    if (IsDescendant(child))
        return engine_error::kMoveIntoItself;
    // Already listed here, perhaps under an older title: never listed twice.
    if (child->parent_ == this && FindEntry(children_, child) != children_.end())
        return engine_error::kTitleExists;
    if (!children_.emplace(child->title_, child).second)
        return engine_error::kTitleExists;
    if (child->parent_ != nullptr && child->parent_ != this)
        child->UnlinkFromParent();
    child->parent_ = this;
    return engine_error::kNone;
}

int16_t FS_Node::TakeChildrenOf(FS_Node& from) {
    if (!IsFolder() || !children_.empty() || &from == this || IsDescendant(&from))
        return engine_error::kBadArgument;
    children_.swap(from.children_);
    for (auto& [title, child] : children_)
        child->parent_ = this;
    return engine_error::kNone;
}

int16_t FS_Node::RemoveChild(FS_Node* child, bool deleteIt) {
    if (child == nullptr)
        return engine_error::kBadArgument;
    auto it = FindEntry(children_, child);
    if (it == children_.end())
        return engine_error::kNotAChild;
    children_.erase(it);
    child->parent_ = nullptr;
    if (deleteIt)
        delete child;
    return engine_error::kNone;
}

int16_t FS_Node::RemoveChildren() {
    FS_ChildMap doomed;
    doomed.swap(children_);
    for (auto& [title, child] : doomed) {
        child->parent_ = nullptr;
        delete child;
    }
    return engine_error::kNone;
}

int16_t FS_Node::WalkAllChildren(FS_WalkProc proc, void* context, uint16_t* depthCounter,
                                 bool preOrder) {
    if (proc == nullptr && depthCounter == nullptr)
        return engine_error::kBadArgument;
    DepthScope scope(depthCounter);
    for (auto it = children_.cbegin(); it != children_.cend();) {
        FS_Node* child = it->second;
        ++it;
        int32_t stop = 0;
        if (preOrder) {
            int32_t skip = 0;
            if (proc)
                proc(child, &stop, context, scope.Depth(), &skip);
            if (stop)
                return engine_error::kWalkStopped;
            if (skip || !StillListed(children_, it, child) || !child->IsFolder())
                continue;
            if (child->WalkAllChildren(proc, context, depthCounter, true) != 0) {
                return engine_error::kWalkStopped;
            }
        } else {
            if (child->IsFolder() &&
                child->WalkAllChildren(proc, context, depthCounter, false) != 0) {
                return engine_error::kWalkStopped;
            }
            if (proc)
                proc(child, &stop, context, scope.Depth(), nullptr);
            if (stop)
                return engine_error::kWalkStopped;
        }
    }
    return engine_error::kNone;
}

int16_t FS_Node::CollectAndSetFolderSize(uint32_t blockSize) {
    if (!IsFolder())
        return engine_error::kNone;
    subfiles_ = subfolders_ = 0;
    dataSize_ = rsrcSize_ = dataSizeInBlock_ = rsrcSizeInBlock_ = 0;
    for (auto& [title, child] : children_) {
        if (child->IsFolder()) {
            child->CollectAndSetFolderSize(blockSize);
            subfiles_ += child->subfiles_;
            subfolders_ += child->subfolders_ + 1;
        } else {
            child->dataSizeInBlock_ = RoundUp(child->dataSize_, blockSize);
            child->rsrcSizeInBlock_ = RoundUp(child->rsrcSize_, blockSize);
            subfiles_ += 1;
        }
        dataSize_ += child->dataSize_;
        rsrcSize_ += child->rsrcSize_;
        dataSizeInBlock_ += child->dataSizeInBlock_;
        rsrcSizeInBlock_ += child->rsrcSizeInBlock_;
    }
    return engine_error::kNone;
}

const char* FS_Node::RelativePathToMe() {
    std::vector<const std::string*> titles;
    for (const FS_Node* p = this; p->parent_ != nullptr; p = p->parent_)
        titles.push_back(&p->title_);
    relativePath_.clear();
    for (auto it = titles.rbegin(); it != titles.rend(); ++it) {
        if (it != titles.rbegin())
            relativePath_ += '\\';
        relativePath_ += **it;
    }
    return relativePath_.c_str();
}

void FS_Node::Reset(bool keepLinks) {
    flags_ = kValid | kVisible;
    userData_ = nullptr;
    userDataRelease_ = nullptr;
    dataLBN_ = rsrcLBN_ = 0;
    dataSize_ = rsrcSize_ = dataSizeInBlock_ = rsrcSizeInBlock_ = 0;
    discNumber_ = childrenUsed_ = 0;
    pauseLength_ = -1;
    path_.clear();
    if (!keepLinks) {
        parent_ = nullptr;
        children_.clear();
        subfolders_ = subfiles_ = 0;
        SetFolder(true);
    }
    platform::files::NowLocalTime(creationDate_);
    modifiedDate_ = creationDate_;
}

int16_t FS_Node::SetTitle(const char* title, bool rekeyInParent) {
    const bool empty = title == nullptr || title[0] == '\0';
    if (!rekeyInParent && empty)
        return engine_error::kBadArgument;
    if (rekeyInParent && parent_ == nullptr && empty)
        return engine_error::kNone;
    if (title == nullptr)
        return engine_error::kBadArgument;
    std::string converted(title);
    std::replace(converted.begin(), converted.end(), ':', '/');
    if (rekeyInParent && parent_ != nullptr) {
        FS_ChildMap& siblings = parent_->children_;
        auto clash = siblings.find(converted);
        if (clash != siblings.end() && clash->second != this)
            return engine_error::kTitleExists;
        auto own = FindEntry(siblings, this);
        if (own != siblings.end())
            siblings.erase(own);
        siblings.emplace(converted, this);
    }
    title_ = std::move(converted);
    return engine_error::kNone;
}

void FS_Node::TakeWrapperProperties(const FS_FileWrapper& wrapper) {
    SetFolder(wrapper.isFolder());
    Set(kShortcut, wrapper.isShortcut());
    Set(kVisible, wrapper.isVisible());
    dataSize_ = wrapper.dataSize();
    rsrcSize_ = wrapper.rsrcSize();
    if (!IsFolder()) {
        fileType_ = wrapper.fileType();
        creator_ = wrapper.creatorType();
        finderFlags_ = wrapper.FinderFlags();
    }
    wrapper.modificationDate(&modifiedDate_);
    wrapper.creationDate(&creationDate_);
}

bool FS_Node::SetFullPathName(const char* path, bool symbolic) {
    Reset(true);
    SetSymbolic(symbolic);
    if (path != nullptr)
        path_ = path;
    struct stat target {};
    if (!IsSourcePath(path) || ::stat(path, &target) != 0) {
        ref_ = FSRef{};  // no stale source for the generators to read
        SetValid(false);
        return false;
    }
    ref_ = FSRef{path, false};
    FS_FileWrapper wrapper(path, symbolic);
    if (!wrapper.IsValid()) {
        SetValid(false);
        return false;
    }
    TakeWrapperProperties(wrapper);
    if (symbolic)
        ref_ = *wrapper.GetFSRef();
    SetValid(true);
    return true;
}

bool FS_Node::SetPropertiesByFSRef(const FSRef* fsref, const FSCatalogInfo* catalogInfo) {
    if (fsref == nullptr)
        return false;
    FS_FileWrapper wrapper(fsref, catalogInfo);
    if (!wrapper.IsValid())
        return false;
    ref_ = *fsref;
    TakeWrapperProperties(wrapper);
    return true;
}

const char* FS_Node::GetFullPathName() {
    if (path_.empty())
        path_ = ref_.IsNull() ? "-" : ref_.path;
    return path_.c_str();
}

bool FS_Node::GetPOSIX_lstat(struct stat* st) {
    if (st == nullptr)
        return false;
    const char* path = GetFullPathName();
    return IsSourcePath(path) && ::lstat(path, st) == 0;
}

FS_Node* FS_Node::GetChildNodeAtIndex(uint32_t index) const {
    if (index >= children_.size())
        return nullptr;
    return std::next(children_.begin(), index)->second;
}

int16_t FS_Node::GetChildrenInfo(uint32_t* folders, uint32_t* files, uint64_t* dataBytes,
                                 uint64_t* rsrcBytes, bool recursive) {
    FS_MeasurePack pack;
    pack.count = true;
    if (IsFolder() && recursive) {
        WalkAllChildren(FS_MeasureWalkProc, &pack, nullptr, true);
    } else if (IsFolder()) {
        for (const auto& [title, child] : children_) {
            ++(child->IsFolder() ? pack.folders : pack.files);
            pack.dataBytes += child->dataSize_;
            pack.rsrcBytes += child->rsrcSize_;
        }
    }
    if (folders)
        *folders = pack.folders;
    if (files)
        *files = pack.files;
    if (dataBytes)
        *dataBytes = pack.dataBytes;
    if (rsrcBytes)
        *rsrcBytes = pack.rsrcBytes;
    return engine_error::kNone;
}

bool FS_Node::IsDescendant(const FS_Node* other) const {
    for (const FS_Node* p = this; p != nullptr; p = p->parent_) {
        if (p == other)
            return true;
    }
    return false;
}

void FS_Node::reset4CopyNode() {
    userData_ = nullptr;
    userDataRelease_ = nullptr;
    parent_ = nullptr;
    children_.clear();
}

FS_Node* FS_Node::CopyNode(bool deep, uint32_t discNumber) {
    auto* copy = new FS_Node(*this);
    copy->reset4CopyNode();
    // The disc number goes on the original only: a disc's copy starts without one.
    if (discNumber != 0)
        discNumber_ = discNumber;
    if (!deep)
        return copy;
    for (const auto& [title, child] : children_) {
        FS_Node* childCopy = child->CopyNode(true, discNumber);
        if (copy->AddChild(childCopy) != engine_error::kNone)
            delete childCopy;
    }
    return copy;
}
