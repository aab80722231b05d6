#pragma once
// A private temporary file (mode 0600) in $TMPDIR, made with mkstemp and removed by the
// object that made it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform::files {

class TempFile {
  public:
    // A new file holding `bytes`; nullopt (nothing left behind) when it cannot be written.
    static std::optional<TempFile> Holding(std::span<const uint8_t> bytes);

    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    const std::string& Path() const { return path_; }

  private:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    void Remove();

    std::string path_;
};

}  // namespace platform::files
