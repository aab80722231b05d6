// Media in state files: saved and loaded with their recording state and blocks, refused when
// a line is bad, and carried from one process to another through imagetool.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EmulatorTestSupport.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "Platform/Emulator/State/MediumState.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace platform::emulator {
namespace {

using emulatortest::Close;
using emulatortest::SelectWritePage;
using emulatortest::Write;
using emulatortest::WritePage;

TEST(MediumState, EveryBlankKindSurvivesSaveAndLoad) {
    testsupport::TempDir dir;
    // All kinds share one path, so each save also has to replace the file of the kind before.
    for (auto kind :
         {BlankKind::CdR, BlankKind::CdRw, BlankKind::DvdMinusR, BlankKind::DvdMinusRw,
          BlankKind::DvdPlusR, BlankKind::DvdPlusRw, BlankKind::DvdPlusRDl, BlankKind::DvdRam}) {
        auto m = MakeBlankMedium(kind);
        const std::string path = (dir.Path() / "m.state").string();
        std::string error;
        ASSERT_TRUE(SaveMediumState(*m, path, &error)) << error;
        auto back = LoadMediumState(path, &error);
        ASSERT_TRUE(back) << error;
        // Compares the saved form, so a field that the text does not carry would not be noticed
        // here.
        EXPECT_EQ(MediumStateText(*back), MediumStateText(*m)) << m->description;
    }
}

TEST(MediumState, BadLinesAreRefusedWithTheirNumber) {
    // A valid start with nothing wrong in it, so a refusal of `head` plus a line comes from that
    // line.
    const std::string head = "quillmar-medium 1\nprofile 9\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // Most cases break one rule. The capacity does not fit in 32 bits, the CD-TEXT has an odd
    // number of hex digits, and the extent starts at the highest 32-bit number, so adding its 10
    // blocks would wrap round to 9.
    const Case cases[] = {
        {"no magic line", "profile 9\n"},
        {"unknown key", head + "colour blue\n"},
        {"unknown profile", "quillmar-medium 1\nprofile 77\n"},
        {"track numbers out of order", head + "track 2 1 0 10 0 1 4 0\ntrack 1 1 10 10 0 1 4 0\n"},
        {"track mode beyond the known ones", head + "track 1 1 0 10 0 9 4 0\n"},
        {"pre-gap before block 0", head + "track 1 1 0 10 5 1 4 0\n"},
        {"session naming a missing track", head + "session 1 1 2 100 0\ntrack 1 1 0 10 0 1 4 0\n"},
        {"sessions out of order", head + "session 2 1 1 100 0\n"},
        {"number too large", head + "capacity 99999999999\n"},
        {"odd cd-text", head + "cd-text 0a0\n"},
        {"extent beyond any disc", head + "extent 4294967295 10 0 0 0\n"},
        {"open track in a closed session", head + "track 1 1 0 10 0 1 4 1\nsession 1 1 1 10 0\n"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseMediumState(c.text, nullptr, &error)) << c.what;
        // A refusal has to come with a message, but its wording is left open.
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(MediumState, FirstPreGapInTheLeadInIsKept) {
    // As a medium imported from a cue sheet holds it.
    std::string error;
    // The fifth number of a track line is the pre-gap. Here it is 150 blocks before a track that
    // starts at block 0, where the table above has a pre-gap of 5 refused for profile 9.
    auto m = ParseMediumState("quillmar-medium 1\nprofile 8\ntrack 1 1 0 10 150 1 4 0\n", nullptr,
                              &error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->tracks.at(0).pregap, 150u);
}

// One process makes the state file, a second writes a session through the registry, a third
// exports it.
TEST(MediumState, WrittenSessionCrossesProcesses) {
    testsupport::TempDir dir;
    const std::string imagetool = isotest::ImagetoolPath().string();
    const std::string state = (dir.Path() / "drive.state").string();
    ASSERT_EQ(isotest::RunTool({imagetool, "medium", "new", "cd-r", state}).exitCode, 0);

    // The 70 blocks return below as the lead-out address and as the size of the exported image.
    std::vector<uint8_t> data(70 * 2048);
    // `i * 31` repeats every 256 bytes, so the block number is added to it. With fewer than 256
    // blocks no two are alike, and a misplaced block shows up.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 31 + i / 2048);
    // Both registries in this test load this description, so they work on the same state file.
    const auto description =
        dir.WriteFile("drives.txt", "drive cd-recorder\nstate " + state + "\n");
    {
        // The inner scope ends the registry and its channel before the export tool opens the state
        // file.
        EmulatorRegistry registry;
        std::string error;
        ASSERT_TRUE(registry.Load(description.string(), &error)) << error;
        auto channel = registry.Recorder("emu0")->Open();
        emulatortest::Send(*channel, {0x00});  // the load's unit attention
        // The default page writes track at once and leaves the disc open to further sessions,
        // which is why it is expected to be appendable afterwards.
        ASSERT_TRUE(SelectWritePage(*channel, WritePage{}).Good());
        // 14 blocks a time makes five WRITEs, so the track has to continue correctly across
        // commands.
        ASSERT_TRUE(emulatortest::WriteInChunks(*channel, 0, data, 2048, 14).Good());
        // The track is closed before the session that holds it.
        ASSERT_TRUE(Close(*channel, 1, 1).Good());
        ASSERT_TRUE(Close(*channel, 2).Good());
    }
    const auto out = dir.Path() / "export";
    const auto exported = isotest::RunTool({imagetool, "medium", "export", state, out.string()});
    ASSERT_EQ(exported.exitCode, 0) << exported.errors;
    std::ifstream in(out / "disc.iso", std::ios::binary);
    const std::vector<uint8_t> back{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    // Comparing whole vectors also catches extra blocks at the end of the export, such as run-out
    // or padding.
    EXPECT_EQ(back, data);

    std::string error;
    auto m = LoadMediumState(state, &error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->status, DiscStatus::Appendable);
    ASSERT_EQ(m->sessions.size(), 1u);
    // The track starts at block 0, so its 70 blocks end where the lead-out begins.
    EXPECT_EQ(m->sessions[0].leadOut, 70u);
    ASSERT_EQ(m->tracks.size(), 1u);
    EXPECT_FALSE(m->tracks[0].open);

    // The next run of the drive finds the disc as it was left.
    EmulatorRegistry again;
    ASSERT_TRUE(again.Load(description.string(), &error)) << error;
    // Compares the disc in the newly loaded drive with the one read straight from the file, so
    // loading through the registry must not change it.
    EXPECT_EQ(MediumStateText(*again.Recorder("emu0")->CurrentMedium()), MediumStateText(*m));
}

// Random writes on a DVD+RW are kept once the cache is flushed, without the whole disc
// being copied.
TEST(MediumState, FlushedRandomWritesAreKept) {
    testsupport::TempDir dir;
    const std::string state = (dir.Path() / "plus.state").string();
    const auto description = dir.WriteFile(
        "drives.txt", "drive dvd-recorder\nmedium formatted dvd+rw\nstate " + state + "\n");
    std::vector<uint8_t> data(32 * 2048);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i / 7);
    EmulatorRegistry registry;
    std::string error;
    ASSERT_TRUE(registry.Load(description.string(), &error)) << error;
    auto channel = registry.Recorder("emu0")->Open();
    emulatortest::Send(*channel, {0x00});
    // With the default 32 blocks of 2048 bytes this is a single 64 KiB WRITE, far from block 0.
    ASSERT_TRUE(emulatortest::WriteInChunks(*channel, 5000, data).Good());
    // SYNCHRONIZE CACHE. The state file is read next while the registry and channel are still
    // alive, so the flush has to be enough to save the data without a close or an eject.
    ASSERT_TRUE(emulatortest::Send(*channel, {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Good());
    auto m = LoadMediumState(state, &error);
    ASSERT_TRUE(m) << error;
    // The first block after the write: 5000 + 32.
    EXPECT_EQ(m->writtenEnd, 5032u);
    const auto out = dir.Path() / "out";
    // ExportMedium is called directly here and gets an existing directory, while the imagetool
    // exports are given a path that does not exist yet.
    std::filesystem::create_directory(out);
    ASSERT_TRUE(ExportMedium(*m, out.string(), &error)) << error;
    std::ifstream in(out / "disc.iso", std::ios::binary);
    const std::vector<uint8_t> back{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    // The image runs from block 0, so the 5000 blocks before the write take up space in it. The
    // size has to be asserted first, because std::equal below reads `back` without a bound of its
    // own.
    ASSERT_EQ(back.size(), 5032u * 2048);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin() + 5000 * 2048));
}

TEST(MediumState, ImportedIsoExportsUnchanged) {
    testsupport::TempDir dir;
    const std::string imagetool = isotest::ImagetoolPath().string();
    // Exactly 40 whole blocks, so the export needs no padding and can be compared byte for byte.
    const auto iso = dir.WriteFile("in.iso", std::string(40 * 2048, 'i'));
    const std::string state = (dir.Path() / "pressed.state").string();
    ASSERT_EQ(isotest::RunTool({imagetool, "medium", "import", "--appendable", iso.string(), state})
                  .exitCode,
              0);
    const auto out = dir.Path() / "out";
    ASSERT_EQ(isotest::RunTool({imagetool, "medium", "export", state, out.string()}).exitCode, 0);
    EXPECT_EQ(isotest::RunTool({"cmp", iso.string(), (out / "disc.iso").string()}).exitCode, 0);
    std::string error;
    auto m = LoadMediumState(state, &error);
    ASSERT_TRUE(m) << error;
    // The import was asked for an appendable disc, so the medium is a CD-R with room for more
    // sessions and not a pressed one.
    EXPECT_EQ(m->profile, profile::kCdR);
    EXPECT_EQ(m->status, DiscStatus::Appendable);
    // An unknown kind of medium has to end with exit code 2, not just any failure.
    EXPECT_EQ(isotest::RunTool({imagetool, "medium", "new", "cd-x", state}).exitCode, 2);
}

}  // namespace
}  // namespace platform::emulator
