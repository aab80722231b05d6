#pragma once
// An image file read in place with pread: media never load a whole image. Written blocks go
// to a store file opened for writing, sparse where nothing was written.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::emulator {

class ImageFile {
  public:
    // Null with `error` set when the file cannot be opened.
    static std::shared_ptr<ImageFile> Open(const std::string& path, std::string* error);
    // A store for written blocks: an unnamed temporary file (empty `path`) that goes away with
    // its last user, or the named file, created when missing.
    static std::shared_ptr<ImageFile> OpenStore(const std::string& path, std::string* error);
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    uint64_t Size() const { return size_.load(); }
    const std::string& Path() const { return path_; }
    // Reads exactly `length` bytes at `offset`; bytes past the end of the file read as zeros.
    // False on an I/O error.
    bool ReadAt(uint64_t offset, void* buffer, size_t length) const;
    // Writes `length` bytes at `offset` of a store; false on an I/O error or a read-only file.
    bool WriteAt(uint64_t offset, const void* data, size_t length);
    // Keeps the first `size` bytes (a store emptied by blanking).
    bool Truncate(uint64_t size);
    bool Writable() const { return writable_; }

  private:
    ImageFile(int fd, uint64_t size, std::string path, bool writable);
    int fd_;
    std::atomic<uint64_t> size_;
    bool writable_;
    std::string path_;
};

}  // namespace platform::emulator
