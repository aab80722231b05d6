/*
 * Runs a command-line tool to its end and hands back its output, error text and exit code. RunTool
 * wires up the streams, builds the child's environment, spawns, drains the output and then reaps
 * the child, and that order matters. ImagetoolPath finds the project's own tool, which RunTool
 * also compares against to speed up its emulated time. IsovfyComplaints filters one tool's output
 * down to the lines that report trouble.
 */
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string_view>

extern char** environ;

namespace isotest {
namespace {

// Closes both ends of a pipe that are still open.
struct Pipe {
    // -1 marks an end that is not open. Whoever closes an end early must reset it, or the
    // destructor would close a number that may since belong to another file.
    int fd[2] = {-1, -1};
    ~Pipe() {
        for (int f : fd)
            if (f >= 0)
                close(f);
    }
};

// The pointers lead into the strings' own storage, so `strings` must stay alive and unchanged
// until the spawn is done.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings)
        p.push_back(s.data());
    // The spawn call finds the end of the array by this null.
    p.push_back(nullptr);
    return p;
}

// imagetool's emulated recorders run their simulated time this much faster, as the
// interposed ones do for real tools, unless the caller sets it.
constexpr const char* kImagetoolTimeScale = "QM_EMULATED_TIME_SCALE=1000";

std::string_view VariableName(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    ToolResult result;
    Pipe out;
    if (pipe(out.fd) != 0)
        return result;
    // stderr goes to an unlinked scratch file, so neither stream can block the other.
    char errPath[] = "/tmp/qm-tool-stderr-XXXXXX";
    const int errFd = mkstemp(errPath);
    if (errFd < 0)
        return result;
    unlink(errPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    posix_spawn_file_actions_addclose(&actions, out.fd[0]);
    // A tool that asks for input reads end of file instead of waiting on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);

    std::vector<std::string> args = argv;
    std::vector<std::string> env;
    std::vector<std::string> extra = extraEnv;
    // A variable given in extraEnv replaces the inherited one: getenv takes the first.
    auto overridden = [&extra](std::string_view entry) {
        for (const std::string& variable : extra)
            if (VariableName(variable) == VariableName(entry))
                return true;
        return false;
    };
    // This must come before the loop below: `overridden` sees `extra` by reference, so an
    // inherited time scale is then dropped as well.
    if (!argv.empty() && argv[0] == ImagetoolPath().string() && !overridden(kImagetoolTimeScale))
        extra.emplace_back(kImagetoolTimeScale);
    for (char** e = environ; *e; ++e)
        if (!overridden(*e))
            env.emplace_back(*e);
    env.insert(env.end(), extra.begin(), extra.end());
    auto argp = Pointers(args);
    auto envp = Pointers(env);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds the write end, the read loop would never see end of file.
    close(out.fd[1]);
    out.fd[1] = -1;
    if (rc != 0) {
        close(errFd);
        return result;
    }
    char buffer[65536];
    for (ssize_t n; (n = read(out.fd[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, static_cast<size_t>(n));
    // Waiting comes after reading, since a tool that fills the pipe blocks until someone drains
    // it.
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 stands for a tool ended by a signal.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The child wrote through a duplicate that shares this file offset, so it now stands at the
    // end of the text.
    lseek(errFd, 0, SEEK_SET);
    for (ssize_t n; (n = read(errFd, buffer, sizeof buffer)) > 0;)
        result.errors.append(buffer, static_cast<size_t>(n));
    close(errFd);
    return result;
}

std::filesystem::path ImagetoolPath() {
    const char* dir = std::getenv("QM_BINARY_DIR");
    return std::filesystem::path(dir ? dir : QM_DEFAULT_BINARY_DIR) /
           "tests/tools/imagetool/imagetool";
}

std::vector<std::string> IsovfyComplaints(const std::filesystem::path& image) {
    const std::string output = RunTool({"isovfy", image.string()}).output;
    // "rror" matches both "Error" and "error", and the outer parts widen a match to its whole
    // line, so a line is listed once however many words match.
    static const std::regex goof(R"([^\n]*(Flags=|BAD|rror)[^\n]*)");
    std::vector<std::string> lines;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), goof);
         it != std::sregex_iterator(); ++it)
        lines.push_back(it->str());
    return lines;
}

}  // namespace isotest
