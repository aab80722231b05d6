/*
 * Records which item was seen at which row of which parent, and turns 64-bit keys into items and
 * back. note() fills the lists as rows are asked for, and a key is resolved straight from them.
 * find() goes the other way through a hash that may hold outdated keys, so a hit is checked
 * against the lists before it is used. Keys given out before clear() no longer name their items.
 */
#include "Platform/Kit/Widgets/Tables/OutlinePlaces.h"

#include <algorithm>

namespace platform::kit {

namespace {

// A walk of a million rows takes well under a millisecond; indexing them, about a hundred.
constexpr int kSearchesBeforeIndexing = 64;

}  // namespace

uint32_t OutlinePlaces::ListOf(OutlineKey parentKey, OutlineItem parent) {
    if (lastList_ == kNoList || lists_[lastList_].parentKey != parentKey) {
        auto it = listByParent_.constFind(parentKey);
        if (it == listByParent_.cend()) {
            // The list's number is the size before the push, so it is entered first.
            it = listByParent_.insert(parentKey, static_cast<uint32_t>(lists_.size()));
            lists_.push_back({parentKey, parent, {}, 0});
        }
        lastList_ = *it;
    }
    Children& children = lists_[lastList_];
    // The parent's row holds another item than it did: its children are another's.
    if (children.parent != parent)
        children = Children{parentKey, parent, {}, 0};
    return lastList_;
}

OutlineKey OutlinePlaces::note(OutlineKey parentKey, OutlineItem parent, int row,
                               OutlineItem item) {
    const uint32_t list = ListOf(parentKey, parent);
    Children& children = lists_[list];
    const auto at = static_cast<size_t>(row);
    const OutlineKey key = KeyOf(list, at);
    if (children.items.at(at) != item) {
        children.items.set(at, item);
        // Rows from `indexed` on are left to IndexAll(), which passes over those below it: a
        // changed row there is hashed now.
        if (at < children.indexed)
            byItem_.insert(item, key);
    }
    return key;
}

// The upper 32 bits are the list, the lower 32 the row: 0x200000005 is row 5 of list 2.
OutlineItem OutlinePlaces::itemOf(OutlineKey key) const {
    const auto list = static_cast<size_t>(key >> 32);
    const auto row = static_cast<size_t>(rowOf(key));
    return list < lists_.size() ? lists_[list].items.at(row) : kRootItem;
}

OutlineKey OutlinePlaces::parentOf(OutlineKey key) const {
    const auto list = static_cast<size_t>(key >> 32);
    return list < lists_.size() ? lists_[list].parentKey : kRootKey;
}

std::optional<OutlineKey> OutlinePlaces::find(OutlineItem item) const {
    // kRootItem also marks a row not asked yet, so a search for it could stop at an empty slot.
    if (item == kRootItem)
        return std::nullopt;
    const auto known = byItem_.constFind(item);
    if (known != byItem_.cend() && Holds(*known, item))
        return *known;
    return Search(item);
}

std::optional<OutlineKey> OutlinePlaces::Search(OutlineItem item) const {
    // The first 64 searches since clear() walk the lists; from the 65th on, the hash alone
    // decides.
    if (++searches_ > kSearchesBeforeIndexing) {
        IndexAll();
        const auto known = byItem_.constFind(item);
        if (known != byItem_.cend() && Holds(*known, item))
            return *known;
        return std::nullopt;
    }
    for (size_t list = 0; list < lists_.size(); ++list) {
        const PagedRows& items = lists_[list].items;
        if (const size_t row = items.find(item); row < items.size()) {
            const OutlineKey key = KeyOf(static_cast<uint32_t>(list), row);
            byItem_.insert(item, key);
            return key;
        }
    }
    return std::nullopt;
}

void OutlinePlaces::IndexAll() const {
    for (size_t list = 0; list < lists_.size(); ++list) {
        const Children& children = lists_[list];
        children.items.forEachFrom(children.indexed, [&](size_t row, OutlineItem item) {
            byItem_.insert(item, KeyOf(static_cast<uint32_t>(list), row));
        });
        children.indexed = children.items.size();
    }
}

void OutlinePlaces::remember(OutlineKey key) {
    const OutlineItem item = itemOf(key);
    if (item != kRootItem)
        byItem_.insert(item, key);
}

void OutlinePlaces::move(OutlineKey parentKey, int row, int to) {
    const auto list = listByParent_.constFind(parentKey);
    if (list == listByParent_.cend() || row < 0 || to < 0)
        return;
    Children& children = lists_[*list];
    const auto from = static_cast<size_t>(row);
    const auto into = static_cast<size_t>(to);
    // With ten rows indexed, moving row 7 to 3 leaves only rows 0 to 2 counted as indexed.
    children.items.move(from, into);
    // The rows from the first that moved are indexed again when looked for.
    children.indexed = std::min(children.indexed, std::min(from, into));
    // The moved item is hashed at once; old keys of the shifted rows are refused by Holds().
    remember(KeyOf(*list, into));
}

void OutlinePlaces::clear() {
    lists_.clear();
    listByParent_.clear();
    byItem_.clear();
    lastList_ = kNoList;
    searches_ = 0;
}

size_t OutlinePlaces::rowsHeld() const {
    size_t rows = 0;
    for (const Children& children : lists_)
        rows += children.items.rowsHeld();
    return rows;
}

}  // namespace platform::kit
