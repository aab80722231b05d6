#pragma once
// A file written under a temporary name beside its destination (hidden, with the mode a new
// file gets) that takes the destination's name only once committed: a failed or abandoned
// write leaves whatever stood there, and nothing is ever written through a link or into a
// pipe standing at the destination (a link there is replaced itself).

#include <string>

#include "Base/UniqueFd.h"

namespace platform {

class ReplacingFile {
  public:
    explicit ReplacingFile(std::string destination) : destination_(std::move(destination)) {}
    ~ReplacingFile();  // removes the temporary file unless committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file; false with errno.
    bool Create();
    int Fd() const { return fd_.Get(); }
    // Hands the descriptor to the caller (who closes it before Commit).
    int ReleaseFd() { return fd_.Release(); }
    // Closes the file (when still held) and renames it over the destination; false with errno.
    bool Commit();

  private:
    std::string destination_;
    std::string temporary_;
    UniqueFd fd_;
};

}  // namespace platform
