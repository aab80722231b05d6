// Runs this test program under scripts/with-emulated-drives, over drives it describes itself:
// our own SG_IO code then reaches the emulated recorders as it would real drives.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Platform/Emulator/MediaReadChecks.h"
#include "tests/support/TempDir.h"
#include "tests/tools/interposer/ToolRun.h"

namespace {

namespace fs = std::filesystem;

fs::path BinaryDir() {
    const char* dir = std::getenv("QM_BINARY_DIR");
    return dir ? fs::path(dir) : fs::path(QM_DEFAULT_BINARY_DIR);
}

// A CD and a DVD recorder holding pressed discs of one ISO, an empty ATAPI and an empty SCSI
// DVD recorder for the command table, and a CD recorder holding an audio CD. The ISO and the
// WAVs are made once and shared by every run.
fs::path FixtureDescription() {
    const fs::path dir = BinaryDir() / "tests/tools/interposer/sgio-media";
    const std::string unique = std::to_string(getpid());
    if (!fs::exists(dir / "disc.iso")) {
        const fs::path building = dir.string() + ".tmp" + unique;
        fs::create_directories(building);
        fs::rename(tooltest::MakeIso(building, "disc", 300 * 1024), building / "disc.iso");
        emulatortest::MakeAudioDisc(building);
        std::error_code error;
        fs::rename(building, dir, error);  // another run may have made it first
        if (error)
            fs::remove_all(building);
    }
    const fs::path description = dir / "drives.txt";
    const fs::path writing = dir / ("drives.txt.tmp" + unique);
    std::ofstream out(writing);
    out << "drive cd-recorder\nmedium cd-rom " << (dir / "disc.iso").string() << "\n"
        << "drive dvd-recorder\nmedium dvd-rom " << (dir / "disc.iso").string() << "\n"
        << "drive dvd-recorder\nproduct EMU ATAPI DRIVE\n"
        << "drive dvd-recorder\nproduct EMU SCSI DRIVE\ninterconnect SCSI\n"
        << "drive cd-recorder\nproduct EMU AUDIO CD\n";
    for (const auto& wav : emulatortest::AudioDiscFiles(dir).wavs)
        out << "audio-track " << wav.string() << "\n";
    out.close();
    fs::rename(writing, description);
    return description;
}

int Relaunch(char** argv) {
    const std::string script = (testsupport::SourceDir() / "scripts/with-emulated-drives").string();
    const std::string description = FixtureDescription().string();
    std::vector<char*> args{const_cast<char*>(script.c_str()),
                            const_cast<char*>(description.c_str()), const_cast<char*>("--")};
    for (char** a = argv; *a; ++a)
        args.push_back(*a);
    args.push_back(nullptr);
    // The interposer is preloaded ahead of the sanitizer runtime, which must be told so.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS",
           (std::string(asan ? asan : "") + (asan ? ":" : "") + "verify_asan_link_order=0").c_str(),
           1);
    setenv("QM_INTERPOSER_LIBRARY", QM_INTERPOSER_PATH, 1);
    execv(script.c_str(), args.data());
    perror("with-emulated-drives");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QM_EMULATED_DRIVES"))
        return Relaunch(argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
