#pragma once
// Memory freed by a large document goes back to the system.

namespace platform::kit {

// Gives the system back the pages the allocator holds free, in every thread's arena. A
// document read on one worker and freed on the main thread leaves its pages in that worker's
// arena, where the allocator keeps them for that arena's next use; once the document is gone
// they would stay with the program. Any thread; after a large document's work it takes tens
// of milliseconds, after its freeing (whole free runs) a few.
void returnFreedMemory();

}  // namespace platform::kit
