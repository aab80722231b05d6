#pragma once
// An ordered list of nodes with a title: the track lists of the audio, MP3 and video layouts.
// Indexes are 32-bit: an MP3 play list holds as many entries as a layout holds items.
// The list owns its nodes; a list sharing nodes with a tree is cleared without deleting first.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Engine/FileTree/FS_Node.h"

class FS_NodeSet;

class FS_List {
  public:
    FS_List() = default;
    virtual ~FS_List();
    FS_List(const FS_List&) = delete;
    FS_List& operator=(const FS_List&) = delete;

    virtual uint32_t SizeOfList() const { return static_cast<uint32_t>(items_.size()); }
    // Position of the first item equal to `node`, or -1.
    virtual int32_t IndexOfNodeInList(const FS_Node* node) const;
    // Inserts before the item at `index`; an index at or past the end inserts nothing.
    virtual int16_t Insert(uint32_t index, FS_Node* node);
    virtual int16_t Append(FS_Node* node);
    // Destroys and removes the item at `index` (nothing past the end).
    virtual int16_t Delete(uint32_t index);
    // Removes the first item equal to `node` without destroying it.
    virtual int16_t Delete(FS_Node* node);
    // Removes every item equal to one of `nodes` without destroying it, in one pass.
    void Delete(const std::vector<FS_Node*>& nodes);
    void Delete(const FS_NodeSet& nodes);
    // Moves `node` to the drop position `newIndex` (0 to the item count).
    virtual void Move(FS_Node* node, uint32_t newIndex);
    virtual FS_Node* NodeAtIdx(uint32_t index) const;
    virtual void Clear(bool deleteNodes);
    // Largest item in blocks of `blockSize`: data plus, when asked, resource blocks.
    virtual uint32_t biggestFileBlks(uint32_t blockSize, bool withResourceFork) const;
    virtual void SetTitle(const char* title);
    virtual const char* GetTitle() const { return title_.c_str(); }

  private:
    std::deque<FS_Node*> items_;
    std::string title_;
};
