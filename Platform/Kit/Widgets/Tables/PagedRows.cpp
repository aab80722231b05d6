/*
 * Rows are split into pages of 4096, so a row's page is row / kPageRows and its place there row %
 * kPageRows. Reads treat an absent page as kNone, and set makes a page only when a real item
 * arrives.
 */
#include "Platform/Kit/Widgets/Tables/PagedRows.h"

#include <algorithm>

namespace platform::kit {

const PagedRows::Page* PagedRows::PageOf(size_t row) const {
    const size_t page = row / kPageRows;
    return page < pages_.size() ? pages_[page].get() : nullptr;
}

PagedRows::Item PagedRows::at(size_t row) const {
    const Page* page = row < size_ ? PageOf(row) : nullptr;
    return page != nullptr ? (*page)[row % kPageRows] : kNone;
}

void PagedRows::set(size_t row, Item item) {
    size_ = std::max(size_, row + 1);
    const size_t page = row / kPageRows;
    if (page >= pages_.size())
        pages_.resize(page + 1);
    if (pages_[page] == nullptr) {
        // Clearing a row in an absent page grows the size but takes no memory; the row already
        // reads as kNone.
        if (item == kNone)
            return;
        pages_[page] = std::make_unique<Page>();
        pages_[page]->fill(kNone);
    }
    (*pages_[page])[row % kPageRows] = item;
}

size_t PagedRows::find(Item item) const {
    for (size_t page = 0; page < pages_.size(); ++page) {
        if (pages_[page] == nullptr)
            continue;
        const Page& rows = *pages_[page];
        const size_t first = page * kPageRows;
        // The last page is searched only as far as the size: with 5000 rows, the second page
        // offers 904.
        const auto end =
            rows.begin() + static_cast<std::ptrdiff_t>(std::min(kPageRows, size_ - first));
        if (const auto at = std::find(rows.begin(), end, item); at != end)
            return first + static_cast<size_t>(at - rows.begin());
    }
    return size_;
}

// Moving 2 to 5 copies rows 3, 4 and 5 into 2, 3 and 4, then puts the saved item at 5. The loop
// runs away from `from`, so each row is read before it is overwritten.
void PagedRows::move(size_t from, size_t to) {
    const Item moving = at(from);
    if (from < to) {
        for (size_t row = from; row < to; ++row)
            set(row, at(row + 1));
    } else {
        for (size_t row = from; row > to; --row)
            set(row, at(row - 1));
    }
    set(to, moving);
    size_ = std::max(size_, std::max(from, to) + 1);
}

size_t PagedRows::rowsHeld() const {
    return kPageRows *
           static_cast<size_t>(std::count_if(pages_.begin(), pages_.end(),
                                             [](const auto& page) { return page != nullptr; }));
}

}  // namespace platform::kit
