#pragma once
// The project kinds the chooser offers: hover tag, drawer texts, outlet and document type.

#include <array>

namespace gui {

struct ProjectKind {
    int tag;
    const char* outlet;
    const char* titleKey;
    const char* descriptionKey;
    const char* documentType;  // null for the pull-downs, whose items name their own
    const char* image;         // the bundle picture; a pull-down's is its first item's
};

// In the order the hover rectangles are added.
extern const std::array<ProjectKind, 9> kProjectKinds;

// The kind with `tag`; null for any other tag.
const ProjectKind* projectKindWithTag(int tag);

struct PullDownItem {
    const char* titleKey;  // a "GUIMsgs" key, or the plain title when `plain` is set
    bool plain;
    const char* documentType;
    bool videoTS;
    const char* image;  // the bundle picture the pull-down shows once the item was chosen
};

inline constexpr int kMixedModeTag = 4;
inline constexpr int kVideoTag = 8;

extern const std::array<PullDownItem, 2> kMixedModeItems;
extern const std::array<PullDownItem, 3> kVideoItems;

}  // namespace gui
