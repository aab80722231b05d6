/*
 * Implements the tree node and the sorted child list that its folders keep. Children are ordered
 * by a case-blind comparison of their listed titles, and a binary search finds them, so each
 * change of title or parent must keep that order and the child's parent_ in step. A node owns its
 * children and destroys them with itself. Less common data, such as the child list, user data and
 * separate paths, sit in an extra block made on first need. Walks allow callbacks to alter the
 * list being walked, and source properties are read through a file wrapper.
 */
#include "Engine/FileTree/FS_Node.h"

#include "Engine/FileTree/FS_NodeIndex.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/FileTree/ItemMeasure.h"
#include "Platform/Files/Catalog.h"
#include "Platform/Files/FS_FileWrapper.h"
#include "Platform/Text/Utf8Names.h"

namespace {

// toupper of the C locale on the byte taken as signed; bytes from 0x80 stay negative.
int FoldCase(char c) {
    const int v = static_cast<signed char>(c);
    // Folding upwards decides where punctuation sorts: '_' (95) comes after every letter (65 to
    // 90). Negative bytes come before all ASCII.
    return (v >= 'a' && v <= 'z') ? v - ('a' - 'A') : v;
}

// A source the file system can be asked about: an absolute path. Anything else (the "-" of
// items without a source, a bare title) would resolve against the working directory.
bool IsSourcePath(const char* path) {
    return path != nullptr && path[0] == '/';
}

// Raises the caller's depth counter for the life of one walk level, so that every early return
// lowers it again. With a counter starting at 0, the first level of children reports depth 1;
// without a counter the depth is 0 throughout.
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
FS_ChildMap::const_iterator FindEntry(const FS_ChildMap& children, const FS_Node* node) {
    auto it = children.find(node->GetTitle());
    // A matching title is not enough: the listed entry may be another node that happens to have
    // the same one.
    if (it != children.end() && it->second == node)
        return it;
    return std::find_if(children.begin(), children.end(),
                        [node](const auto& entry) { return entry.second == node; });
}

uint64_t RoundUp(uint64_t bytes, uint32_t blockSize) {
    if (blockSize == 0)
        return bytes;
    // 2049 bytes in blocks of 2048 become 4096; an exact multiple stays as it is. A block size of
    // 0 means no rounding and would otherwise divide by zero.
    return (bytes + blockSize - 1) / blockSize * blockSize;
}

}  // namespace

// The order of every child list, and the test for a title clash: "Read" and "READ" give 0. When
// one text begins the other, the shorter comes first, so "ab" against "ABC" gives -1.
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

FS_ChildMap::const_iterator FS_ChildMap::LowerBound(const std::string& title) const {
    const auto nodes = Nodes();
    // The search needs the nodes sorted by ListedTitle, not by their current title. This is why a
    // title stored without rekeying leaves the old one behind as the key.
    const auto at = std::partition_point(nodes.begin(), nodes.end(), [&title](FS_Node* n) {
        return CharCompare(n->ListedTitle(), title) < 0;
    });
    return begin() + (at - nodes.begin());
}

FS_ChildMap::const_iterator FS_ChildMap::find(const std::string& title) const {
    const auto at = LowerBound(title);
    return at != end() && CharCompare(at->first, title) == 0 ? at : end();
}

FS_Node* FS_ChildMap::at(const std::string& title) const {
    const auto it = find(title);
    if (it == end())
        throw std::out_of_range("no child of that title");
    return it->second;
}

// The caller must pass the position that LowerBound gives for the child's title; any other would
// break the order on which later searches depend. The vector is made with the first child.
void FS_ChildMap::InsertAt(size_t i, FS_Node* child) {
    if (!nodes_)
        nodes_ = std::make_unique<std::vector<FS_Node*>>();
    nodes_->insert(nodes_->begin() + static_cast<std::ptrdiff_t>(i), child);
}

FS_ChildMap::const_iterator FS_ChildMap::erase(const_iterator at) {
    const auto i = at - begin();
    nodes_->erase(nodes_->begin() + i);
    return begin() + i;
}

// Adds many children with one sort of the newcomers and one merge, instead of a shifting insert
// for each. Unlike AddChild it does not refuse equal titles; an already listed node then stays in
// front of the new one.
void FS_ChildMap::Merge(const std::vector<FS_Node*>& children) {
    if (children.empty())
        return;
    if (!nodes_)
        nodes_ = std::make_unique<std::vector<FS_Node*>>();
    const auto before = [](const FS_Node* a, const FS_Node* b) {
        return CharCompare(a->ListedTitle(), b->ListedTitle()) < 0;
    };
    // Kept as an offset because the insert below may reallocate and invalidate iterators.
    const auto listed = static_cast<std::ptrdiff_t>(nodes_->size());
    nodes_->insert(nodes_->end(), children.begin(), children.end());
    std::sort(nodes_->begin() + listed, nodes_->end(), before);
    std::inplace_merge(nodes_->begin(), nodes_->begin() + listed, nodes_->end(), before);
}

// Finds where a walk goes on after a callback that may have changed the list. With A B C and A
// just visited at 0, nothing changed gives 1. If the callback removed A, the list is B C, the
// remembered next node B is found at 0, and 0 is returned, so B is not skipped.
size_t FS_ChildMap::Resume(size_t i, const FS_Node* child, const FS_Node* next,
                           bool* childListed) const {
    const auto nodes = Nodes();
    const size_t n = nodes.size();
    if (i < n && nodes[i] == child && (i + 1 < n ? nodes[i + 1] == next : next == nullptr)) {
        *childListed = true;
        return i + 1;
    }
    // Only pointers are compared: either node may have been destroyed.
    const auto own = std::find(nodes.begin(), nodes.end(), child);
    *childListed = own != nodes.end();
    // The visited child was the last one, so the walk ends here even if the callback added nodes
    // behind it.
    if (next == nullptr)
        return n;
    const auto after = std::find(nodes.begin(), nodes.end(), next);
    if (after != nodes.end())
        return static_cast<size_t>(after - nodes.begin());
    // The next node is gone as well: go on behind the child if it is still listed, else from the
    // same index, cut to the list's new length.
    return *childListed ? static_cast<size_t>(own - nodes.begin()) + 1 : std::min(i, n);
}

FS_Node::FS_Node(const char* path, const char* title, FS_Node* parent, bool symbolic) {
    Reset(false);
    // The title has to be set before AddChild, which both checks it for a clash and places the
    // node by it.
    SetTitle(title, false);
    SetSymbolic(symbolic);
    if (parent != nullptr)
        parent->AddChild(this);
    // Can follow the linking because SetFullPathName resets the node with its links kept.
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
    // Reset(false) has made the node a folder, so a file must say otherwise.
    SetFolder(false);
    SetISO9660ImportItem(true);
}

FS_Node::FS_Node(const FSRef* fsref, const char* title, FS_Node* parent,
                 const FSCatalogInfo* catalogInfo) {
    Reset(false);
    SetTitle(title, false);
    const bool valid = SetPropertiesByFSRef(fsref, catalogInfo);
    SetValid(valid);
    // A node whose source could not be read is not put into the tree; it stays with the caller,
    // marked invalid.
    if (valid && parent != nullptr)
        parent->AddChild(this);
}

// Copies parent_ too, although that parent does not list the copy. CopyNode therefore calls
// reset4CopyNode before doing anything else with it.
FS_Node::FS_Node(const FS_Node& other) = default;

// Nodes without an extra block share one empty list, so readers need no null test. Code that
// changes the list goes through ListOf or OwnChildren instead.
const FS_ChildMap& FS_Node::Children() const {
    static const FS_ChildMap kNone;
    return extra_.block ? extra_.block->children : kNone;
}

FS_ChildMap* FS_Node::ListOf(FS_Node* parent) {
    return parent != nullptr && parent->extra_.block ? &parent->extra_.block->children : nullptr;
}

FS_Node::Extra& FS_Node::TakeExtra() {
    if (!extra_.block)
        extra_.block = std::make_unique<Extra>();
    return *extra_.block;
}

// Avoids holding the same text twice: a path equal to that of ref_ is merely marked as being
// there. Any other path gets its own copy in the extra block.
void FS_Node::KeepPath(const std::string& path) {
    if (path.empty()) {
        pathKept_ = PathKept::kNone;
    } else if (!ref_.IsNull() && path == ref_.path) {
        pathKept_ = PathKept::kReference;
    } else {
        TakeExtra().path = path;
        pathKept_ = PathKept::kOwn;
    }
}

void FS_Node::SetRef(FSRef ref) {
    // The node's path may live in the reference about to be replaced. It is copied out first, so
    // GetFullPathName goes on giving the old path after the source changes.
    if (pathKept_ == PathKept::kReference && ref.path != ref_.path) {
        TakeExtra().path = ref_.path;
        pathKept_ = PathKept::kOwn;
    }
    ref_ = std::move(ref);
}

// The key under which the parent's list holds this node. It differs from title_ from a SetTitle
// without rekeying until the node is listed anew or leaves the list.
const std::string& FS_Node::ListedTitle() const {
    return extra_.block && extra_.block->listedStale ? extra_.block->listedTitle : title_;
}

void FS_Node::ListUnderTitle() {
    if (extra_.block && extra_.block->listedStale) {
        extra_.block->listedStale = false;
        extra_.block->listedTitle.clear();
    }
}

// Children go first, while this node is still whole; then the parent forgets it, so no list keeps
// a pointer to a destroyed node.
FS_Node::~FS_Node() {
    RemoveChildren();
    UnlinkFromParent();
    ReleaseUserData();
}

void FS_Node::UnlinkFromParent() {
    if (parent_ == nullptr)
        return;
    if (FS_ChildMap* siblings = ListOf(parent_)) {
        auto it = FindEntry(*siblings, this);
        if (it != siblings->end())
            siblings->erase(it);
    }
    parent_ = nullptr;
    // Comes after the erase, since the search of the siblings reads the old key while the node is
    // still among them.
    ListUnderTitle();
}

void FS_Node::ReleaseUserData() {
    if (!extra_.block)
        return;
    Extra& extra = *extra_.block;
    // A block given without a release function is passed to free, so it must come from malloc or
    // its kin. Clearing both fields makes a second call do nothing.
    if (extra.userData != nullptr)
        (extra.userDataRelease ? extra.userDataRelease : std::free)(extra.userData);
    extra.userData = nullptr;
    extra.userDataRelease = nullptr;
}

void FS_Node::SetUserData(void* block, FS_UserDataRelease release) {
    // Setting the same block again must not release it; the call then just replaces the release
    // function.
    if (block != UsrData())
        ReleaseUserData();
    // Clearing user data that was never set need not create the extra block.
    if (block == nullptr && release == nullptr && !extra_.block)
        return;
    Extra& extra = TakeExtra();
    extra.userData = block;
    extra.userDataRelease = release;
}

// Links a child after all checks have passed, so a refusal leaves both nodes and any former parent
// as they were. On success a child listed elsewhere is moved, not shared.
int16_t FS_Node::AddChild(FS_Node* child) {
    if (child == nullptr)
        return engine_error::kBadArgument;
    // A file's children would be seen by no walk and reach no disc.
    if (!IsFolder())
        return engine_error::kTitleExists;
    // True when the child is this node or one of its ancestors; linking it would close a loop that
    // upward walks could never leave.
    if (IsDescendant(child))
        return engine_error::kMoveIntoItself;
    // Already listed here, perhaps under an older title: never listed twice.
    const FS_ChildMap& children = Children();
    if (child->parent_ == this && FindEntry(children, child) != children.end())
        return engine_error::kTitleExists;
    const auto at = children.LowerBound(child->title_);
    if (at != children.end() && CharCompare(at->first, child->title_) == 0)
        return engine_error::kTitleExists;
    // Turned into an index because `at` may point into the shared empty list, while OwnChildren
    // gives the node's own.
    const auto position = static_cast<size_t>(at - children.begin());
    OwnChildren().InsertAt(position, child);
    if (child->parent_ != nullptr && child->parent_ != this)
        child->UnlinkFromParent();
    // The position was chosen by title_, so an older key from the former parent must not stay in
    // force.
    child->ListUnderTitle();
    child->parent_ = this;
    return engine_error::kNone;
}

// Moves a whole child list by swapping, which keeps its order and leaves just the parent_ pointers
// to update. This works because the receiver must be empty, and it must not lie inside `from`, or
// the tree would loop.
int16_t FS_Node::TakeChildrenOf(FS_Node& from) {
    if (!IsFolder() || !Children().empty() || &from == this || IsDescendant(&from))
        return engine_error::kBadArgument;
    if (FS_ChildMap* taken = ListOf(&from); taken != nullptr && !taken->empty()) {
        FS_ChildMap& mine = OwnChildren();
        mine.swap(*taken);
        for (const auto& [title, child] : mine)
            child->parent_ = this;
    }
    // The totals go with the children and replace this folder's own; `from` is left with zeros, as
    // it no longer holds them.
    dataSize_ = std::exchange(from.dataSize_, 0);
    rsrcSize_ = std::exchange(from.rsrcSize_, 0);
    dataSizeInBlock_ = std::exchange(from.dataSizeInBlock_, 0);
    rsrcSizeInBlock_ = std::exchange(from.rsrcSizeInBlock_, 0);
    SetSubfiles(from.Subfiles());
    SetSubfolders(from.Subfolders());
    from.SetSubfiles(0);
    from.SetSubfolders(0);
    return engine_error::kNone;
}

int16_t FS_Node::RemoveChild(FS_Node* child, bool deleteIt) {
    if (child == nullptr)
        return engine_error::kBadArgument;
    FS_ChildMap* children = ListOf(this);
    auto it = children ? FindEntry(*children, child) : FS_ChildMap::const_iterator();
    if (children == nullptr || it == children->end())
        return engine_error::kNotAChild;
    children->erase(it);
    // With parent_ cleared, the destructor has no list to search. If deleteIt is false, the caller
    // owns the child from here on.
    child->parent_ = nullptr;
    child->ListUnderTitle();
    if (deleteIt)
        delete child;
    return engine_error::kNone;
}

// Second half of a bulk unlink: callers first change parent_ of the children that leave, then this
// drops them in one pass instead of one search and shift each. The children must still exist,
// since their parent_ is read.
void FS_Node::ForgetUnlinkedChildren() {
    if (FS_ChildMap* children = ListOf(this))
        children->EraseIf([](const FS_Node* child) { __builtin_prefetch(&child->parent_); },
                          [this](const FS_Node* child) { return child->parent_ != this; });
}

// Chooses by membership in the set, not by parent_, and leaves parent_ of the dropped nodes
// untouched.
void FS_Node::ForgetChildrenIn(const FS_NodeSet& unlinked) {
    if (FS_ChildMap* children = ListOf(this))
        children->EraseIf([&unlinked](const FS_Node* child) { unlinked.Prefetch(child); },
                          [&unlinked](const FS_Node* child) { return unlinked.Contains(child); });
}

// Bulk form of AddChild without its checks: titles must not clash, and the nodes must already be
// out of any former parent's list, which is not updated here.
void FS_Node::AdoptChildren(const std::vector<FS_Node*>& children) {
    for (FS_Node* child : children) {
        // Must precede Merge, which sorts by the listed title; changing the key afterwards could
        // leave the list out of order.
        child->ListUnderTitle();
        child->parent_ = this;
    }
    OwnChildren().Merge(children);
}

int16_t FS_Node::RemoveChildren() {
    FS_ChildMap doomed;
    // The list is emptied before any child is destroyed, so nothing that runs during the deletes
    // can reach a dying child through it.
    if (FS_ChildMap* children = ListOf(this))
        doomed.swap(*children);
    for (FS_Node* child : doomed.Nodes()) {
        child->parent_ = nullptr;
        delete child;
    }
    return engine_error::kNone;
}

// Visits all descendants, each folder before its contents in pre-order and after them otherwise. A
// stop set at any level ends the walk at every level above with kWalkStopped. A callback may
// remove or destroy the node it is given.
int16_t FS_Node::WalkAllChildren(FS_WalkProc proc, void* context, uint16_t* depthCounter,
                                 bool preOrder) {
    if (proc == nullptr && depthCounter == nullptr)
        return engine_error::kBadArgument;
    DepthScope scope(depthCounter);
    // A node keeps its list once made, so this reference holds whatever the callbacks do.
    const FS_ChildMap& children = Children();
    for (size_t i = 0; i < children.size();) {
        FS_Node* child = children.Nodes()[i];
        // Remembered before the callback runs, because Resume needs it to find its place if the
        // list changes.
        FS_Node* next = i + 1 < children.size() ? children.Nodes()[i + 1] : nullptr;
        int32_t stop = 0;
        bool listed = true;
        if (preOrder) {
            int32_t skip = 0;
            if (proc)
                proc(child, &stop, context, scope.Depth(), &skip);
            if (stop)
                return engine_error::kWalkStopped;
            // A callback may have removed or destroyed it: then the walk must not enter it.
            i = children.Resume(i, child, next, &listed);
            // The order of the tests matters: `listed` must be known before IsFolder reads a child
            // that may no longer exist.
            if (skip || !listed || !child->IsFolder())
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
            i = children.Resume(i, child, next, &listed);
        }
    }
    return engine_error::kNone;
}

// Recomputes the totals bottom-up. With blocks of 2048, a folder holding a 100-byte file and a
// subfolder with a 3000-byte file gets dataSize_ 3100, dataSizeInBlock_ 2048 + 4096 = 6144, 2
// subfiles and 1 subfolder.
int16_t FS_Node::CollectAndSetFolderSize(uint32_t blockSize) {
    if (!IsFolder())
        return engine_error::kNone;
    uint32_t subfiles = 0;
    uint32_t subfolders = 0;
    dataSize_ = rsrcSize_ = dataSizeInBlock_ = rsrcSizeInBlock_ = 0;
    for (FS_Node* child : Children().Nodes()) {
        if (child->IsFolder()) {
            child->CollectAndSetFolderSize(blockSize);
            subfiles += child->Subfiles();
            subfolders += child->Subfolders() + 1;
        } else {
            // Rounding is done per file and then summed; rounding a folder's byte total would give
            // less, here 4096 for 3100 bytes.
            child->dataSizeInBlock_ = RoundUp(child->dataSize_, blockSize);
            child->rsrcSizeInBlock_ = RoundUp(child->rsrcSize_, blockSize);
            subfiles += 1;
        }
        dataSize_ += child->dataSize_;
        rsrcSize_ += child->rsrcSize_;
        dataSizeInBlock_ += child->dataSizeInBlock_;
        rsrcSizeInBlock_ += child->rsrcSizeInBlock_;
    }
    SetSubfiles(subfiles);
    SetSubfolders(subfolders);
    return engine_error::kNone;
}

// Joins the titles from below the root down to this node, such as Docs\a.txt; the root itself
// gives an empty text. The result lives in the node and is overwritten by the next call.
const char* FS_Node::RelativePathToMe() {
    std::vector<const std::string*> titles;
    for (const FS_Node* p = this; p->parent_ != nullptr; p = p->parent_)
        titles.push_back(&p->title_);
    std::string& text = TakeExtra().relativePath;
    text.clear();
    for (auto it = titles.rbegin(); it != titles.rend(); ++it) {
        if (it != titles.rbegin())
            text += '\\';
        text += **it;
    }
    return text.c_str();
}

// Puts the fields back to their starting values. With keepLinks the parent and the child list
// survive, so a node can be given another source while it stays in its tree. Otherwise the child
// list is emptied without destroying the children.
void FS_Node::Reset(bool keepLinks) {
    flags_ = kValid | kVisible;
    if (extra_.block) {
        extra_.block->userData = nullptr;
        extra_.block->userDataRelease = nullptr;
        extra_.block->path.clear();
        extra_.block->origin.clear();
    }
    dataLBN_ = rsrcLBN_ = 0;
    dataSize_ = rsrcSize_ = dataSizeInBlock_ = rsrcSizeInBlock_ = 0;
    discNumber_ = childrenUsed_ = 0;
    pauseLength_ = -1;
    pathKept_ = PathKept::kNone;
    if (!keepLinks) {
        parent_ = nullptr;
        if (extra_.block)
            extra_.block->children.clear();
        SetSubfolders(0);
        SetSubfiles(0);
        SetFolder(true);
    }
    platform::files::NowLocalTime(creationDate_);
    modifiedDate_ = creationDate_;
}

// Stores a title in one of two ways. With rekeying, the node moves to its new place among its
// siblings, and a clash is refused. Without it, the list stays as it is and goes on using the old
// title as its key.
int16_t FS_Node::SetTitle(const char* title, bool rekeyInParent) {
    const bool empty = title == nullptr || title[0] == '\0';
    // An empty title is accepted only when rekeying under a parent. Without a parent, that request
    // succeeds and changes nothing; null never becomes a title.
    if (!rekeyInParent && empty)
        return engine_error::kBadArgument;
    if (rekeyInParent && parent_ == nullptr && empty)
        return engine_error::kNone;
    if (title == nullptr)
        return engine_error::kBadArgument;
    // A source name need not be UTF-8; its title must, as every disc format reads it.
    std::string converted = platform::text::NameAsUtf8(title);
    // "a:b" becomes "a/b". A slash is thus an ordinary character in a title, and RelativePathToMe
    // separates titles with a backslash.
    std::replace(converted.begin(), converted.end(), ':', '/');
    if (rekeyInParent && parent_ != nullptr) {
        FS_ChildMap& siblings = parent_->OwnChildren();
        auto clash = siblings.find(converted);
        // Finding the node itself is no clash, so a change of case alone, "readme" to "README",
        // goes through.
        if (clash != siblings.end() && clash->second != this)
            return engine_error::kTitleExists;
        // Take the node out under its old key, change the title, then search for the new place.
        // Changing the title or key first would leave the list out of order during a search.
        auto own = FindEntry(siblings, this);
        if (own != siblings.end())
            siblings.erase(own);
        title_ = std::move(converted);
        ListUnderTitle();
        siblings.InsertAt(static_cast<size_t>(siblings.LowerBound(title_) - siblings.begin()),
                          this);
        return engine_error::kNone;
    }
    // The parent keeps listing it under the title it had.
    const bool stale = extra_.block && extra_.block->listedStale;
    if (parent_ != nullptr && !stale && converted != title_ &&
        FindEntry(parent_->Children(), this) != parent_->Children().end()) {
        Extra& extra = TakeExtra();
        extra.listedTitle = title_;
        extra.listedStale = true;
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
    // Type, creator and Finder flags are taken for files alone; a folder's are not touched.
    if (!IsFolder()) {
        Set_HFS_fileType(wrapper.fileType());
        Set_HFS_creatorType(wrapper.creatorType());
        Set_HFS_finderFlags(wrapper.FinderFlags());
    }
    wrapper.modificationDate(&modifiedDate_);
    wrapper.creationDate(&creationDate_);
}

bool FS_Node::SetFullPathName(const char* path, bool symbolic) {
    Reset(true);
    SetSymbolic(symbolic);
    // Read before KeepPath, which can then share the text with the new reference. When the source
    // is missing the path is still kept, so the node can name what it failed to find.
    const bool found = ReadSource(path, symbolic);
    if (path != nullptr)
        KeepPath(path);
    SetValid(found);
    return found;
}

// Records a path without asking the file system about it. The node stays invalid, and its sizes
// are those Reset left, 0.
void FS_Node::NamePath(const char* path) {
    Reset(true);
    if (path != nullptr)
        KeepPath(path);
    SetValid(false);
}

bool FS_Node::ReadSource(const char* path, bool symbolic) {
    struct stat target {};
    // stat follows symbolic links, so a link whose target is missing counts as not found, whatever
    // `symbolic` says.
    if (!IsSourcePath(path) || ::stat(path, &target) != 0) {
        SetRef(FSRef{});  // no stale source for the generators to read
        return false;
    }
    SetRef(FSRef{path, false});
    FS_FileWrapper wrapper(path, symbolic);
    if (!wrapper.IsValid())
        return false;
    TakeWrapperProperties(wrapper);
    // In the symbolic case the wrapper's own reference replaces the one made from the path.
    if (symbolic)
        SetRef(*wrapper.GetFSRef());
    return true;
}

bool FS_Node::SetPropertiesByFSRef(const FSRef* fsref, const FSCatalogInfo* catalogInfo) {
    if (fsref == nullptr)
        return false;
    FS_FileWrapper wrapper(fsref, catalogInfo);
    if (!wrapper.IsValid())
        return false;
    // Set after the wrapper has proved valid; on failure the node keeps its former reference and
    // properties.
    SetRef(*fsref);
    TakeWrapperProperties(wrapper);
    return true;
}

// Settles the path on first use, which is why it is not const: the reference's path, or "-" for a
// node without a source. The pointer belongs to the node and lasts until its path or reference
// changes.
const char* FS_Node::GetFullPathName() {
    if (pathKept_ == PathKept::kNone)
        KeepPath(ref_.IsNull() ? std::string("-") : ref_.path);
    return pathKept_ == PathKept::kReference ? ref_.path.c_str() : extra_.block->path.c_str();
}

void FS_Node::SetOriginPath(const char* path) {
    if (path != nullptr && path[0] != '\0')
        TakeExtra().origin = path;
    else if (extra_.block)
        extra_.block->origin.clear();
}

const char* FS_Node::OriginPath() const {
    return extra_.block && !extra_.block->origin.empty() ? extra_.block->origin.c_str() : nullptr;
}

// An origin path, where one is set, takes precedence over the path the data are read from.
const char* FS_Node::SavedPath() {
    const char* origin = OriginPath();
    return origin != nullptr ? origin : GetFullPathName();
}

bool FS_Node::GetPOSIX_lstat(struct stat* st) {
    if (st == nullptr)
        return false;
    const char* path = GetFullPathName();
    // lstat describes a link itself, whereas ReadSource looks at its target. The "-" of a node
    // without a source fails the path test and never reaches the system.
    return IsSourcePath(path) && ::lstat(path, st) == 0;
}

FS_Node* FS_Node::GetChildNodeAtIndex(uint32_t index) const {
    if (index >= Children().size())
        return nullptr;
    return Children().Nodes()[index];
}

int16_t FS_Node::GetChildrenInfo(uint32_t* folders, uint32_t* files, uint64_t* dataBytes,
                                 uint64_t* rsrcBytes, bool recursive) {
    FS_MeasurePack pack;
    pack.count = true;
    if (IsFolder() && recursive) {
        WalkAllChildren(FS_MeasureWalkProc, &pack, nullptr, true);
    } else if (IsFolder()) {
        // Without recursion just the direct children are counted, but a subfolder's sizes are its
        // stored totals, so they are as current as the last CollectAndSetFolderSize.
        for (FS_Node* child : Children().Nodes()) {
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

// Counts a node as its own descendant, which lets AddChild refuse to put a folder into itself with
// the same test.
bool FS_Node::IsDescendant(const FS_Node* other) const {
    for (const FS_Node* p = this; p != nullptr; p = p->parent_) {
        if (p == other)
            return true;
    }
    return false;
}

// Cuts a fresh copy loose from what belongs to the original. The user data pointer is dropped
// without a release and the child list without deletes, since the original still owns both.
void FS_Node::reset4CopyNode() {
    if (extra_.block) {
        extra_.block->userData = nullptr;
        extra_.block->userDataRelease = nullptr;
        extra_.block->children.clear();
    }
    parent_ = nullptr;
    ListUnderTitle();
}

// Returns a copy without a parent, owned by the caller. A shallow copy of a folder has no
// children; a deep one repeats the call for each child and marks every original below with the
// disc number too.
FS_Node* FS_Node::CopyNode(bool deep, uint32_t discNumber) {
    auto* copy = new FS_Node(*this);
    copy->reset4CopyNode();
    // The disc number goes on the original only: a disc's copy starts without one.
    if (discNumber != 0)
        discNumber_ = discNumber;
    if (!deep)
        return copy;
    for (FS_Node* child : Children().Nodes()) {
        FS_Node* childCopy = child->CopyNode(true, discNumber);
        // AddChild lists copies by their current titles, so two originals whose titles now match,
        // one of them listed under an older key, clash here. The refused copy has no owner and is
        // destroyed with all below it.
        if (copy->AddChild(childCopy) != engine_error::kNone)
            delete childCopy;
    }
    return copy;
}
