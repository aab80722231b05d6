#pragma once
// Runs an independent reader (or our imagetool) without a shell and collects its output.

#include <filesystem>
#include <string>
#include <vector>

namespace isotest {

struct ToolResult {
    int exitCode = -1;   // -1 when the program could not be started or was killed
    std::string output;  // stdout
    std::string errors;  // stderr
};

// imagetool of this build runs with its emulated recorders' time 1000 times faster unless
// extraEnv sets QM_EMULATED_TIME_SCALE itself.
ToolResult RunTool(const std::vector<std::string>& argv,
                   const std::vector<std::string>& extraEnv = {});

// The lines in which isovfy reports something wrong with `image`.
std::vector<std::string> IsovfyComplaints(const std::filesystem::path& image);

// The imagetool binary of this build.
std::filesystem::path ImagetoolPath();

}  // namespace isotest
