#pragma once
// A read-only image file read in place with pread: media never load a whole image.

#include <cstdint>
#include <memory>
#include <string>

namespace platform::emulator {

class ImageFile {
  public:
    // Null with `error` set when the file cannot be opened.
    static std::shared_ptr<ImageFile> Open(const std::string& path, std::string* error);
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    uint64_t Size() const { return size_; }
    const std::string& Path() const { return path_; }
    // Reads exactly `length` bytes at `offset`; bytes past the end of the file read as zeros.
    // False on an I/O error.
    bool ReadAt(uint64_t offset, void* buffer, size_t length) const;

  private:
    ImageFile(int fd, uint64_t size, std::string path);
    int fd_;
    uint64_t size_;
    std::string path_;
};

}  // namespace platform::emulator
