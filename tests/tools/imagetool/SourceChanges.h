#pragma once
// A fixture of imagetool burn: source files shrunk, grown or deleted from a thread of their own
// while the burn streams, at the moment the first recorder's WRITE reaches a given block.

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Emulator/EmulatedRecorder.h"

class SourceChanges {
  public:
    SourceChanges() = default;
    SourceChanges(const SourceChanges&) = delete;
    SourceChanges& operator=(const SourceChanges&) = delete;
    ~SourceChanges() { Finish(); }

    // --change-at BLOCK, --shrink FILE, --grow FILE, --delete FILE; true when args[*i] was one
    // of them (*i then at its value).
    bool ParseOption(std::span<char*> args, size_t* i);
    bool Wanted() const { return !changes_.empty(); }
    // Holds the recorder's writes at the block and changes the files once one waits there.
    void Start(platform::emulator::EmulatedRecorder& recorder);
    // Lets the writes go on (also when they never reached the block) and ends the thread.
    void Finish();

  private:
    enum class Kind { Shrink, Grow, Delete };
    struct Change {
        Kind kind;
        std::string path;
    };
    void Apply() const;

    uint32_t block_ = 0;
    std::vector<Change> changes_;
    platform::emulator::EmulatedRecorder* recorder_ = nullptr;
    std::atomic<bool> finishing_{false};
    std::thread thread_;
};
