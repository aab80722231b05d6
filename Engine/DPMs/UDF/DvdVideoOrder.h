#pragma once
// The order of a VIDEO_TS folder's data that players expect: each set's IFO, its VOBs, then
// its BUP. Works on titles alone so that it can be checked without files.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace dvdvideo {

// New positions (indices into `titles`) in player order; nullopt when an IFO or VOB comes
// before any BUP (the table then keeps its walk order).
std::optional<std::vector<size_t>> PlayerOrder(const std::vector<std::string_view>& titles);

}  // namespace dvdvideo
