#pragma once
// Files a file system cannot hold: each records a fork's length in a field of fixed width, so
// a larger fork is refused, by its name, before any block is made.

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

class FS_Tree;
class FS_Node;

// A directory record's length is 32 bits; HFS keeps fork lengths as signed 32-bit numbers.
inline constexpr uint64_t kIso9660LargestFork = 0xFFFFFFFFull;
inline constexpr uint64_t kHfsLargestFork = 0x7FFFFFFFull;

// What one file system records of a file's forks.
struct ForkLimit {
    const char* fileSystem;  // as the user knows it: "ISO 9660", "HFS", "UDF"
    uint64_t largest;        // the largest fork it holds, in bytes
    bool resourceForks;      // whether resource forks are recorded (and so count)
};

struct OversizedFile {
    std::string name;  // the source file's path, or its title when it has none
    uint64_t bytes = 0;
    ForkLimit limit{};
};

// The file's larger fork when `limit` cannot hold it; none for a folder or a file that fits.
std::optional<OversizedFile> OversizedForkOf(const FS_Node* node, const ForkLimit& limit);

// The first file of `tree`, in walk order, that one of `limits` cannot hold, with the
// smallest such limit; none when every file fits, or when `stop` is set before one is found
// (the caller looks at it: a layout of millions of items takes a while to walk).
std::optional<OversizedFile> FindOversizedFile(FS_Tree* tree, std::span<const ForkLimit> limits,
                                               const std::atomic<bool>* stop = nullptr);

// "'/music/take.wav' holds 5,368,709,120 bytes; HFS holds files of at most 2,147,483,647
// bytes."
std::string OversizedFileText(const OversizedFile& file);

// Logs the text and answers -1220: what a generator does with such a file.
int RefuseOversizedFile(const OversizedFile& file);
