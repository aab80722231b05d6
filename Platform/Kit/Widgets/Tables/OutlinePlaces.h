#pragma once
// Where an outline's adapter has seen each item. For every parent asked for its children it
// keeps those children by row, and an index carries its parent's list and its row as its key:
// reading a folder of a million items writes one handle per row, in order, and hashes none
// of them. An item is looked for by its handle only when asked.

#include <QHash>
#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Kit/Widgets/Tables/PagedRows.h"

namespace platform::kit {

using OutlineItem = quintptr;
inline constexpr OutlineItem kRootItem = 0;

// Where the adapter saw an item: its parent and its row there.
struct OutlinePlace {
    OutlineItem parent;
    int row;
};

// An index's internal id: its parent's list of children and its row there.
using OutlineKey = quint64;
inline constexpr OutlineKey kRootKey = ~OutlineKey{0};

class OutlinePlaces {
  public:
    // Notes `item` at `row` of the children of `parent`, whose own key is `parentKey`, and
    // answers the item's key.
    OutlineKey note(OutlineKey parentKey, OutlineItem parent, int row, OutlineItem item);
    // The item a key names; the root for a key this record does not hold.
    OutlineItem itemOf(OutlineKey key) const;
    static int rowOf(OutlineKey key) { return static_cast<int>(key & 0xffffffffu); }
    // The key of the parent of the item at `key`; kRootKey for a top-level item.
    OutlineKey parentOf(OutlineKey key) const;
    // Where `item` was seen last; none for an item not seen, or no longer where it was seen.
    std::optional<OutlineKey> find(OutlineItem item) const;
    // Lets `key`'s item be found without a search: the expanded items, asked for at every
    // reload.
    void remember(OutlineKey key);
    // The child of `parentKey`'s item at `row` moved to `to`; those between shift by one.
    void move(OutlineKey parentKey, int row, int to);
    void clear();
    // The rows the record has room for: a folder's rows asked far down take their own.
    size_t rowsHeld() const;

  private:
    struct Children {
        OutlineKey parentKey;
        OutlineItem parent;
        PagedRows items;                 // by row; kRootItem where no row was asked yet
        mutable size_t indexed = 0;      // the rows put in byItem_
    };
    static constexpr uint32_t kNoList = ~uint32_t{0};
    static OutlineKey KeyOf(uint32_t list, size_t row) { return (OutlineKey{list} << 32) | row; }
    uint32_t ListOf(OutlineKey parentKey, OutlineItem parent);
    bool Holds(OutlineKey key, OutlineItem item) const { return itemOf(key) == item; }
    std::optional<OutlineKey> Search(OutlineItem item) const;
    void IndexAll() const;

    std::vector<Children> lists_;
    QHash<OutlineKey, uint32_t> listByParent_;
    // The rows of one folder are asked one after the other: its list is kept at hand.
    uint32_t lastList_ = kNoList;
    mutable QHash<OutlineItem, OutlineKey> byItem_;
    // Items looked for by a walk of the lists; past a few, every list is indexed instead.
    mutable int searches_ = 0;
};

}  // namespace platform::kit
