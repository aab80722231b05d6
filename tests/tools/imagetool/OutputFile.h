#pragma once
// The image being written: a temporary file beside the output, renamed over it only once
// every byte is written and closed. A failed or abandoned write leaves no partial image.
// A device or pipe named as the output is refused and left as it is. The image goes to the
// disk as it grows, as the engine's image files do.

#include <cstddef>
#include <memory>
#include <string>

#include "Base/ReplacingFile.h"
#include "Base/UniqueFd.h"
#include "Base/WriteBehind.h"

class OutputFile {
  public:
    explicit OutputFile(std::string path);
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Each returns false with errno kept in Error().
    bool Open();
    bool Write(const void* bytes, size_t size);
    bool Commit();

    int Error() const { return error_; }

  private:
    bool Fail();

    std::string path_;
    std::unique_ptr<platform::ReplacingFile> replacing_;
    platform::UniqueFd file_;
    platform::WriteBehind writeBehind_;
    int error_ = 0;
};
