/*
 * Runs the tool as a child of `timeout` and tells what kind of item stands at a path without
 * opening it or following links, so looking at a pipe cannot block. The other helpers turn results
 * and kinds into text for failure messages and write small input files.
 */
#include "tests/tools/hostile/HostileRun.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>

namespace hostile {

namespace fs = std::filesystem;

isotest::ToolResult Imagetool(const std::vector<std::string>& args, int seconds) {
    std::vector<std::string> argv = {"timeout", std::to_string(seconds),
                                     isotest::ImagetoolPath().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return isotest::RunTool(argv, {"QM_EMULATED_TIME_SCALE=1000"});
}

std::string Output(const isotest::ToolResult& r) {
    return "exit " + std::to_string(r.exitCode) + "\n" + r.output + r.errors;
}

Node KindOf(const fs::path& path) {
    struct stat st {};
    // lstat keeps a dangling link a Link rather than Missing. Missing covers every failure of the
    // call, not just an absent path.
    if (::lstat(path.c_str(), &st) != 0)
        return Node::Missing;
    if (S_ISREG(st.st_mode))
        return Node::File;
    if (S_ISDIR(st.st_mode))
        return Node::Folder;
    if (S_ISFIFO(st.st_mode))
        return Node::Pipe;
    if (S_ISCHR(st.st_mode))
        return Node::CharDevice;
    if (S_ISLNK(st.st_mode))
        return Node::Link;
    // Sockets and block devices end up here.
    return Node::Other;
}

const char* NameOf(Node kind) {
    switch (kind) {
        case Node::Missing:
            return "missing";
        case Node::File:
            return "file";
        case Node::Folder:
            return "folder";
        case Node::Pipe:
            return "pipe";
        case Node::CharDevice:
            return "device";
        case Node::Link:
            return "link";
        default:
            return "other";
    }
}

bool RunningAsRoot() {
    return ::geteuid() == 0;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are out before a tool
    // run starts.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace hostile
