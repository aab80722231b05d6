/*
 * Builds a small source folder and a table of ways to spoil it, each row pairing a function that
 * plants one odd item with what the readers are expected to make of it. A caller makes the folder
 * with MakeHostileSource first and hands its path to a row's plant function, which relies on "sub"
 * being there. The first row plants nothing and serves as the comparison.
 */
#include "tests/support/HostileFolders.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

fs::path MakeHostileSource(const fs::path& dir) {
    const fs::path src = dir / "src";
    // Creates `src` and "sub" in one call, along with `dir` if it is missing.
    fs::create_directories(src / "sub");
    WriteBytes(src / "readme.txt", "a small source\n");
    WriteBytes(src / "sub" / "data.bin", std::string(5000, 'd'));
    return src;
}

void MakePipe(const fs::path& path) {
    ::mkfifo(path.c_str(), 0600);
}

// bind() is what creates the socket's file, and the file stays after the descriptor is closed, so
// no process listens behind it.
void MakeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the address starts zeroed, so the path
    // stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
}

bool MakeNullDevice(const fs::path& path) {
    // Creating a device node needs privileges, so without root mknod() is not even tried. A
    // failing mknod() gives false as well.
    return ::geteuid() == 0 && ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
}

const std::vector<HostileFolderCase>& HostileFolderCases() {
    // Built on the first call and then shared, so the returned reference stays valid until the
    // program ends.
    static const std::vector<HostileFolderCase> cases = {
        {"a plain folder", [](const fs::path&) { return true; }, nullptr, nullptr, "/readme.txt",
         WindowItem::kNone},
        {"a pipe",
         [](const fs::path& src) {
             MakePipe(src / "pipe");
             return true;
         },
         "pipe", "pipe: not a regular file or folder", nullptr, WindowItem::kNotRegular},
        {"a socket",
         [](const fs::path& src) {
             MakeSocket(src / "sock");
             return true;
         },
         "sock", "sock: not a regular file or folder", nullptr, WindowItem::kNotRegular},
        {"a device node", [](const fs::path& src) { return MakeNullDevice(src / "null"); }, "null",
         "null: not a regular file or folder", nullptr, WindowItem::kNotRegular},
        {"a link to /dev/zero",
         [](const fs::path& src) {
             fs::create_symlink("/dev/zero", src / "zero");
             return true;
         },
         "zero", "zero: not a regular file or folder", nullptr, WindowItem::kNotRegular},
        {"a link to /",
         [](const fs::path& src) {
             fs::create_symlink("/", src / "root");
             return true;
         },
         "root", "root: a link to a folder outside the source folder", nullptr, WindowItem::kLoop},
        {"a link out of the source",
         [](const fs::path& src) {
             // A relative target is resolved from the link's own folder: from src/sub, ".." is
             // `src` and "../.." is the folder that holds `src`, so following the link would lead
             // back into the source.
             fs::create_symlink("../..", src / "sub" / "up");
             return true;
         },
         "sub/up", "up: a link to a folder outside the source folder", nullptr, WindowItem::kLoop},
        {"a link to a folder inside the source",
         [](const fs::path& src) {
             // The target resolves inside `src`, so src/again shows the contents of src/sub, and
             // its data.bin is expected as /again/data.bin.
             fs::create_symlink("sub", src / "again");
             return true;
         },
         "again", nullptr, "/again/data.bin", WindowItem::kFollowed},
        {"an AppleDouble file beside a folder",
         [](const fs::path& src) {
             // The length 8 is passed because the literal contains zero bytes, where a plain C
             // string would end. With the 18 zeros appended the file has 26 bytes.
             WriteBytes(src / "._sub",
                        std::string("\x00\x05\x16\x07\x00\x02\x00\x00", 8) + std::string(18, '\0'));
             return true;
         },
         "._sub", nullptr, "/._sub", WindowItem::kPlain},
    };
    return cases;
}

}  // namespace testsupport
