#include "tests/support/CdInfoTracks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"

namespace testsupport {

std::vector<DiscTrack> CdInfoTracks(const std::filesystem::path& cue) {
    const auto r = isotest::RunTool({"cd-info", "--no-header", "--no-device-info", "--no-cddb",
                                     "--no-analyze", "--cue-file", cue.string()});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    std::vector<DiscTrack> tracks;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        DiscTrack t;
        char type[16] = {};
        unsigned m = 0, s = 0, f = 0;
        if (std::sscanf(line.c_str(), " %u: %u:%u:%u %u %15s", &t.number, &m, &s, &f, &t.lsn,
                        type) == 6)
            tracks.push_back({t.number, t.lsn, type});
    }
    return tracks;
}

}  // namespace testsupport
