// Source folders holding what no disc can: pipes, sockets, device nodes, links out of the
// folder or to endless devices, folders that cannot be listed. Each is reported and makes the
// run fail; nothing outside the source is read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/FailingReads.h"
#include "tests/support/TempDir.h"
#include "tests/tools/hostile/HostileRun.h"

namespace hostile {
namespace {

namespace fs = std::filesystem;

void MakeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
}

// The Joliet paths of an image, one a line.
std::string Listing(const fs::path& image) {
    return isotest::RunTool({"isoinfo", "-J", "-f", "-i", image.string()}).output;
}

TEST(HostileFolders, WhatNoDiscHoldsIsReportedAndFailsTheRun) {
    struct Case {
        const char* what;
        std::function<bool(const fs::path& src)> plant;  // false: skipped (needs root)
        int exitCode;
        const char* message;  // on stderr, or null for none
        const char* listed;   // a path the image holds, or null
    } const cases[] = {
        {"a plain folder", [](const fs::path&) { return true; }, 0, nullptr, "/readme.txt"},
        {"a pipe",
         [](const fs::path& src) {
             MakePipe(src / "pipe");
             return true;
         },
         1, "pipe: not a regular file or folder", nullptr},
        {"a socket",
         [](const fs::path& src) {
             MakeSocket(src / "sock");
             return true;
         },
         1, "sock: not a regular file or folder", nullptr},
        {"a device node", [](const fs::path& src) { return MakeNullDevice(src / "null"); }, 1,
         "null: not a regular file or folder", nullptr},
        {"a link to /dev/zero",
         [](const fs::path& src) {
             fs::create_symlink("/dev/zero", src / "zero");
             return true;
         },
         1, "zero: not a regular file or folder", nullptr},
        {"a link to /",
         [](const fs::path& src) {
             fs::create_symlink("/", src / "root");
             return true;
         },
         1, "root: a link to a folder outside the source folder", nullptr},
        {"a link out of the source",
         [](const fs::path& src) {
             fs::create_symlink("../..", src / "sub" / "up");
             return true;
         },
         1, "up: a link to a folder outside the source folder", nullptr},
        {"a link to a folder inside the source",
         [](const fs::path& src) {
             fs::create_symlink("sub", src / "again");
             return true;
         },
         0, nullptr, "/again/data.bin"},
        {"an AppleDouble file beside a folder",
         [](const fs::path& src) {
             WriteBytes(src / "._sub",
                        std::string("\x00\x05\x16\x07\x00\x02\x00\x00", 8) + std::string(18, '\0'));
             return true;
         },
         0, nullptr, "/._sub"},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const fs::path src = MakeSourceFolder(dir.Path()), out = dir.Path() / "out.iso";
        if (!c.plant(src))
            continue;  // device nodes only where the tests run as root
        const auto r = Imagetool({"image", "--format", "512", src.string(), out.string()}, 60);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << Output(r);
        if (c.message)
            EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.what << Output(r);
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
