/*
 * Adds, removes, moves and merges nodes under one root, and keeps the size and count totals of the
 * folders above a changed node in step by adding or subtracting that node's own totals along its
 * parent links. Those links must therefore exist while totals are adjusted: a node is linked
 * before it is added to the totals and subtracted before it is unlinked. Bulk changes cut the
 * parent links first and clean the folders' lists afterwards in one pass, so Unlink must be
 * followed by ForgetUnlinked. A removed root is replaced by a new empty one.
 */
#include "Engine/FileTree/FS_Tree.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Base/EngineErrors.h"
#include "Base/Prefetch.h"
#include "Engine/FileTree/FS_NodeIndex.h"
#include "Engine/FileTree/ItemMeasure.h"

namespace {

FS_Node* NewUntitledRoot() {
    return new FS_Node(nullptr, "Untitled", nullptr, false);
}

template <typename T>
T AddClamped(T value, int64_t delta) {
    // The sum is signed, so a total of 5 with a delta of -8 ends at 0 instead of wrapping round.
    const int64_t sum = static_cast<int64_t>(value) + delta;
    return static_cast<T>(std::max<int64_t>(0, sum));
}

uint64_t AddRounded(uint64_t value, int64_t delta, uint32_t blockSize) {
    const uint64_t sum = AddClamped(value, delta);
    if (blockSize == 0)
        return sum;
    // Rounds up to whole blocks: with blocks of 2048, 2048 plus 100 becomes 4096, while an exact
    // multiple stays as it is. A block size of 0 would divide by zero, so it returns the plain sum
    // above.
    return (sum + blockSize - 1) / blockSize * blockSize;
}

// Needs a post-order walk: a folder is seen after its children, so one whose children were all
// just removed is empty here and goes too. A folder that still holds something stays and only
// loses its imported mark.
void RemoveImportedProc(FS_Node* node, int32_t*, void*, uint16_t, int32_t*) {
    if (!node->IsISO9660ImportItem())
        return;
    if (node->IsFolder() && node->GetNumberOfChildren() > 0) {
        node->SetISO9660ImportItem(false);
        return;
    }
    node->GetParent()->RemoveChild(node, true);
}

void RemoveTempProc(FS_Node* node, int32_t*, void* context, uint16_t, int32_t* skip) {
    if (!node->IsTemp())
        return;
    // Removal goes through the tree so that the folders above give up the node's totals. The node
    // is destroyed by then, so the walk is told not to enter its children; that flag exists only
    // in a pre-order walk.
    static_cast<FS_Tree*>(context)->Remove(node, true);
    *skip = 1;
}

void SetTempProc(FS_Node* node, int32_t*, void* context, uint16_t, int32_t*) {
    node->SetTemp(*static_cast<bool*>(context));
}

}  // namespace

FS_Tree::FS_Tree(FS_Node* root) : root_(root ? root : NewUntitledRoot()) {
    // The root must have no parent: the climb that updates totals ends at a null parent, and
    // Remove knows the root by its lack of one.
    if (FS_Node* parent = root_->GetParent())
        parent->RemoveChild(root_, false);
    root_->SetParent(nullptr);
}

FS_Tree::~FS_Tree() {
    if (root_ == nullptr)
        return;
    root_->RemoveChildren();
    delete root_;
}

// Passes the node's totals to the folders above it, added for a sign of +1 and subtracted for -1.
// With `recount` an added folder is first counted afresh; otherwise its stored totals are taken as
// they stand.
void FS_Tree::updateSizeForNode(FS_Node* node, int sign, bool recount) {
    const bool folder = node->IsFolder();
    if (folder && sign > 0 && recount)
        node->CollectAndSetFolderSize(blockSize_);
    // A file's blocks are otherwise set only by a count of the folder holding it, which a
    // file added on its own never gets; blocks its maker set stay.
    if (!folder && sign > 0) {
        if (node->dataSizeInBlock() == 0)
            node->SetDataSizeInBlock(AddRounded(node->dataSize(), 0, blockSize_));
        if (node->rsrcSizeInBlock() == 0)
            node->SetRsrcSizeInBlock(AddRounded(node->rsrcSize(), 0, blockSize_));
    }
    // A folder counts itself as well: one with 3 subfolders and 10 files changes the counts above
    // it by 4 and 10.
    const int32_t folders = folder ? static_cast<int32_t>(node->Subfolders()) + 1 : 0;
    const int32_t files = folder ? static_cast<int32_t>(node->Subfiles()) : 1;
    updateSizeOfAllParent(node, sign * static_cast<int64_t>(node->dataSize()),
                          sign * static_cast<int64_t>(node->rsrcSize()), sign * folders,
                          sign * files, sign * static_cast<int64_t>(node->dataSizeInBlock()),
                          sign * static_cast<int64_t>(node->rsrcSizeInBlock()));
}

void FS_Tree::updateSizeOfAllParent(FS_Node* node, int64_t dataDelta, int64_t rsrcDelta,
                                    int32_t foldersDelta, int32_t filesDelta,
                                    int64_t dataBlockDelta, int64_t rsrcBlockDelta) {
    if (node == nullptr || node == root_)
        return;
    // Climbs through every ancestor up to the root; the node's own totals are not touched.
    for (FS_Node* a = node->GetParent(); a != nullptr; a = a->GetParent()) {
        a->SetDataSize(AddClamped(a->dataSize(), dataDelta));
        a->SetRsrcSize(AddClamped(a->rsrcSize(), rsrcDelta));
        a->SetSubfolders(AddClamped(a->Subfolders(), foldersDelta));
        a->SetSubfiles(AddClamped(a->Subfiles(), filesDelta));
        a->SetDataSizeInBlock(AddRounded(a->dataSizeInBlock(), dataBlockDelta, blockSize_));
        a->SetRsrcSizeInBlock(AddRounded(a->rsrcSizeInBlock(), rsrcBlockDelta, blockSize_));
    }
}

int16_t FS_Tree::Add(FS_Node* node, FS_Node* parent) {
    return AddNode(node, parent, true);
}

int16_t FS_Tree::AddCounted(FS_Node* node, FS_Node* parent) {
    return AddNode(node, parent, false);
}

// `recount` holds only for a node without another parent: one that is moved goes through Move,
// whose Add always recounts a folder.
int16_t FS_Tree::AddNode(FS_Node* node, FS_Node* parent, bool recount) {
    if (node == nullptr)
        return engine_error::kBadArgument;
    if (root_ == nullptr)
        return engine_error::kTreeHasNoRoot;
    FS_Node* target = parent ? parent : root_;
    // A node still listed elsewhere is moved, so its old folders give up its totals.
    if (node->GetParent() != nullptr && node->GetParent() != target)
        return Move(node, target);
    const int16_t rc = target->AddChild(node);
    // A refused child leaves all totals as they were.
    if (rc == engine_error::kNone)
        updateSizeForNode(node, +1, recount);
    return rc;
}

int16_t FS_Tree::Remove(FS_Node* node, bool deleteIt) {
    if (node == nullptr)
        return engine_error::kBadArgument;
    if (root_ == nullptr)
        return engine_error::kTreeHasNoRoot;
    if (FS_Node* parent = node->GetParent()) {
        // Subtracted while the parent link still leads to the folders above.
        updateSizeForNode(node, -1);
        const int16_t rc = parent->RemoveChild(node, false);
        if (rc == engine_error::kNone && deleteIt)
            delete node;
        return rc;
    }
    if (node != root_)
        return engine_error::kNotInTree;
    if (deleteIt)
        delete root_;
    // With `deleteIt` off, the old root now belongs to the caller.
    root_ = NewUntitledRoot();
    return engine_error::kNone;
}

void FS_Tree::Unlink(FS_Node* node, std::vector<FS_Node*>& left) {
    updateSizeForNode(node, -1);
    // Siblings come one after the other: their folder is noted once for them all.
    if (left.empty() || left.back() != node->GetParent())
        left.push_back(node->GetParent());
    // Cut last, since the totals and `left` both read the parent. The old folder's list still
    // holds the node until ForgetUnlinked runs.
    node->SetParent(nullptr);
    node->ListUnderTitle();
}

void FS_Tree::ForgetUnlinked(std::vector<FS_Node*>& left, const FS_NodeSet* unlinked) {
    // Nodes taken in turn from folders A, B and A note A twice; sorting brings equal entries
    // together so that each list is cleaned once.
    std::sort(left.begin(), left.end());
    left.erase(std::unique(left.begin(), left.end()), left.end());
    for (FS_Node* parent : left) {
        if (unlinked != nullptr)
            parent->ForgetChildrenIn(*unlinked);
        else
            parent->ForgetUnlinkedChildren();
    }
}

std::vector<std::unique_ptr<FS_Node>> FS_Tree::Detach(const std::vector<FS_Node*>& nodes) {
    std::vector<std::unique_ptr<FS_Node>> detached;
    std::vector<FS_Node*> left;
    bool root = false;
    platform::forEachAhead(nodes, PrefetchNode, [&](FS_Node* node) {
        root |= node != nullptr && node == root_;
        // A node listed twice has no parent the second time, so it is not given two owners. The
        // root also leaves here, already noted, and is handled last.
        if (node == nullptr || node->GetParent() == nullptr)
            return;
        Unlink(node, left);
        detached.emplace_back(node);
    });
    // The folders left are read for the nodes taken out, never for their other children.
    const FS_NodeSet taken(nodes);
    // A folder in `left` may itself be detached, when an item inside it was named too; `detached`
    // keeps it alive while its list is cleaned.
    ForgetUnlinked(left, &taken);
    if (root) {
        detached.emplace_back(root_);
        root_ = NewUntitledRoot();
    }
    return detached;
}

// Which nodes move is decided first, as Move would one after the other: a title is taken by
// the folder's items and by the nodes moving in before it.
void FS_Tree::MoveAll(const std::vector<FS_Node*>& nodes, FS_Node* newParent) {
    if (root_ == nullptr)
        return;
    FS_Node* target = newParent ? newParent : root_;
    if (!target->IsFolder())
        return;
    std::set<std::string, FS_TitleLess> entering;
    std::vector<FS_Node*> moving;
    for (FS_Node* node : nodes) {
        FS_Node* parent = node != nullptr ? node->GetParent() : nullptr;
        // Skipped nodes stay where they are: those without a parent, already in the target, or
        // holding the target somewhere below them.
        if (parent == nullptr || parent == target || node == root_ || target->IsDescendant(node))
            continue;
        const std::string title = node->GetTitle();
        // Titles compare without ASCII case, so of "a.txt" and "A.TXT" coming from two folders
        // only the first moves.
        if (target->GetChildren().count(title) != 0 || !entering.insert(title).second)
            continue;
        moving.push_back(node);
    }
    std::vector<FS_Node*> left;
    for (FS_Node* node : moving)
        Unlink(node, left);
    // The old lists must let go first, for AdoptChildren takes only nodes that no folder lists.
    ForgetUnlinked(left);
    target->AdoptChildren(moving);
    // Added only after every unlink: when a folder and an item inside it both move, the folder's
    // totals have lost the item by now, so it is not counted twice.
    for (FS_Node* node : moving)
        updateSizeForNode(node, +1, false);
}

int16_t FS_Tree::Move(FS_Node* node, FS_Node* newParent) {
    if (node == nullptr)
        return engine_error::kBadArgument;
    if (root_ == nullptr)
        return engine_error::kTreeHasNoRoot;
    FS_Node* oldParent = node->GetParent();
    if (oldParent == nullptr)
        return engine_error::kNoParent;
    FS_Node* target = newParent ? newParent : root_;
    if (node == root_ || target->IsDescendant(node))
        return engine_error::kMoveIntoItself;
    // A file as target gets the same code as a taken title.
    if (!target->IsFolder())
        return engine_error::kTitleExists;
    if (target == oldParent)
        return engine_error::kNone;
    // The node must be without a parent before Add, which would otherwise send it straight back to
    // Move.
    Remove(node, false);
    const int16_t rc = Add(node, target);
    // When the target refuses the node, it returns to its old folder; otherwise no folder would
    // own it.
    if (rc != engine_error::kNone)
        Add(node, oldParent);
    return rc;
}

FS_Node* FS_Tree::TreeNodeAtIndex(FS_Node* parent, uint32_t index) {
    if (root_ == nullptr)
        return nullptr;
    return (parent ? parent : root_)->GetChildNodeAtIndex(index);
}

uint32_t FS_Tree::NumNodeChildren(FS_Node* parent) {
    if (root_ == nullptr)
        return 0;
    return (parent ? parent : root_)->GetNumberOfChildren();
}

int16_t FS_Tree::RemoveISOImportItems() {
    // Children come before their folder, as RemoveImportedProc needs.
    if (root_ != nullptr)
        root_->WalkAllChildren(RemoveImportedProc, nullptr, nullptr, false);
    return engine_error::kNone;
}

int16_t FS_Tree::RemoveAllTempNodes() {
    return WalkAllTreeNodes(RemoveTempProc, this, nullptr);
}

int16_t FS_Tree::ResetAllTempNodes(bool value) {
    return WalkAllTreeNodes(SetTempProc, &value, nullptr);
}

int16_t FS_Tree::TreeInfo(uint32_t* folders, uint32_t* files, uint64_t* dataBlockBytes,
                          uint64_t* rsrcBlockBytes, bool recompute) {
    if (root_ == nullptr)
        return engine_error::kTreeHasNoRoot;
    // Without `recompute` the running totals are read as they stand, with no walk. Each result
    // pointer may be null.
    if (recompute)
        root_->CollectAndSetFolderSize(blockSize_);
    if (folders)
        *folders = root_->Subfolders();
    if (files)
        *files = root_->Subfiles();
    if (dataBlockBytes)
        *dataBlockBytes = root_->dataSizeInBlock();
    if (rsrcBlockBytes)
        *rsrcBlockBytes = root_->rsrcSizeInBlock();
    return engine_error::kNone;
}

int16_t FS_Tree::WalkAllTreeNodes(FS_WalkProc proc, void* context, uint16_t* depthCounter) {
    if (root_ == nullptr)
        return engine_error::kTreeHasNoRoot;
    return root_->WalkAllChildren(proc, context, depthCounter, true);
}

// Links `node` under `parent`, or, when a folder of that title is there, merges its children into
// that folder, level by level. If both hold a file "a" and only `node` has "b", "b" moves and "a"
// stays in `node`, yet the result is still 0. Only links change here, not folder totals.
int16_t FS_Tree::MergeWithANode(FS_Node* parent, FS_Node* node) {
    if (parent == nullptr || node == nullptr)
        return engine_error::kBadArgument;
    const int16_t rc = parent->AddChild(node);
    if (rc != engine_error::kTitleExists || !node->IsFolder())
        return rc;
    const auto existing = parent->GetChildren().find(node->GetTitle());
    // Children merged under a file would be seen by no walk and no generator.
    if (existing == parent->GetChildren().end() || !existing->second->IsFolder())
        return rc;
    // Copied first, because each merged child leaves the list being read.
    std::vector<FS_Node*> children;
    for (const auto& [title, child] : node->GetChildren())
        children.push_back(child);
    for (FS_Node* child : children)
        MergeWithANode(existing->second, child);
    return engine_error::kNone;
}

int16_t FS_Tree::SetTreeTitle(const char* title) {
    if (title == nullptr)
        return engine_error::kBadArgument;
    if (root_ == nullptr)
        return engine_error::kTreeHasNoRoot;
    // The root is in no parent's list, so nothing needs rekeying.
    return root_->SetTitle(title, false);
}

uint32_t FS_Tree::BiggestFileBlks(uint32_t /*blockSize*/, DataDiscFormat format,
                                  bool packagesWhole) {
    FS_MeasurePack pack;
    pack.largest = true;
    // Resource forks are left out of the measure for UDF formats.
    pack.withRsrc = !IsUdfFormat(format);
    pack.packagesWhole = packagesWhole;
    WalkAllTreeNodes(FS_MeasureWalkProc, &pack, nullptr);
    return pack.largestBlocks;
}
