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
    // Grown to the rows asked for: a view draws the first rows of a folder of a million.
    if (at >= children.items.size())
        children.items.resize(at + 1, kRootItem);
    const OutlineKey key = KeyOf(list, at);
    if (children.items[at] != item) {
        children.items[at] = item;
        if (at < children.indexed)
            byItem_.insert(item, key);
    }
    return key;
}

OutlineItem OutlinePlaces::itemOf(OutlineKey key) const {
    const auto list = static_cast<size_t>(key >> 32);
    const auto row = static_cast<size_t>(rowOf(key));
    if (list >= lists_.size() || row >= lists_[list].items.size())
        return kRootItem;
    return lists_[list].items[row];
}

OutlineKey OutlinePlaces::parentOf(OutlineKey key) const {
    const auto list = static_cast<size_t>(key >> 32);
    return list < lists_.size() ? lists_[list].parentKey : kRootKey;
}

std::optional<OutlineKey> OutlinePlaces::find(OutlineItem item) const {
    if (item == kRootItem)
        return std::nullopt;
    const auto known = byItem_.constFind(item);
    if (known != byItem_.cend() && Holds(*known, item))
        return *known;
    return Search(item);
}

std::optional<OutlineKey> OutlinePlaces::Search(OutlineItem item) const {
    if (++searches_ > kSearchesBeforeIndexing) {
        IndexAll();
        const auto known = byItem_.constFind(item);
        if (known != byItem_.cend() && Holds(*known, item))
            return *known;
        return std::nullopt;
    }
    for (size_t list = 0; list < lists_.size(); ++list) {
        const std::vector<OutlineItem>& items = lists_[list].items;
        const auto at = std::find(items.begin(), items.end(), item);
        if (at != items.end()) {
            const OutlineKey key = KeyOf(static_cast<uint32_t>(list), at - items.begin());
            byItem_.insert(item, key);
            return key;
        }
    }
    return std::nullopt;
}

void OutlinePlaces::IndexAll() const {
    for (size_t list = 0; list < lists_.size(); ++list) {
        const Children& children = lists_[list];
        for (size_t row = children.indexed; row < children.items.size(); ++row) {
            if (children.items[row] != kRootItem)
                byItem_.insert(children.items[row], KeyOf(static_cast<uint32_t>(list), row));
        }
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
    std::vector<OutlineItem>& items = children.items;
    const auto from = static_cast<size_t>(row);
    const auto into = static_cast<size_t>(to);
    if (items.size() <= std::max(from, into))
        items.resize(std::max(from, into) + 1, kRootItem);
    const auto at = [&items](size_t i) { return items.begin() + static_cast<std::ptrdiff_t>(i); };
    if (from < into)
        std::rotate(at(from), at(from + 1), at(into + 1));
    else
        std::rotate(at(into), at(from), at(from + 1));
    // The rows from the first that moved are indexed again when looked for.
    children.indexed = std::min(children.indexed, std::min(from, into));
    remember(KeyOf(*list, into));
}

void OutlinePlaces::clear() {
    lists_.clear();
    listByParent_.clear();
    byItem_.clear();
    lastList_ = kNoList;
    searches_ = 0;
}

}  // namespace platform::kit
