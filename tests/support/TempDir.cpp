#include "tests/support/TempDir.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // Restore permissions a test may have taken away so removal succeeds.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink())
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::WriteFile(std::string_view relative, std::string_view bytes) const {
    std::filesystem::path p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

std::string ReadFile(const std::filesystem::path& path) {
    // Read in large pieces into a string sized once: a stream copy into a string stream took a
    // third of a disc-copy table's own time.
    std::string bytes;
    std::error_code error;
    if (const uintmax_t size = std::filesystem::file_size(path, error); !error)
        bytes.reserve(static_cast<size_t>(size));
    std::ifstream in(path, std::ios::binary);
    std::vector<char> piece(size_t{1} << 20);
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0)
        bytes.append(piece.data(), static_cast<size_t>(in.gcount()));
    return bytes;
}

std::filesystem::path SourceDir() {
    if (const char* dir = std::getenv("QM_SOURCE_DIR"))
        return dir;
    return QM_DEFAULT_SOURCE_DIR;
}

}  // namespace testsupport
