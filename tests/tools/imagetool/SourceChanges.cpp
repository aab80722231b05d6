/*
 * Collects file changes from the command line and carries them out while a burn is held at a
 * chosen block. Start arms the pause and launches a thread that waits for a write to stop there,
 * applies the changes and lets writes go on. Finish raises a flag and joins that thread.
 */
#include "tests/tools/imagetool/SourceChanges.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tests/tools/imagetool/ImageCommand.h"

bool SourceChanges::ParseOption(std::span<char*> args, size_t* i) {
    const std::string a = args[*i];
    if (*i + 1 >= args.size())
        return false;
    if (a == "--change-at")
        return ParseNumber(args[++*i], &block_);
    // Delete is only a provisional default here; the next test turns away any other option before
    // the kind is used.
    const Kind kind = a == "--shrink" ? Kind::Shrink : a == "--grow" ? Kind::Grow : Kind::Delete;
    if (a != "--shrink" && a != "--grow" && a != "--delete")
        return false;
    changes_.push_back({kind, args[++*i]});
    return true;
}

void SourceChanges::Apply() const {
    for (const Change& c : changes_) {
        std::error_code error;
        switch (c.kind) {
            case Kind::Shrink:
                std::filesystem::resize_file(c.path, std::filesystem::file_size(c.path, error) / 2,
                                             error);
                break;
            case Kind::Grow:
                std::ofstream(c.path, std::ios::binary | std::ios::app) << std::string(4096, 'g');
                break;
            case Kind::Delete:
                std::filesystem::remove(c.path, error);
                break;
        }
        if (error)
            std::fprintf(stderr, "imagetool burn: cannot change %s: %s\n", c.path.c_str(),
                         error.message().c_str());
    }
    std::printf("source files changed at block %u\n", block_);
}

void SourceChanges::Start(platform::emulator::EmulatedRecorder& recorder) {
    recorder_ = &recorder;
    // The pause is armed before Start returns, so a burn begun afterwards cannot run past the
    // block unnoticed.
    recorder.PauseWritesAt(block_);
    thread_ = std::thread([this] {
        while (!finishing_.load()) {
            // The short timeout makes the loop look at finishing_ again, so Finish is not stuck
            // when the block is never reached.
            if (recorder_->WaitUntilPaused(std::chrono::milliseconds(50))) {
                Apply();
                break;
            }
        }
        // Runs after both ways out of the loop; otherwise a held write would stay blocked.
        recorder_->ResumeWrites();
    });
}

void SourceChanges::Finish() {
    finishing_.store(true);
    // The test lets Finish run without a Start, and a second time from the destructor.
    if (thread_.joinable())
        thread_.join();
}
