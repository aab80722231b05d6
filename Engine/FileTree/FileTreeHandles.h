#pragma once
// The plain functions through which the windows reach file trees and lists. A node handle is
// an FS_Node*, a tree handle an FS_Tree*, a list handle an FS_List*: each stays the same for
// the object's whole life. Null handles are checked only where noted.

#include <cstdint>
#include <ctime>

#include "Engine/FileTree/FS_List.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FS_Tree.h"

// Nodes
FS_Node* initNode(const char* path, const char* title, FS_Node* parent, bool symbolic);
FS_Node* initNodeByFSRef(const FSRef* fsref, const char* title, FS_Node* parent,
                         const FSCatalogInfo* catalogInfo);
void termNode(FS_Node* node);  // null: nothing
int16_t RemoveChildNode(FS_Node* parent, FS_Node* child, bool deleteIt);
FS_Node* GetChildNodeAtIndex(FS_Node* node, uint32_t index);
// The place of `child` among the children of `parent`, found by its title; -1: not there.
int32_t IndexOfChildNode(FS_Node* parent, FS_Node* child);
// Moves every child of `from` below the folder `to`, which must have none; their order and
// nodes stay, and `to` takes `from`'s folder totals. 0, -1001 (a null or a non-folder `to`, or
// `to` has children).
int16_t TakeChildrenOf(FS_Node* to, FS_Node* from);
// Recounts the totals of the folder `node` over its subtree (a tree's block size); a file: 0.
int16_t CountFolderTotals(FS_Node* node);
uint32_t GetNumberOfChildren(FS_Node* node);  // null: 0
const FSRef* GetNodeFSRef(FS_Node* node);     // null: null
const char* GetTitleNode(FS_Node* node);      // null: null
int16_t SetTitleNode(FS_Node* node, const char* title, bool rekey);
const char* GetFullPathNameNode(FS_Node* node);
uint32_t SetFullPathNameNode(FS_Node* node, const char* path);  // 1 when found
// FS_Node::SetOriginPath and OriginPath.
void SetOriginPathNode(FS_Node* node, const char* path);
const char* OriginPathNode(FS_Node* node);  // null: null
// Takes `path` as the node's source again, as SetFullPathNameNode does, but keeps the user's
// file the node stands for (a conversion read again, or swapped for its encoding).
uint32_t RetakeSourceNode(FS_Node* node, const char* path);
FS_Node* GetParentNode(FS_Node* node);
void SetPackageNode(FS_Node* node, bool on);
void SetTempNode(FS_Node* node, bool on);
void SetIsExpandedNode(FS_Node* node, bool on);
uint32_t IsFolderNode(FS_Node* node);    // null: 0
uint32_t IsShortcutNode(FS_Node* node);  // null: 0
uint32_t IsISO9660ImportItem(FS_Node* node);
uint32_t SubFoldersNode(FS_Node* node);
uint32_t SubFilesNode(FS_Node* node);
uint64_t dataSizeNode(FS_Node* node);  // block-rounded
void setDataSize(FS_Node* node, uint64_t size);
uint64_t dataActualSizeNode(FS_Node* node);
uint64_t rsrcSizeNode(FS_Node* node);  // block-rounded
uint64_t rsrcActualSizeNode(FS_Node* node);
void setSymbolic(FS_Node* node, bool on);  // null: nothing
struct tm* modifiedDate(FS_Node* node);
struct tm* creationDate(FS_Node* node);
uint32_t IsDescendant(FS_Node* node, FS_Node* other);  // null node: 1
uint32_t IsValid(FS_Node* node);                       // null: 0
void* UsrData(FS_Node* node);
// `release` frees the block when the node lets it go; `free` when null.
void SetUserData(FS_Node* node, void* block, FS_UserDataRelease release = nullptr);
int16_t GetPauseLength(FS_Node* node);
void SetPauseLength(FS_Node* node, int16_t pause);
int16_t WalkAllNodeChildren(FS_Node* node, FS_WalkProc proc, void* context, uint16_t* depthCounter);
const char* RelativePathToMe(FS_Node* node);
uint32_t NodeDiscID(FS_Node* node);

// Trees
FS_Tree* initTree(FS_Node* root);
void termTree(FS_Tree* tree);  // null: nothing
FS_Node* GetRootTreeNode(FS_Tree* tree);
const char* GetTreeTitle(FS_Tree* tree);
int16_t SetTreetitle(FS_Tree* tree, const char* title);
int16_t AddTreeNode(FS_Tree* tree, FS_Node* node, FS_Node* parent);
// AddTreeNode for a folder whose totals were counted where it was read (CountFolderTotals):
// its subtree is not walked again.
int16_t AddCountedTreeNode(FS_Tree* tree, FS_Node* node, FS_Node* parent);
int16_t RemoveTreeNode(FS_Tree* tree, FS_Node* node, bool deleteIt);
// FS_Tree::Detach: the nodes removed, for the caller to free (a million at once).
std::vector<std::unique_ptr<FS_Node>> DetachTreeNodes(FS_Tree* tree,
                                                      const std::vector<FS_Node*>& nodes);
FS_Node* TreeNodeAtIndex(FS_Tree* tree, FS_Node* parent, uint32_t index);
uint32_t NumNodeChildren(FS_Tree* tree, FS_Node* parent);
int16_t MoveTreeNode(FS_Tree* tree, FS_Node* node, FS_Node* newParent);
void MoveTreeNodes(FS_Tree* tree, const std::vector<FS_Node*>& nodes, FS_Node* newParent);
int16_t TreeInfo(FS_Tree* tree, uint32_t* folders, uint32_t* files, uint64_t* dataBytes,
                 uint64_t* rsrcBytes, bool recompute);
uint32_t NumNodes(FS_Tree* tree);
int16_t MergeWithANode(FS_Tree* tree, FS_Node* parent, FS_Node* node);
int16_t RemoveISOImportItems(FS_Tree* tree);
uint32_t isRootNode(FS_Tree* tree, FS_Node* node);
int16_t WalkWholeTree(FS_Tree* tree, FS_WalkProc proc, void* context, uint16_t* depthCounter);
int16_t fstree_RemoveAllTempNodes(FS_Tree* tree);
int16_t fstree_ResetAllTempNodes(FS_Tree* tree, bool value);
// Largest item in 2048-byte blocks. `packagesWhole` also measures each package as one item;
// resource forks count unless `format` is a UDF format.
uint32_t BiggestFileBlks(FS_Tree* tree, uint32_t blockSize, DataDiscFormat format,
                         bool packagesWhole);

// Disc spanning
uint32_t dspn_Estimate(FS_Tree* tree, uint32_t capacity, DataDiscFormat format,
                       FS_List** tooBigList);
int16_t dspn_Start(FS_Tree* tree);
FS_Tree* dspn_NextTree(FS_Tree* tree, uint32_t discNumber, uint32_t capacity, DataDiscFormat format,
                       uint32_t* filesLeft, uint32_t* blocksLeft, uint32_t* largestLeft);
FS_Tree* dspn_Stop(FS_Tree* tree);

// Lists
FS_List* initList();
void termList(FS_List* list);  // null: nothing
uint32_t SizeOfList(FS_List* list);
int16_t InsertItemAt(FS_List* list, uint32_t index, FS_Node* node);
int16_t AppendItem(FS_List* list, FS_Node* node);
int32_t IndexOfNodeInList(FS_List* list, FS_Node* node);
int16_t FSL_DeleteNode(FS_List* list, FS_Node* node);
// Every item equal to one of `nodes` leaves the list (not destroyed), in one pass.
void FSL_DeleteNodes(FS_List* list, const FS_NodeSet& nodes);
int16_t DeleteItemAt(FS_List* list, uint32_t index);
FS_Node* NodeAtIndex(FS_List* list, uint32_t index);  // null: null
void MoveItemTo(FS_List* list, FS_Node* node, uint32_t dropIndex);
void ClearList(FS_List* list, bool deleteNodes);
void SetListTitle(FS_List* list, const char* title);
