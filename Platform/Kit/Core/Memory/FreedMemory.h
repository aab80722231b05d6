#pragma once
// Memory freed by a large document goes back to the system.

namespace platform::kit {

// Starts giving the system back the pages the allocator holds free, in every thread's arena,
// and returns at once. A document read on one worker and freed on the main thread leaves its
// pages in that worker's arena, where the allocator keeps them for that arena's next use;
// once the document is gone they would stay with the program. The walk through the arenas
// takes tens of milliseconds after a large document, so a worker does it.
void returnFreedMemory();

}  // namespace platform::kit
