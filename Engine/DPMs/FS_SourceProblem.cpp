/*
 * Names the kinds of source problem and classifies a length change by comparing planned and
 * current sizes.
 */
#include "Engine/DPMs/FS_SourceProblem.h"

const char* FS_SourceProblemText(FS_SourceProblemKind kind) {
    switch (kind) {
        case FS_SourceProblemKind::kMissing:
            return "missing";
        case FS_SourceProblemKind::kShrank:
            return "shrank";
        case FS_SourceProblemKind::kGrew:
            return "grew";
        case FS_SourceProblemKind::kReadFailed:
            return "read failed";
    }
    // Reached only by a value outside the four enumerators.
    return "?";
}

// Planned 4096 and now 5000 gives kGrew; equal lengths give an empty optional, which tests false.
std::optional<FS_SourceProblemKind> FS_LengthChange(uint64_t plannedBytes, uint64_t nowBytes) {
    if (nowBytes > plannedBytes)
        return FS_SourceProblemKind::kGrew;
    if (nowBytes < plannedBytes)
        return FS_SourceProblemKind::kShrank;
    return std::nullopt;
}
