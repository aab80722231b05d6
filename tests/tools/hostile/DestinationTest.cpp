// Destinations that are not what they seem: an image burnt over a device node or a pipe, a
// state file that is a device, exports into a folder where links and pipes stand.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/tools/hostile/HostileRun.h"

namespace hostile {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

// What stands at the destination before the run.
enum class Standing { Nothing, File, LinkOutside, Pipe, Device };

// Puts `what` at `path`; false when it needs root and the tests do not run as root.
bool Place(Standing what, const fs::path& path, const fs::path& outside) {
    switch (what) {
        case Standing::Nothing:
            return true;
        case Standing::File:
            WriteBytes(path, "old content");
            return true;
        case Standing::LinkOutside:
            WriteBytes(outside, "outside");
            fs::create_symlink(outside, path);
            return true;
        case Standing::Pipe:
            MakePipe(path);
            return true;
        case Standing::Device:
            return MakeNullDevice(path);
    }
    return false;
}

TEST(HostileDestinations, AnImageReplacesOnlyAFileOrALink) {
    struct Case {
        const char* what;
        const char* route;  // of burn --to; null: the image command
        Standing standing;
        bool written;  // exit 0 and a regular file at the destination
    } const cases[] = {
        {"iso over nothing", "iso:", Standing::Nothing, true},
        {"iso over a file", "iso:", Standing::File, true},
        {"own image over a file", "image:", Standing::File, true},
        {"iso over a link", "iso:", Standing::LinkOutside, true},
        {"own image over a link", "image:", Standing::LinkOutside, true},
        {"iso over a pipe", "iso:", Standing::Pipe, false},
        {"own image over a pipe", "image:", Standing::Pipe, false},
        {"iso over a device", "iso:", Standing::Device, false},
        {"own image over a device", "image:", Standing::Device, false},
        // imagetool image SRC DEST
        {"image command over nothing", nullptr, Standing::Nothing, true},
        {"image command over a file", nullptr, Standing::File, true},
        {"image command over a link", nullptr, Standing::LinkOutside, true},
        {"image command over a pipe", nullptr, Standing::Pipe, false},
        {"image command over a device", nullptr, Standing::Device, false},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const fs::path src = MakeSourceFolder(dir.Path());
        const fs::path to = dir.Path() / "out.img", outside = dir.Path() / "elsewhere";
        if (!Place(c.standing, to, outside))
            continue;  // device nodes only where the tests run as root
        const Node before = KindOf(to);
        const auto r =
            c.route ? Imagetool({"burn", "--format", "256", src.string(), "--to",
                                 std::string(c.route) + to.string()})
                    : Imagetool({"image", "--format", "256", src.string(), to.string()}, 30);
        if (c.written) {
            EXPECT_EQ(r.exitCode, 0) << c.what << Output(r);
            EXPECT_EQ(KindOf(to), Node::File) << c.what;
            EXPECT_GT(fs::file_size(to), 16u * 2048) << c.what;
        } else {
            EXPECT_NE(r.exitCode, 0) << c.what << Output(r);
            EXPECT_EQ(KindOf(to), before) << c.what << ": now " << NameOf(KindOf(to));
            if (!c.route)
                EXPECT_NE(r.errors.find("is no regular file; it is not replaced"),
                          std::string::npos)
                    << c.what << Output(r);
        }
        if (c.standing == Standing::LinkOutside)
            EXPECT_EQ(ReadFile(outside), "outside") << c.what << ": written through the link";
        // No temporary file is left beside the destination.
        size_t items = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path()))
            ++items;
        EXPECT_EQ(items, c.standing == Standing::LinkOutside ? 3u : 2u) << c.what;
    }
}

TEST(HostileDestinations, ANewMediumReplacesOnlyAStateFile) {
    struct Case {
        const char* what;
        Standing standing;
        bool written;
    } const cases[] = {
        {"nothing", Standing::Nothing, true},
        {"a file", Standing::File, true},
        {"a pipe", Standing::Pipe, false},
        {"a device", Standing::Device, false},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const fs::path state = dir.Path() / "m.state";
        if (!Place(c.standing, state, dir.Path() / "elsewhere"))
            continue;  // device nodes only where the tests run as root
        const Node before = KindOf(state);
        const auto r = Imagetool({"medium", "new", "cd-r", state.string()});
        EXPECT_EQ(r.exitCode == 0, c.written) << c.what << Output(r);
        EXPECT_EQ(KindOf(state), c.written ? Node::File : before) << c.what;
    }
}

// A written CD's state file, and the folder its exports go to with hostile items standing at
// every name an export writes.
class HostileExports : public ::testing::Test {
  protected:
    void SetUp() override {
        src_ = MakeSourceFolder(dir_.Path());
        state_ = dir_.Path() / "cd.state";
        ASSERT_EQ(Imagetool({"medium", "new", "cd-r", state_.string()}).exitCode, 0);
        const auto r = Imagetool(
            {"burn", "--format", "256", src_.string(), "--to", "state:" + state_.string()});
        ASSERT_EQ(r.exitCode, 0) << Output(r);
    }

    // disc.iso and disc.cue link to files outside, disc.toc to a missing one, disc.bin is an
    // older export.
    void PlantHostileItems(const fs::path& out) {
        fs::create_directories(out);
        WriteBytes(dir_.Path() / "victim.iso", "keep");
        WriteBytes(dir_.Path() / "victim.cue", "keep");
        fs::create_symlink(dir_.Path() / "victim.iso", out / "disc.iso");
        fs::create_symlink(dir_.Path() / "victim.cue", out / "disc.cue");
        fs::create_symlink(dir_.Path() / "created.toc", out / "disc.toc");
        WriteBytes(out / "disc.bin", "older export");
    }

    // A pipe or device node at an export's name is refused and left as it is.
    void ExpectRefusedOver(Standing standing,
                           const std::function<isotest::ToolResult(const fs::path&)>& run,
                           const fs::path& out) {
        fs::create_directories(out);
        if (!Place(standing, out / "disc.bin", dir_.Path() / "elsewhere"))
            return;  // device nodes only where the tests run as root
        const Node before = KindOf(out / "disc.bin");
        const auto r = run(out);
        EXPECT_EQ(r.exitCode, 1) << Output(r);
        EXPECT_NE(r.errors.find("disc.bin is no regular file; it is not replaced"),
                  std::string::npos)
            << Output(r);
        EXPECT_EQ(KindOf(out / "disc.bin"), before);
    }

    void ExpectExportedInside(const fs::path& out, const isotest::ToolResult& r) {
        EXPECT_EQ(r.exitCode, 0) << Output(r);
        for (const char* name : {"disc.iso", "disc.bin", "disc.cue", "disc.toc"})
            EXPECT_EQ(KindOf(out / name), Node::File)
                << name << " is " << NameOf(KindOf(out / name));
        EXPECT_EQ(ReadFile(dir_.Path() / "victim.iso"), "keep");
        EXPECT_EQ(ReadFile(dir_.Path() / "victim.cue"), "keep");
        EXPECT_EQ(KindOf(dir_.Path() / "created.toc"), Node::Missing);
    }

    testsupport::TempDir dir_;
    fs::path src_, state_;
};

TEST_F(HostileExports, ExportsAreCreatedAnewInTheirFolder) {
    const fs::path out = dir_.Path() / "export";
    PlantHostileItems(out);
    ExpectExportedInside(out, Imagetool({"medium", "export", state_.string(), out.string()}));
}

TEST_F(HostileExports, AnExportOverAPipeOrADeviceIsRefused) {
    for (const Standing standing : {Standing::Pipe, Standing::Device}) {
        ExpectRefusedOver(
            standing,
            [&](const fs::path& out) {
                return Imagetool({"medium", "export", state_.string(), out.string()}, 30);
            },
            dir_.Path() / (standing == Standing::Pipe ? "pipe" : "device"));
    }
}

TEST_F(HostileExports, BurnExportsAreCreatedAnewInTheirFolder) {
    const fs::path out = dir_.Path() / "burnt";
    PlantHostileItems(out / "d1");
    ExpectExportedInside(out / "d1", Imagetool({"burn", "--format", "256", src_.string(), "--to",
                                                "drive:cd-r", "--export", out.string()},
                                               30));
}

}  // namespace
}  // namespace hostile
