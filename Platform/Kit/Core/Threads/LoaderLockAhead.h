#pragma once
// What the main thread does once before any worker loads a library: a worker that loads a
// large one (the media or sound module, the media system's plugins) holds the program
// loader's lock for its whole load, and a main thread that first needs the loader then
// (a thread-local object registering its end) waits for it.

namespace platform::kit {

// Makes the calling thread's animation timer, which a progress bar's first paint would make:
// its thread-local objects register with the loader. Cheap after the first call.
void makeAnimationTimerAhead();

}  // namespace platform::kit
