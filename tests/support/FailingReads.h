#pragma once
// Reads that start failing part-way, as on a failing disk: a seccomp filter in a child
// process makes every read() or pread() of one descriptor, or every folder listing, fail
// with EIO.

#include <filesystem>
#include <functional>

namespace testsupport {

// The descriptor this process holds open on `file`; -1 when none.
int DescriptorOf(const std::filesystem::path& file);

// From now on every read() and pread() of `fd` in this process fails with EIO. False when the filter
// cannot be installed.
bool FailReadsOf(int fd);

// From now on every folder listing (getdents64) in this process and the programs it starts
// fails with EIO. False when the filter cannot be installed.
bool FailFolderListings();

// Runs `body` in a forked child and gives its exit code; -1 when it did not exit normally.
int ExitCodeInChild(const std::function<int()>& body);

}  // namespace testsupport
