/*
 * Forwards plain function calls on raw node, tree and list pointers to the matching member
 * functions, holding no state between calls. Most results pass through unchanged, though several
 * yes/no answers become 1 or 0. Objects made by the init functions live on the heap until the
 * matching term function ends them, or, for a node, until the tree that took it does. The few
 * functions with work of their own look up a child's index, round a size to sectors, keep an
 * origin path across a change of source, or add up counts.
 */
#include "Engine/FileTree/FileTreeHandles.h"

#include <string>

#include "Base/EngineErrors.h"

namespace {

// The unit setDataSize rounds up to. It is separate from FS_Tree::kDefaultBlockSize (4096), which
// CountFolderTotals uses.
constexpr uint64_t kSectorBytes = 2048;

}  // namespace

FS_Node* initNode(const char* path, const char* title, FS_Node* parent, bool symbolic) {
    return new FS_Node(path, title, parent, symbolic);
}

// A node comes back even when its facts could not be read, so ask IsValid before adding it and
// free a bad one with termNode. The folder reader passes a null parent and links the node later,
// which leaves a refused node loose and simple to free.
FS_Node* initNodeByFSRef(const FSRef* fsref, const char* title, FS_Node* parent,
                         const FSCatalogInfo* catalogInfo) {
    return new FS_Node(fsref, title, parent, catalogInfo);
}

// The node unlinks itself from a parent that still lists it.
void termNode(FS_Node* node) {
    delete node;
}

int16_t RemoveChildNode(FS_Node* parent, FS_Node* child, bool deleteIt) {
    return parent->RemoveChild(child, deleteIt);
}

FS_Node* GetChildNodeAtIndex(FS_Node* node, uint32_t index) {
    return node->GetChildNodeAtIndex(index);
}

int32_t IndexOfChildNode(FS_Node* parent, FS_Node* child) {
    if (parent == nullptr || child == nullptr)
        return -1;
    const FS_ChildMap& children = parent->GetChildren();
    const auto at = children.find(child->GetTitle());
    // A title match is not enough: a loose node may bear the title of a different node listed
    // here, so the pointers must agree too. The index is the distance from the first entry in the
    // map's own order, so the third child gives 2. A child is found only if the map files it under
    // its current title.
    return at != children.end() && at->second == child ? static_cast<int32_t>(at - children.begin())
                                                       : -1;
}

// Counts with the block size a tree starts with, so the totals fit when AddCountedTreeNode later
// trusts them without walking the subtree.
int16_t CountFolderTotals(FS_Node* node) {
    if (node == nullptr)
        return engine_error::kBadArgument;
    return node->CollectAndSetFolderSize(FS_Tree::kDefaultBlockSize);
}

int16_t TakeChildrenOf(FS_Node* to, FS_Node* from) {
    // `from` is handed on as a reference, so it has to be tested before it is dereferenced.
    if (to == nullptr || from == nullptr)
        return engine_error::kBadArgument;
    return to->TakeChildrenOf(*from);
}

uint32_t GetNumberOfChildren(FS_Node* node) {
    return node ? node->GetNumberOfChildren() : 0;
}
const FSRef* GetNodeFSRef(FS_Node* node) {
    return node ? node->GetFSRef() : nullptr;
}
const char* GetTitleNode(FS_Node* node) {
    return node ? node->GetTitle() : nullptr;
}

int16_t SetTitleNode(FS_Node* node, const char* title, bool rekey) {
    return node->SetTitle(title, rekey);
}

const char* GetFullPathNameNode(FS_Node* node) {
    return node->GetFullPathName();
}

uint32_t SetFullPathNameNode(FS_Node* node, const char* path) {
    return node->SetFullPathName(path, false) ? 1 : 0;
}

void SetOriginPathNode(FS_Node* node, const char* path) {
    node->SetOriginPath(path);
}

uint32_t RetakeSourceNode(FS_Node* node, const char* path) {
    const char* kept = node->OriginPath();
    // A copy is taken because the node may replace its stored path during the next call, which
    // would leave `kept` dangling. The null test is needed since a std::string cannot be built
    // from a null pointer.
    const std::string origin = kept != nullptr ? kept : "";
    const uint32_t found = SetFullPathNameNode(node, path);
    // The origin is put back whether or not the new path was found; the caller learns the outcome
    // from `found`.
    node->SetOriginPath(origin.c_str());
    return found;
}

const char* OriginPathNode(FS_Node* node) {
    return node != nullptr ? node->OriginPath() : nullptr;
}

FS_Node* GetParentNode(FS_Node* node) {
    return node->GetParent();
}
void SetPackageNode(FS_Node* node, bool on) {
    node->SetPackage(on);
}
void SetTempNode(FS_Node* node, bool on) {
    node->SetTemp(on);
}
void SetIsExpandedNode(FS_Node* node, bool on) {
    node->SetExpandedNode(on);
}
uint32_t IsFolderNode(FS_Node* node) {
    return node && node->IsFolder() ? 1 : 0;
}
uint32_t IsShortcutNode(FS_Node* node) {
    return node && node->IsShortcut() ? 1 : 0;
}
uint32_t IsISO9660ImportItem(FS_Node* node) {
    return node->IsISO9660ImportItem() ? 1 : 0;
}
uint32_t SubFoldersNode(FS_Node* node) {
    return node->Subfolders();
}
uint32_t SubFilesNode(FS_Node* node) {
    return node->Subfiles();
}
uint64_t dataSizeNode(FS_Node* node) {
    return node->dataSizeInBlock();
}

void setDataSize(FS_Node* node, uint64_t size) {
    // Adding 2047 before the integer division rounds up to whole sectors: 5000 gives 7047 / 2048 =
    // 3, so 6144 is stored, while 2048 stays 2048 and 0 stays 0. The exact size is kept beside it.
    node->SetDataSizeInBlock((size + kSectorBytes - 1) / kSectorBytes * kSectorBytes);
    node->SetDataSize(size);
}

uint64_t dataActualSizeNode(FS_Node* node) {
    return node->dataSize();
}
uint64_t rsrcSizeNode(FS_Node* node) {
    return node->rsrcSizeInBlock();
}
uint64_t rsrcActualSizeNode(FS_Node* node) {
    return node->rsrcSize();
}

void setSymbolic(FS_Node* node, bool on) {
    if (node)
        node->SetSymbolic(on);
}

struct tm* modifiedDate(FS_Node* node) {
    return node->modifiedDate();
}
struct tm* creationDate(FS_Node* node) {
    return node->creationDate();
}
uint32_t IsDescendant(FS_Node* node, FS_Node* other) {
    // The || binds tighter than the ?:, so a null node answers 1 here, whereas IsFolderNode,
    // IsShortcutNode and IsValid answer 0 for null.
    return !node || node->IsDescendant(other) ? 1 : 0;
}
uint32_t IsValid(FS_Node* node) {
    return node && node->IsValid() ? 1 : 0;
}
void* UsrData(FS_Node* node) {
    return node->UsrData();
}

void SetUserData(FS_Node* node, void* block, FS_UserDataRelease release) {
    node->SetUserData(block, release);
}

int16_t GetPauseLength(FS_Node* node) {
    return node->GetPauseLength();
}
void SetPauseLength(FS_Node* node, int16_t pause) {
    node->SetPauseLength(pause);
}

int16_t WalkAllNodeChildren(FS_Node* node, FS_WalkProc proc, void* context,
                            uint16_t* depthCounter) {
    return node->WalkAllChildren(proc, context, depthCounter, true);
}

const char* RelativePathToMe(FS_Node* node) {
    return node->RelativePathToMe();
}
uint32_t NodeDiscID(FS_Node* node) {
    return node->dspn_GetDiscID();
}

FS_Tree* initTree(FS_Node* root) {
    return new FS_Tree(root);
}
// Node handles still belonging to the tree die with it. Nodes taken out by DetachTreeNodes, or by
// RemoveTreeNode without `deleteIt`, are the caller's and live on.
void termTree(FS_Tree* tree) {
    delete tree;
}
FS_Node* GetRootTreeNode(FS_Tree* tree) {
    return tree->GetRootNode();
}
const char* GetTreeTitle(FS_Tree* tree) {
    return tree->GetTreeTitle();
}
int16_t SetTreetitle(FS_Tree* tree, const char* title) {
    return tree->SetTreeTitle(title);
}

// After a nonzero result the node is still the caller's, who may retitle it and try again or free
// it, as the folder reader does.
int16_t AddTreeNode(FS_Tree* tree, FS_Node* node, FS_Node* parent) {
    return tree->Add(node, parent);
}

int16_t AddCountedTreeNode(FS_Tree* tree, FS_Node* node, FS_Node* parent) {
    return tree->AddCounted(node, parent);
}

int16_t RemoveTreeNode(FS_Tree* tree, FS_Node* node, bool deleteIt) {
    return tree->Remove(node, deleteIt);
}

// The returned pointers own the nodes, so dropping the result destroys them at once; keep the
// vector for as long as any of the handles is in use.
std::vector<std::unique_ptr<FS_Node>> DetachTreeNodes(FS_Tree* tree,
                                                      const std::vector<FS_Node*>& nodes) {
    return tree->Detach(nodes);
}

FS_Node* TreeNodeAtIndex(FS_Tree* tree, FS_Node* parent, uint32_t index) {
    return tree->TreeNodeAtIndex(parent, index);
}

uint32_t NumNodeChildren(FS_Tree* tree, FS_Node* parent) {
    return tree->NumNodeChildren(parent);
}

int16_t MoveTreeNode(FS_Tree* tree, FS_Node* node, FS_Node* newParent) {
    return tree->Move(node, newParent);
}

// Nothing reports which nodes stayed behind; compare GetParentNode afterwards if that matters.
void MoveTreeNodes(FS_Tree* tree, const std::vector<FS_Node*>& nodes, FS_Node* newParent) {
    tree->MoveAll(nodes, newParent);
}

int16_t TreeInfo(FS_Tree* tree, uint32_t* folders, uint32_t* files, uint64_t* dataBytes,
                 uint64_t* rsrcBytes, bool recompute) {
    return tree->TreeInfo(folders, files, dataBytes, rsrcBytes, recompute);
}

uint32_t NumNodes(FS_Tree* tree) {
    uint32_t folders = 0;
    uint32_t files = 0;
    // Asks for the totals as held, without a recount, and passes null for the two byte totals it
    // has no use for.
    tree->TreeInfo(&folders, &files, nullptr, nullptr, false);
    return folders + files;
}

int16_t MergeWithANode(FS_Tree* tree, FS_Node* parent, FS_Node* node) {
    return tree->MergeWithANode(parent, node);
}

int16_t RemoveISOImportItems(FS_Tree* tree) {
    return tree->RemoveISOImportItems();
}
uint32_t isRootNode(FS_Tree* tree, FS_Node* node) {
    // A null node gives 0 even if the tree has no root, because isRoot tests for null before it
    // compares.
    return tree->isRoot(node) ? 1 : 0;
}

int16_t WalkWholeTree(FS_Tree* tree, FS_WalkProc proc, void* context, uint16_t* depthCounter) {
    return tree->WalkAllTreeNodes(proc, context, depthCounter);
}

int16_t fstree_RemoveAllTempNodes(FS_Tree* tree) {
    return tree->RemoveAllTempNodes();
}
int16_t fstree_ResetAllTempNodes(FS_Tree* tree, bool value) {
    return tree->ResetAllTempNodes(value);
}

uint32_t BiggestFileBlks(FS_Tree* tree, uint32_t blockSize, DataDiscFormat format,
                         bool packagesWhole) {
    return tree->BiggestFileBlks(blockSize, format, packagesWhole);
}

uint32_t dspn_Estimate(FS_Tree* tree, uint32_t capacity, DataDiscFormat format,
                       FS_List** tooBigList) {
    return tree->dspn_Estimate(capacity, format, tooBigList);
}
// Call this once, then dspn_NextTree for each disc until it returns null. Starting again between
// discs would clear the marks that show what is already placed.
int16_t dspn_Start(FS_Tree* tree) {
    return tree->dspn_Start();
}
// Each tree returned is a new one for the caller to end with termTree. Refresh the rounded sizes
// with TreeInfo before the first disc, as they are read as they stand.
FS_Tree* dspn_NextTree(FS_Tree* tree, uint32_t discNumber, uint32_t capacity, DataDiscFormat format,
                       uint32_t* filesLeft, uint32_t* blocksLeft, uint32_t* largestLeft) {
    return tree->dspn_NextTree(discNumber, capacity, format, filesLeft, blocksLeft, largestLeft);
}
// Returns the very tree passed in, so calling termTree on both handles would delete it twice.
FS_Tree* dspn_Stop(FS_Tree* tree) {
    return tree->dspn_Stop();
}

FS_List* initList() {
    return new FS_List;
}
void termList(FS_List* list) {
    delete list;
}
uint32_t SizeOfList(FS_List* list) {
    return list->SizeOfList();
}

int16_t InsertItemAt(FS_List* list, uint32_t index, FS_Node* node) {
    return list->Insert(index, node);
}

int16_t AppendItem(FS_List* list, FS_Node* node) {
    return list->Append(node);
}
int32_t IndexOfNodeInList(FS_List* list, FS_Node* node) {
    return list->IndexOfNodeInList(node);
}
int16_t FSL_DeleteNode(FS_List* list, FS_Node* node) {
    return list->Delete(node);
}
void FSL_DeleteNodes(FS_List* list, const FS_NodeSet& nodes) {
    list->Delete(nodes);
}
// The list's Delete is overloaded, and the argument's type chooses between removal by node, by set
// and by index; keep `index` an unsigned integer.
int16_t DeleteItemAt(FS_List* list, uint32_t index) {
    return list->Delete(index);
}
// Apart from termList, this is the only list function here that accepts null. Test the handle
// before calling SizeOfList on a list that may not exist, such as the one dspn_Estimate leaves out
// for an empty root.
FS_Node* NodeAtIndex(FS_List* list, uint32_t index) {
    return list ? list->NodeAtIdx(index) : nullptr;
}
void MoveItemTo(FS_List* list, FS_Node* node, uint32_t dropIndex) {
    list->Move(node, dropIndex);
}
// Pass false for a list whose nodes belong to a tree, such as the too-big list of dspn_Estimate;
// deleting them would leave the tree with dangling pointers.
void ClearList(FS_List* list, bool deleteNodes) {
    list->Clear(deleteNodes);
}
void SetListTitle(FS_List* list, const char* title) {
    list->SetTitle(title);
}
