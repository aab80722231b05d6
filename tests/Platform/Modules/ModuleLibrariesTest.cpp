// The libraries a module needs are read from its file before it is loaded: a real program's
// and module's names are found, and a file that is no 64-bit ELF, a damaged one, a pipe or a
// folder gives none, without a hang or a read past the file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Modules/ModuleLibraries.h"
#include "tests/support/TempDir.h"

namespace {

using platform::modules::NeededLibraries;

bool Holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(ModuleLibraries, AProgramAndAModuleNameTheLibrariesTheyNeed) {
    const std::string program = testsupport::ReadFile("/proc/self/exe");
    ASSERT_FALSE(program.empty());
    EXPECT_TRUE(Holds(NeededLibraries("/proc/self/exe"), "libc.so.6"));
    EXPECT_TRUE(Holds(NeededLibraries(QM_TEST_MODULE), "libc.so.6"));
    // The smallest file the loader would take: one segment, one library.
    const std::string smallest =
        (testsupport::SourceDir() / "tests/fuzz/corpus/module_libraries_fuzzer/needs-libc")
            .string();
    EXPECT_EQ(NeededLibraries(smallest), std::vector<std::string>{"libc.so.6"});
}

TEST(ModuleLibraries, WhatIsNoSoundElfFileNamesNone) {
    testsupport::TempDir dir;
    const std::string program = testsupport::ReadFile("/proc/self/exe");
    ASSERT_GT(program.size(), 4096u);
    std::string otherClass = program;
    otherClass[4] = 1;  // ELFCLASS32
    std::string noHeaders = program;
    std::fill(noHeaders.begin() + 32, noHeaders.begin() + 40, '\xff');  // e_phoff past the end
    const std::string pipe = (dir.Path() / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::vector<std::string> files = {
        dir.WriteFile("text", "not a library\n").string(),
        dir.WriteFile("head", program.substr(0, 64)).string(),
        dir.WriteFile("half", program.substr(0, 4096)).string(),
        dir.WriteFile("class", otherClass).string(),
        dir.WriteFile("headers", noHeaders).string(),
        dir.WriteFile("empty", "").string(),
        pipe,
        dir.Path().string(),
        (dir.Path() / "missing").string(),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(NeededLibraries(file).empty());
    }
}

TEST(ModuleLibraries, LibrariesAreLookedForWhereTheLoadedOnesLie) {
    const std::vector<std::string> folders = platform::modules::LoadedLibraryFolders();
    ASSERT_FALSE(folders.empty());
    for (const std::string& folder : folders)
        EXPECT_EQ(folder.front(), '/') << folder;
    // A module whose libraries are all loaded, or missing, is read and nothing more.
    platform::modules::WarmModuleWithLibraries(QM_TEST_MODULE, folders);
    platform::modules::WarmModuleWithLibraries("/nowhere/module.so", {"/nowhere"});
}

}  // namespace
