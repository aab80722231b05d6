#pragma once
// Root reads every file whatever its mode, and the tests run as root: a case about files the
// user may not read first makes its process an ordinary user's. That holds for the rest of the
// process, so such cases live in suites of their own (ctest runs each suite in its own process).

#include <filesystem>

namespace testsupport {

// Makes the whole process run as "nobody" (every thread) when it runs as root; true once
// it is not root. Folders made before must be open to that user (see OpenToEveryone).
bool BecomeOrdinaryUser();

// Lets every user into `path` and everything below it: what root made before the drop.
void OpenToEveryone(const std::filesystem::path& path);

// Gives `path` and everything below it to that user: a home made by root, which a window
// run as that user writes its defaults and temporary folders into. Call it before
// BecomeOrdinaryUser.
void GiveToOrdinaryUser(const std::filesystem::path& path);

}  // namespace testsupport
