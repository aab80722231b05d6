#pragma once
// A scratch folder for one test, removed with everything in it when the test ends.

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes `bytes` to a file below the folder (parents made as needed); returns its path.
    std::filesystem::path WriteFile(std::string_view relative, std::string_view bytes) const;

  private:
    std::filesystem::path path_;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// The repository's root folder (from the environment ctest sets, else the build's knowledge).
std::filesystem::path SourceDir();

}  // namespace testsupport
