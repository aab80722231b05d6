#pragma once
// A source file that did not match the plan when a producer read it. The producer keeps its
// planned length (a file-system fork is padded or cut, a track keeps its blocks), but the burn
// must not end as a success.

#include <cstdint>
#include <optional>
#include <string>

enum class FS_SourceProblemKind {
    kMissing,     // the fork could not be opened (the file vanished or is not readable)
    kShrank,      // shorter than planned: padded with zeros
    kGrew,        // longer than planned: cut at its planned blocks
    kReadFailed,  // a read ended before the planned bytes: the rest is zeros
};

struct FS_SourceProblem {
    std::string path;
    bool resourceFork = false;
    FS_SourceProblemKind kind = FS_SourceProblemKind::kMissing;
    uint64_t plannedBytes = 0;
    uint64_t actualBytes = 0;  // the fork's size when opened, or the bytes read
    int error = 0;             // errno of a fork that could not be opened
};

// "missing", "shrank", "grew", "read failed".
const char* FS_SourceProblemText(FS_SourceProblemKind kind);

// What a source planned at `plannedBytes` that is `nowBytes` long has become: grown, shrunk,
// or nothing when the lengths agree.
std::optional<FS_SourceProblemKind> FS_LengthChange(uint64_t plannedBytes, uint64_t nowBytes);
