// Source folders holding what no disc can: pipes, sockets, device nodes, links out of the
// folder or to endless devices, folders that cannot be listed. Each is reported and makes the
// run fail; nothing outside the source is read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/FailingReads.h"
#include "tests/support/HostileFolders.h"
#include "tests/support/TempDir.h"
#include "tests/tools/hostile/HostileRun.h"

namespace hostile {
namespace {

namespace fs = std::filesystem;

// The Joliet paths of an image, one a line.
std::string Listing(const fs::path& image) {
    return isotest::RunTool({"isoinfo", "-J", "-f", "-i", image.string()}).output;
}

// The same table runs through the windows' reader (tests/GUI/DataLayout/FolderReaderTest).
TEST(HostileFolders, WhatNoDiscHoldsIsReportedAndFailsTheRun) {
    for (const testsupport::HostileFolderCase& c : testsupport::HostileFolderCases()) {
        testsupport::TempDir dir;
        const fs::path src = MakeSourceFolder(dir.Path()), out = dir.Path() / "out.iso";
        if (!c.plant(src))
            continue;  // device nodes only where the tests run as root
        const auto r = Imagetool({"image", "--format", "512", src.string(), out.string()}, 60);
        EXPECT_EQ(r.exitCode, c.driverMessage ? 1 : 0) << c.what << Output(r);
        if (c.driverMessage)
            EXPECT_NE(r.errors.find(c.driverMessage), std::string::npos) << c.what << Output(r);
        else
            EXPECT_EQ(r.errors, "") << c.what;
        if (c.listed)
            EXPECT_NE(Listing(out).find(c.listed), std::string::npos) << c.what << Listing(out);
    }
}

TEST(HostileFolders, AFolderThatCannotBeListedIsReported) {
    testsupport::TempDir dir;
    const fs::path src = MakeSourceFolder(dir.Path()), errors = dir.Path() / "errors.txt";
    const std::string imagetool = isotest::ImagetoolPath().string();
    const std::string out = (dir.Path() / "out.iso").string();
    const int exitCode = testsupport::ExitCodeInChild([&] {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        if (!testsupport::FailFolderListings())
            return 99;
        std::vector<std::string> args = {imagetool, "image", "--format", "512", src.string(), out};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        return 98;
    });
    const std::string text = testsupport::ReadFile(errors);
    EXPECT_EQ(exitCode, 1) << text;
    EXPECT_NE(text.find(src.string() + ": Input/output error; the folder's content is left out"),
              std::string::npos)
        << text;
}

TEST(HostileFolders, TheWalkIsBoundedInDepth) {
    testsupport::TempDir dir;
    const fs::path src = MakeSourceFolder(dir.Path());
    fs::path deep = src;
    for (int i = 0; i < 300; ++i)
        deep /= "d";
    fs::create_directories(deep);
    const auto r = Imagetool({"burn", "--format", "512", src.string(), "--plan", "--to",
                              "iso:" + (dir.Path() / "out.iso").string()});
    EXPECT_EQ(r.exitCode, 1) << Output(r);
    EXPECT_NE(r.errors.find("folders nested too deep"), std::string::npos) << Output(r);
}

}  // namespace
}  // namespace hostile
