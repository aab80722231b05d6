// Opening the program's modules: a missing, broken or stray module is refused with a line
// saying why, never a crash.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Platform/Modules/ModuleFile.h"
#include "tests/Platform/Modules/TestCalls.h"
#include "tests/support/TempDir.h"

namespace {

using platform::modules::ModuleFile;

// What the diagnostics said while `open` ran.
template <typename Open>
std::string Said(Open open) {
    std::FILE* sink = std::tmpfile();
    {
        engine::ScopedDiagSink capture(sink);
        open();
    }
    std::rewind(sink);
    std::string text;
    for (int c; (c = std::fgetc(sink)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(sink);
    return text;
}

TEST(ModuleFile, RefusesWhatCannotBeOpened) {
    testsupport::TempDir dir;
    const std::string notAModule = (dir.Path() / "plain.so").string();
    std::ofstream(notAModule) << "not a module";
    const std::string missing = (dir.Path() / "missing.so").string();
    struct Case {
        const char* name;
        std::string built;
        const char* entry;
        const char* said;
    };
    const Case cases[] = {
        {"missing everywhere", missing, "qm_test_module_calls", "is not installed"},
        {"not a module", notAModule, "qm_test_module_calls", "cannot be loaded"},
        {"no such entry", QM_TEST_MODULE, "qm_no_such_entry", "has no qm_no_such_entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModuleFile file{"test", "lib/quillmar/missing.so", c.built.c_str(), c.entry};
        void* entry = reinterpret_cast<void*>(1);
        const std::string said = Said([&] { entry = platform::modules::OpenModuleEntry(file); });
        EXPECT_EQ(entry, nullptr);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

// An installed program looks only beside itself; the build's own path serves programs that
// run from the build tree.
TEST(ModuleFile, ReachesIntoTheBuildTreeOnlyFromWithinIt) {
    const ModuleFile file{"test", "lib/quillmar/m.so", "/src/build/Modules/m.so", "entry"};
    struct Case {
        const char* program;
        std::vector<std::string> candidates;
    };
    const Case cases[] = {
        {"/src/build/App", {"/src/build/App/../lib/quillmar/m.so", file.built}},
        {"/src/build", {"/src/build/../lib/quillmar/m.so", file.built}},
        {"/opt/quillmar/bin", {"/opt/quillmar/bin/../lib/quillmar/m.so"}},
        {"/src/build-release/App", {"/src/build-release/App/../lib/quillmar/m.so"}},
        {"/src", {"/src/../lib/quillmar/m.so"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(platform::modules::ModuleCandidates(file, c.program, "/src/build"), c.candidates);
    }
}

TEST(ModuleFile, TakesOnlyTheTableOfThisBuildsVersion) {
    const ModuleFile file{"test", "lib/quillmar/missing.so", QM_TEST_MODULE,
                          "qm_test_module_calls"};
    const TestCalls* stray = nullptr;
    const std::string said = Said([&] {
        stray = platform::modules::OpenModuleCalls<TestCalls>(file, kTestCallsVersion + 1);
    });
    EXPECT_EQ(stray, nullptr);
    EXPECT_NE(said.find("not this build's"), std::string::npos) << said;
    const TestCalls* calls = platform::modules::OpenModuleCalls<TestCalls>(file, kTestCallsVersion);
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls->answer(), 42);
}

}  // namespace
