/*
 * Supplies the shared parts of the disc window tests: text tables that show keys, access to the
 * emulated recorders and the commands they received, and media to put in them. Written discs come
 * from running imagetool on a state file that is then loaded, while audio files are assembled byte
 * by byte. Helpers report failures to the running test but do not stop it.
 */
#include "tests/GUI/DiscInfo/DiscWindowsFixture.h"

#include <cstring>

#include "Base/ByteOrder.h"
#include "GUI/Services/SharedState.h"
#include "Platform/Emulator/State/MediumState.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/Pattern.h"

namespace discwindowstest {

DiscWindowsFixture::DiscWindowsFixture() {
    // Every text shows its key, so tests read the keys the windows chose.
    texts.set(QStringLiteral("GUIMsgs"), QByteArray());
    texts.set(QStringLiteral("EngineErrorMsgs"), QByteArray());
}

DiscWindowsFixture::~DiscWindowsFixture() {
    // A global count, cleared so that a test ending in the middle of an erase does not affect the
    // next one.
    gui::numberOfDrivesErasing = 0;
}

void DiscWindowsFixture::Until(const std::function<bool()>& done, const char* what) {
    EXPECT_TRUE(testsupport::pumpUntil(done)) << what;
}

std::shared_ptr<platform::emulator::EmulatedRecorder> DiscWindowsFixture::RecorderOf(
    uint32_t ref) const {
    return registry->Recorder(IdOf(ref));
}

std::vector<std::vector<uint8_t>> DiscWindowsFixture::Commands(uint32_t ref, uint8_t opcode) const {
    std::vector<std::vector<uint8_t>> found;
    for (const auto& command : RecorderOf(ref)->CommandLog())
        if (command.Opcode() == opcode)
            found.push_back(command.cdb);
    return found;
}

// The ASSERT leaves only this function, so a caller carries on after a failed run.
void DiscWindowsFixture::Imagetool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{isotest::ImagetoolPath().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto result = isotest::RunTool(argv);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
}

std::shared_ptr<platform::emulator::Medium> DiscWindowsFixture::WrittenCdRw(
    const std::string& state) {
    dir.WriteFile("tree/readme.txt", "a file on a rewritable disc\n");
    // Creates the blank medium in the state file; the burn below then writes to that same file.
    Imagetool({"medium", "new", "cd-rw", state});
    Imagetool(
        {"burn", "--format", "256", (dir.Path() / "tree").string(), "--to", "state:" + state});
    std::string error;
    auto medium = platform::emulator::LoadMediumState(state, &error);
    EXPECT_TRUE(medium) << error;
    return medium;
}

std::filesystem::path DiscWindowsFixture::PatternWav(const std::string& name, uint32_t blocks,
                                                     uint8_t seed) {
    // 2352 bytes a block: 300 blocks are 705600 bytes, four seconds of sound.
    const uint32_t pcm = blocks * 2352;
    std::string bytes(44 + size_t{pcm}, '\0');
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    std::memcpy(p, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 + pcm - 8.
    byteorder::StoreLE32(p + 4, 36 + pcm);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    byteorder::StoreLE32(p + 16, 16);
    byteorder::StoreLE16(p + 20, 1);
    byteorder::StoreLE16(p + 22, 2);
    byteorder::StoreLE32(p + 24, 44100);
    byteorder::StoreLE32(p + 28, 44100 * 4);
    byteorder::StoreLE16(p + 32, 4);
    byteorder::StoreLE16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    byteorder::StoreLE32(p + 40, pcm);
    // Adding 1 keeps seed 0 from giving a zero pattern seed.
    const std::string samples = testsupport::Pattern(pcm, 0x9E3779B9u * (seed + 1u));
    std::memcpy(p + 44, samples.data(), pcm);
    return dir.WriteFile(name, bytes);
}

}  // namespace discwindowstest
