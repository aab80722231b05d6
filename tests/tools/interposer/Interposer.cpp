// The libc entry points a preloaded program calls on device nodes. Calls on the emulated names
// and their descriptors reach the emulated drives; every other call goes to libc unchanged.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tests/tools/interposer/BlockReads.h"
#include "tests/tools/interposer/Devices.h"
#include "tests/tools/interposer/SgIo.h"

// C linkage keeps the plain libc name and default visibility puts it among the library's dynamic
// symbols, even in a build that hides symbols by default. The loader needs both to bind a
// program's call to the wrapper.
#define QM_EXPORT extern "C" __attribute__((visibility("default")))

namespace interposer {
namespace {

// RTLD_NEXT searches the libraries after this one, so it finds libc's function. A search from the
// start would find the wrapper of the same name again and recurse without end.
template <typename Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The lookup runs once per wrapper, on the first call that goes on to libc. The pointer's type
// comes from the declaration of the name, so each wrapped function must be declared before its
// wrapper.
#define QM_REAL(name) static const auto real = Real<decltype(&::name)>(#name)

std::optional<EmulatedNode> NodeOfDescriptor(int fd);

// A path that reopens a descriptor ("/dev/fd/4", as growisofs hands its drive to genisoimage).
std::optional<EmulatedNode> NodeOfDescriptorPath(std::string_view path) {
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.substr(0, prefix.size()) != prefix)
            continue;
        int fd = -1;
        const auto digits = path.substr(prefix.size());
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
        // The rest must be a number to its very end: "/dev/fd/4" asks for descriptor 4, while
        // "/dev/fd/4/x" or "/dev/fd/" is no emulated node and goes to libc.
        if (ec == std::errc() && end == digits.data() + digits.size())
            return NodeOfDescriptor(fd);
    }
    return std::nullopt;
}

// The emulated node a path names, when the description file has its drive.
std::optional<EmulatedNode> NodeOf(const char* path) {
    // A null path goes on to libc for its own answer. It must stop here, as a string_view cannot
    // be made from null.
    if (!path)
        return std::nullopt;
    if (const auto node = ParseNodePath(path))
        return node;
    return NodeOfDescriptorPath(path);
}

// A name can have the form of an emulated node without its drive being there. The call then ends
// here with ENOENT, as for a missing file, and does not fall back to libc.
int OpenPath(const EmulatedNode& node, int flags) {
    if (!NodeExists(node)) {
        errno = ENOENT;
        return -1;
    }
    return OpenNode(node, flags);
}

// Turns an fopen mode into open flags: "rb" gives O_RDONLY, "r+" and "w" both give O_RDWR, and
// "rbe" gives O_RDONLY | O_CLOEXEC. Creating, truncating and appending have no flag here, so "w"
// opens the node just as "r+" does.
int FlagsOfMode(const char* mode) {
    const std::string_view m = mode ? mode : "";
    const bool writes = m.find_first_of("wa+") != std::string_view::npos;
    return (writes ? O_RDWR : O_RDONLY) | (m.find('e') != std::string_view::npos ? O_CLOEXEC : 0);
}

// Callers leave the mode out when they create nothing, and reading an argument that was not passed
// is undefined. With none of these bits set the list stays untouched and libc gets 0, which it
// ignores.
mode_t ModeArgument(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

// One body for stat and stat64. The node is filled into a plain struct stat and copied over byte
// by byte, which is right only where both structs have the same layout, as on 64-bit Linux; the
// assertion stops a build where their sizes differ.
template <typename Stat>
int StatNode(const EmulatedNode& node, Stat* st) {
    if (!NodeExists(node)) {
        errno = ENOENT;
        return -1;
    }
    struct stat filled;
    FillNodeStat(node, &filled);
    static_assert(sizeof(Stat) == sizeof filled);
    std::memcpy(st, &filled, sizeof filled);
    return 0;
}

// The node a descriptor was opened on, for fstat.
std::optional<EmulatedNode> NodeOfDescriptor(int fd) {
    if (const auto d = FindDescriptor(fd))
        return d->node;
    return std::nullopt;
}

// Only when drives are described: every other program runs as if the library were absent.
__attribute__((constructor)) void AdoptAtLoad() {
    // A constructor runs before main, so descriptors are adopted before the program's own code
    // makes its first call on them.
    if (std::getenv("QM_EMULATED_DRIVES"))
        AdoptInheritedDescriptors();
}

}  // namespace
}  // namespace interposer

using interposer::NodeOf;
using interposer::NodeOfDescriptor;
using interposer::OpenPath;
using interposer::Real;
using interposer::StatNode;

// open and its aliases: the emulated node, or libc with the mode the call carries.
#define QM_OPEN_BODY(name, ...)                                \
    if (const auto node = NodeOf(path))                        \
        return OpenPath(*node, flags);                         \
    va_list args;                                              \
    va_start(args, flags);                                     \
    const mode_t mode = interposer::ModeArgument(flags, args); \
    va_end(args);                                              \
    QM_REAL(name);                                             \
    return real(__VA_ARGS__, mode);

// The emulated branch returns before the variable arguments are touched, so a mode passed for an
// emulated node has no effect. The 64 names are symbols of their own in libc, and a program bound
// to open64 would pass by a wrapper of open alone.
#define QM_OPEN(name)                                      \
    QM_EXPORT int name(const char* path, int flags, ...) { \
        QM_OPEN_BODY(name, path, flags)                    \
    }
QM_OPEN(open)
QM_OPEN(open64)

#define QM_OPENAT(name)                                               \
    QM_EXPORT int name(int dirfd, const char* path, int flags, ...) { \
        QM_OPEN_BODY(name, dirfd, path, flags)                        \
    }
QM_OPENAT(openat)
QM_OPENAT(openat64)

// The fortified forms (_FORTIFY_SOURCE), which carry no mode.
extern "C" int __open_2(const char*, int);
extern "C" int __open64_2(const char*, int);
#define QM_OPEN_2(name)                               \
    QM_EXPORT int name(const char* path, int flags) { \
        if (const auto node = NodeOf(path))           \
            return OpenPath(*node, flags);            \
        QM_REAL(name);                                \
        return real(path, flags);                     \
    }
QM_OPEN_2(__open_2)
QM_OPEN_2(__open64_2)

// stdio opens inside libc, past open(): genisoimage reads a previous session this way.
#define QM_FOPEN(name)                                                     \
    QM_EXPORT FILE* name(const char* path, const char* mode) {             \
        if (const auto node = NodeOf(path)) {                              \
            const int fd = OpenPath(*node, interposer::FlagsOfMode(mode)); \
            return fd < 0 ? nullptr : fdopen(fd, mode);                    \
        }                                                                  \
        QM_REAL(name);                                                     \
        return real(path, mode);                                           \
    }
QM_FOPEN(fopen)
QM_FOPEN(fopen64)

QM_EXPORT int fclose(FILE* stream) {
    // libc closes the stream's descriptor internally, past the close wrapper, so it is forgotten
    // here too. This has to come before the real fclose, since fileno may not be called on a
    // closed stream.
    if (stream)
        interposer::ForgetDescriptor(fileno(stream));
    QM_REAL(fclose);
    return real(stream);
}

QM_EXPORT int close(int fd) {
    // Forget first, close second. Once libc has released the number, another thread's open may
    // receive it at once, and forgetting it afterwards would drop the entry of the newly opened
    // node.
    interposer::ForgetDescriptor(fd);
    QM_REAL(close);
    return real(fd);
}

QM_EXPORT int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    // The argument is taken as a pointer whatever the request is. Requests that carry an integer
    // still work, as the value goes on to libc with the same bits.
    void* argument = va_arg(args, void*);
    va_end(args);
    if (const auto descriptor = interposer::FindDescriptor(fd))
        return interposer::HandleIoctl(*descriptor, request, argument);
    QM_REAL(ioctl);
    return real(fd, request, argument);
}

// stat and its family, including the versioned entry points older binaries call.
#define QM_STAT(name, Stat)                                   \
    QM_EXPORT int name(const char* path, Stat* st) noexcept { \
        if (const auto node = NodeOf(path))                   \
            return StatNode(*node, st);                       \
        QM_REAL(name);                                        \
        return real(path, st);                                \
    }
// For an emulated node lstat answers just as stat does. That holds for a path such as "/dev/fd/4"
// too: when descriptor 4 is an emulated one, the node behind it is described and not the link.
QM_STAT(stat, struct stat)
QM_STAT(stat64, struct stat64)
QM_STAT(lstat, struct stat)
QM_STAT(lstat64, struct stat64)

#define QM_FSTAT(name, Stat)                        \
    QM_EXPORT int name(int fd, Stat* st) noexcept { \
        if (const auto node = NodeOfDescriptor(fd)) \
            return StatNode(*node, st);             \
        QM_REAL(name);                              \
        return real(fd, st);                        \
    }
QM_FSTAT(fstat, struct stat)
QM_FSTAT(fstat64, struct stat64)

#define QM_FSTATAT(name, Stat)                                                      \
    QM_EXPORT int name(int dirfd, const char* path, Stat* st, int flags) noexcept { \
        if (const auto node = NodeOf(path))                                         \
            return StatNode(*node, st);                                             \
        if (*path == '\0' && (flags & AT_EMPTY_PATH) != 0) {                        \
            if (const auto node = NodeOfDescriptor(dirfd))                          \
                return StatNode(*node, st);                                         \
        }                                                                           \
        QM_REAL(name);                                                              \
        return real(dirfd, path, st, flags);                                        \
    }
QM_FSTATAT(fstatat, struct stat)
QM_FSTATAT(fstatat64, struct stat64)

extern "C" int __xstat(int, const char*, struct stat*);
extern "C" int __xstat64(int, const char*, struct stat64*);
extern "C" int __lxstat(int, const char*, struct stat*);
extern "C" int __lxstat64(int, const char*, struct stat64*);
extern "C" int __fxstat(int, int, struct stat*);
extern "C" int __fxstat64(int, int, struct stat64*);
// The version tells libc which struct layout the caller was built for. The emulated branch does
// not look at it and fills the current layout; only libc's own function gets it. The declarations
// above give QM_REAL its types, as newer glibc headers no longer carry them.
#define QM_XSTAT(name, Stat)                                      \
    QM_EXPORT int name(int version, const char* path, Stat* st) { \
        if (const auto node = NodeOf(path))                       \
            return StatNode(*node, st);                           \
        QM_REAL(name);                                            \
        return real(version, path, st);                           \
    }
QM_XSTAT(__xstat, struct stat)
QM_XSTAT(__xstat64, struct stat64)
QM_XSTAT(__lxstat, struct stat)
QM_XSTAT(__lxstat64, struct stat64)

#define QM_FXSTAT(name, Stat)                           \
    QM_EXPORT int name(int version, int fd, Stat* st) { \
        if (const auto node = NodeOfDescriptor(fd))     \
            return StatNode(*node, st);                 \
        QM_REAL(name);                                  \
        return real(version, fd, st);                   \
    }
QM_FXSTAT(__fxstat, struct stat)
QM_FXSTAT(__fxstat64, struct stat64)

// Reads and seeks on a block node; a generic node reads nothing, as sg without a request.
#define QM_PREAD(name)                                                         \
    QM_EXPORT ssize_t name(int fd, void* buffer, size_t count, off_t offset) { \
        if (const auto d = interposer::FindDescriptor(fd))                     \
            return d->node.kind == interposer::NodeKind::Block                 \
                       ? interposer::ReadAt(*d, buffer, count, offset)         \
                       : 0;                                                    \
        QM_REAL(name);                                                         \
        return real(fd, buffer, count, offset);                                \
    }
QM_PREAD(pread)
QM_PREAD(pread64)

QM_EXPORT ssize_t read(int fd, void* buffer, size_t count) {
    // The 0 for a generic node means end of file to the caller, so errno stays as it was and a
    // reading loop ends normally.
    if (const auto d = interposer::FindDescriptor(fd))
        return d->node.kind == interposer::NodeKind::Block ? interposer::ReadNext(*d, buffer, count)
                                                           : 0;
    QM_REAL(read);
    return real(fd, buffer, count);
}

// Unlike the reads, a seek makes no difference between block and generic nodes; both go to Seek.
// One signature serves lseek and lseek64 because off_t has 64 bits on 64-bit Linux.
#define QM_LSEEK(name)                                                \
    QM_EXPORT off_t name(int fd, off_t offset, int whence) noexcept { \
        if (const auto d = interposer::FindDescriptor(fd))            \
            return interposer::Seek(*d, offset, whence);              \
        QM_REAL(name);                                                \
        return real(fd, offset, whence);                              \
    }
QM_LSEEK(lseek)
QM_LSEEK(lseek64)

QM_EXPORT int access(const char* path, int mode) noexcept {
    if (const auto node = NodeOf(path)) {
        // Only existence counts: R_OK, W_OK and X_OK are all granted on a node that exists,
        // whatever the mode asks for.
        if (interposer::NodeExists(*node))
            return 0;
        errno = ENOENT;
        return -1;
    }
    QM_REAL(access);
    return real(path, mode);
}
