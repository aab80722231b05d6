/*
 * Writes a file that takes its final name only on Commit. Open creates a ReplacingFile and takes
 * over its descriptor, Write fills it and reports the sizes to writeBehind_, and Commit closes it
 * before the rename. The calls have to come in that order.
 */
#include "tests/tools/imagetool/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() = default;

bool OutputFile::Fail() {
    error_ = errno;
    return false;
}

bool OutputFile::Open() {
    // Only a file (or a link, replaced itself) is replaced: a device or pipe never is.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        std::fprintf(stderr, "imagetool: %s is no regular file; it is not replaced\n",
                     path_.c_str());
        // Set after the message, because printing may change errno and Fail copies it.
        errno = EEXIST;
        return Fail();
    }
    replacing_ = std::make_unique<platform::ReplacingFile>(path_);
    if (!replacing_->Create())
        return Fail();
    file_ = platform::UniqueFd(replacing_->ReleaseFd());
    writeBehind_.Follow(file_.Get(), 0);
    return true;
}

bool OutputFile::Write(const void* bytes, size_t size) {
    const auto* p = static_cast<const char*>(bytes);
    for (size_t left = size; left > 0;) {
        const ssize_t n = ::write(file_.Get(), p, left);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a failure, since retrying it could loop forever.
        if (n <= 0)
            return Fail();
        p += n;
        left -= size_t(n);
    }
    return writeBehind_.Wrote(size) || Fail();
}

bool OutputFile::Commit() {
    writeBehind_.Stop();
    // Release gives up the descriptor so that it is not closed twice. The result matters, as a
    // delayed write error can first appear at close.
    if (::close(file_.Release()) != 0)
        return Fail();
    if (replacing_ && !replacing_->Commit())
        return Fail();
    replacing_.reset();
    return true;
}
