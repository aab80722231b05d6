// Streaming a tree's data area the way the read thread asks for it, and naming titles.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Engine/FileTree/FS_Tree.h"
#include "Engine/Names/CS_IsoNames.h"
#include "Engine/Names/CS_UnicodeNames.h"
#include "tests/Engine/DPMs/FileSystem/TestGenerator.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder of `files` files of `bytes` bytes each, removed at the end.
class SourceFolder {
  public:
    SourceFolder(int files, size_t bytes) {
        std::string pattern = (fs::temp_directory_path() / "qm-bench-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        const std::string content(bytes, 'q');
        for (int i = 0; i < files; ++i) {
            std::ofstream(path_ / ("file" + std::to_string(i)))
                .write(content.data(), std::streamsize(bytes));
        }
    }
    ~SourceFolder() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

void BM_StreamDataArea(benchmark::State& state) {
    const int files = int(state.range(0));
    const size_t bytes = size_t(state.range(1));
    SourceFolder folder(files, bytes);
    FS_Tree tree;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        const std::string path = entry.path().string();
        tree.Add(new FS_Node(path.c_str(), entry.path().filename().c_str(), nullptr, false),
                 nullptr);
    }
    constexpr uint32_t kBlocksPerRequest = 64;
    std::vector<char> buffer(kBlocksPerRequest * 2048);
    uint64_t streamed = 0;
    for (auto _ : state) {
        testsupport::DataAreaGenerator gen(&tree, 0);
        gen.PrepareAll(nullptr, nullptr, nullptr);
        uint32_t delivered = 0;
        do {
            gen.NextBlocks(buffer.data(), uint32_t(buffer.size()), kBlocksPerRequest, &delivered);
            streamed += uint64_t(delivered) * 2048;
        } while (delivered != 0);
    }
    state.SetBytesProcessed(int64_t(streamed));
}
BENCHMARK(BM_StreamDataArea)
    ->Args({2000, 4000})
    ->Args({16, 8 << 20})
    ->Unit(benchmark::kMillisecond);

void BM_JolietAndIsoNames(benchmark::State& state) {
    CS_UC_Handle* handle = CS_UC_Init(nullptr);
    const std::string title =
        "Caf\xC3\xA9 de la gare - enregistrement du concert de l'\xC3\xA9t\xC3\xA9.flac";
    CS_UniStr joliet{};
    char iso[16];
    for (auto _ : state) {
        CS_UC_To_JolietStr(handle, title.c_str(), &joliet, 0, false);
        CS_To_ISO_8_3_Name(title.c_str(), iso, 3, false, true);
        benchmark::DoNotOptimize(joliet.length);
    }
    CS_UC_Term(&handle);
}
BENCHMARK(BM_JolietAndIsoNames);

}  // namespace
