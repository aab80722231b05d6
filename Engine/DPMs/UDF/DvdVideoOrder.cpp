#include "Engine/DPMs/UDF/DvdVideoOrder.h"

#include <cstdint>

namespace dvdvideo {
namespace {

enum class Kind { kBup, kIfoOrVob, kOther };

Kind KindOf(std::string_view title) {
    if (title.ends_with(".BUP"))
        return Kind::kBup;
    if (title.ends_with(".IFO") || title.ends_with(".VOB"))
        return Kind::kIfoOrVob;
    return Kind::kOther;
}

}  // namespace

// Walk order lists a set's BUP first (B < I < V): holding it back until the set's next
// BUP or any other file puts it after the set's IFO and VOBs.
std::optional<std::vector<size_t>> PlayerOrder(const std::vector<std::string_view>& titles) {
    std::vector<size_t> order;
    order.reserve(titles.size());
    constexpr size_t kNone = SIZE_MAX;
    size_t held = kNone;
    for (size_t i = 0; i < titles.size(); ++i) {
        switch (KindOf(titles[i])) {
            case Kind::kBup:
                if (held != kNone)
                    order.push_back(held);
                held = i;
                break;
            case Kind::kIfoOrVob:
                if (held != kNone)
                    order.push_back(i);
                break;
            case Kind::kOther:
                if (held != kNone)
                    order.push_back(held);
                held = kNone;
                order.push_back(i);
                break;
        }
    }
    if (held != kNone)
        order.push_back(held);
    if (order.size() != titles.size())
        return std::nullopt;
    return order;
}

}  // namespace dvdvideo
