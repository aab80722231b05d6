#pragma once
// An image file a destination writer could not complete, as the system told it.

#include <cerrno>
#include <string>

struct ImageFailure {
    int error = 0;     // the errno of the first failed write (ENOSPC: the disk filled); 0 none
    std::string path;  // the image's name

    // The disk ran out of room (or the user's share of it).
    bool DiskFull() const { return error == ENOSPC || error == EDQUOT; }
    // The folder that holds the image: where the room ran out.
    std::string Folder() const {
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos)
            return ".";
        return slash == 0 ? "/" : path.substr(0, slash);
    }
};
