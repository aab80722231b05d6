#pragma once
// A burn handle that planned a layout holds the plan of its whole image: after a large
// layout's measure or burn, freeing it held the window for a good part of a second.

#include "Engine/Burn/BurnTypes.h"

namespace gui {

// Deletes `ref` (0: nothing) off the main thread. The caller forgets it at once; the layout
// it borrows stays until the handle is gone, as layouts are freed in the same order.
void freeBurnHandleOffMainThread(BPRef ref);

}  // namespace gui
