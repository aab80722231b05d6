#pragma once
// Drops and Adds that bring folders (and drops on the audio list) end on later turns of the
// event loop: tests wait for them as the window's user would.

#include "GUI/LayoutFill/LayoutFiller.h"
#include "tests/support/Kit/KitTesting.h"

namespace testsupport {

inline bool WaitForLayoutFills() {
    return pumpUntil([] { return !gui::layoutfill::LayoutFiller::anyRunning(); }, 60000);
}

}  // namespace testsupport
