#include "MediumImages.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>

#include "tests/support/TempDir.h"

namespace fakes {

std::string CommandOutput(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char chunk[4096];
    for (size_t n; pipe && (n = fread(chunk, 1, sizeof chunk, pipe.get())) > 0;)
        out.append(chunk, n);
    return out;
}

std::string MakeIsoImage(const std::filesystem::path& dir, bool udf) {
    std::filesystem::create_directories(dir / "src");
    std::ofstream(dir / "src" / "big.bin") << std::string(300'000, 'q');
    std::ofstream(dir / "src" / "small.txt") << "small\n";
    const auto image = dir / (udf ? "udf.iso" : "plain.iso");
    CommandOutput("genisoimage -quiet " + std::string(udf ? "-udf " : "") + "-o '" +
                  image.string() + "' '" + (dir / "src").string() + "' 2>&1");
    return testsupport::ReadFile(image);
}

std::string MakeUdfOnlyImage(const std::filesystem::path& dir) {
    const auto image = dir / "udf-only.img";
    std::ofstream(image, std::ios::trunc).close();
    std::filesystem::resize_file(image, 20u << 20);
    CommandOutput("mkudffs --media-type=dvdrw '" + image.string() + "' 2>&1");
    return testsupport::ReadFile(image);
}

std::string MakeHfsImage(const std::filesystem::path& dir, uint32_t kib) {
    const auto image = dir / "hfs.img";
    std::ofstream(image, std::ios::trunc).close();
    std::filesystem::resize_file(image, uint64_t{kib} * 1024);
    // hfsutils keeps its notion of a current volume in $HOME.
    CommandOutput("HOME='" + dir.string() + "' hformat -l Volume '" + image.string() + "' 2>&1");
    return testsupport::ReadFile(image);
}

uint32_t IsoinfoVolumeBlocks(const std::filesystem::path& image) {
    std::smatch m;
    const std::string out = CommandOutput("isoinfo -d -i '" + image.string() + "'");
    return std::regex_search(out, m, std::regex("Volume size is: ([0-9]+)")) ? std::stoul(m[1]) : 0;
}

uint32_t UdfinfoPartitionEnd(const std::filesystem::path& image) {
    std::smatch m;
    const std::string out = CommandOutput("udfinfo '" + image.string() + "' 2>/dev/null");
    if (!std::regex_search(out, m, std::regex("start=([0-9]+), blocks=([0-9]+), type=PSPACE")))
        return 0;
    return std::stoul(m[1]) + std::stoul(m[2]);
}

engine::device::MediumReader MemoryReader(const std::string& bytes) {
    return [&bytes](uint64_t offset, size_t length, uint8_t* out) {
        if (offset > bytes.size() || length > bytes.size() - offset)
            return false;
        std::memcpy(out, bytes.data() + offset, length);
        return true;
    };
}

}  // namespace fakes
