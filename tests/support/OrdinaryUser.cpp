/*
 * Lets tests started as root run without root's power to pass permission checks. Files are handed
 * over with GiveToOrdinaryUser before BecomeOrdinaryUser, since afterwards it returns at once; the
 * change sets real, effective and saved ids, so the process cannot go back.
 */
#include "tests/support/OrdinaryUser.h"

#include <grp.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

}  // namespace

bool BecomeOrdinaryUser() {
    if (::geteuid() != 0)
        return true;
    // Groups first: without root they can no longer be changed.
    return ::setgroups(0, nullptr) == 0 && ::setresgid(kNoGroup, kNoGroup, kNoGroup) == 0 &&
           ::setresuid(kNobody, kNobody, kNobody) == 0 && ::geteuid() != 0;
}

// lchown changes a link itself, not the file it points to, which may lie outside the tree.
void GiveToOrdinaryUser(const fs::path& path) {
    if (::geteuid() != 0)
        return;
    std::error_code ignored;
    ::lchown(path.c_str(), kNobody, kNoGroup);
    for (auto it = fs::recursive_directory_iterator(path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        ::lchown(it->path().c_str(), kNobody, kNoGroup);
}

void OpenToEveryone(const fs::path& path) {
    std::error_code ignored;
    // Links are skipped because fs::permissions follows them and would change the target.
    const auto open = [&](const fs::path& item) {
        if (fs::is_symlink(fs::symlink_status(item, ignored)))
            return;
        fs::permissions(item, fs::perms::others_read | fs::perms::others_exec |
                                  fs::perms::group_read | fs::perms::group_exec,
                        fs::perm_options::add, ignored);
    };
    open(path);
    for (auto it = fs::recursive_directory_iterator(path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        open(it->path());
}

}  // namespace testsupport
