#pragma once
// The track list an outside reader (cd-info) gives of an exported disc's cue sheet.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct DiscTrack {
    unsigned number = 0, lsn = 0;
    std::string type;  // "audio", "data", "XA" or "leadout"
};

// The tracks cd-info reads from the cue sheet `cue`, lead-out (170) included.
std::vector<DiscTrack> CdInfoTracks(const std::filesystem::path& cue);

}  // namespace testsupport
