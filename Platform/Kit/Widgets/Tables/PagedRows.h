#pragma once
// Items by row, kept in pages made as rows are set: a row far down a folder of a million items
// takes its own page, not room for every row before it (a million rows' fresh memory took the
// main thread tens of milliseconds to fault in).

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace platform::kit {

class PagedRows {
  public:
    using Item = quintptr;
    // What a row never set holds.
    static constexpr Item kNone = 0;
    static constexpr size_t kPageRows = 4096;

    // One past the last row set.
    size_t size() const { return size_; }
    Item at(size_t row) const;
    // Grows to `row` + 1 rows.
    void set(size_t row, Item item);
    // The first row holding `item`; size() when none does.
    size_t find(Item item) const;
    // Each row from `from` on that holds an item, in order: visit(row, item).
    template <class Visit>
    void forEachFrom(size_t from, Visit visit) const {
        for (size_t row = from; row < size_; ++row) {
            const Page* page = PageOf(row);
            if (page == nullptr) {
                row = (row / kPageRows + 1) * kPageRows - 1;
                continue;
            }
            if (const Item item = (*page)[row % kPageRows]; item != kNone)
                visit(row, item);
        }
    }
    // The item at `from` goes to `to`; the rows between shift by one towards `from`.
    void move(size_t from, size_t to);
    // The rows the pages made have room for.
    size_t rowsHeld() const;

  private:
    using Page = std::array<Item, kPageRows>;
    // Null where no row of the page was set.
    const Page* PageOf(size_t row) const;

    std::vector<std::unique_ptr<Page>> pages_;
    size_t size_ = 0;
};

}  // namespace platform::kit
