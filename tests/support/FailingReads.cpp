/*
 * Builds small seccomp programs that answer chosen system calls with EIO, and runs a function in a
 * forked child. Both filters begin with the same prologue and go through one installer. The kernel
 * offers no way to take a filter off again, so the calls that install one belong in the body given
 * to ExitCodeInChild, where the filter ends with the child.
 */
#include "tests/support/FailingReads.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

int DescriptorOf(const std::filesystem::path& file) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // The link text is compared as the kernel reports it, so `file` must be an absolute path
        // with its symbolic links resolved.
        if (std::filesystem::read_symlink(entry.path(), ec) == file)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

namespace {

// Lets every call of another architecture through, then loads the call's number.
std::vector<sock_filter> Prologue() {
    return {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
}

bool InstallFilter(std::vector<sock_filter> filter, std::initializer_list<sock_filter> rest) {
    filter.insert(filter.end(), rest);
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    // Without no_new_privs the kernel refuses a filter from an unprivileged process, so this call
    // comes first.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

bool FailFolderListings() {
    return InstallFilter(Prologue(), {
                                         BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getdents64, 0, 1),
                                         BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
                                         BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                                     });
}

bool FailReadsOf(int fd) {
    // Jump offsets count the instructions to skip. read() skips 1, past the pread64 test, to the
    // load of the descriptor; a call that is neither skips 3, past the load, the compare and the
    // EIO, to the final allow.
    return InstallFilter(Prologue(),
                         {
                             // read() and pread() alike: a reader may take either.
                             BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_read, 1, 0),
                             BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pread64, 0, 3),
                             BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
                             BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(fd), 0, 1),
                             BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
                             BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                         });
}

int ExitCodeInChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0)
        return -1;
    // _exit() leaves out the exit handlers and stream flushing inherited from the parent. Just the
    // low 8 bits of the result survive, so 256 arrives as 0.
    if (child == 0)
        _exit(body());
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace testsupport
