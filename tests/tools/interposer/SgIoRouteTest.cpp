// Our SG_IO transport and device layer over the interposed drives: every read command of the
// MMC set answers through SG_IO exactly as the same recorder answers in process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "Base/SenseData.h"
#include "Engine/Device/DeviceQueries.h"
#include "Engine/MMC/MMCCommands.h"
#include "Platform/Drive/SgIoTransport.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "tests/Engine/Device/DeviceLayerFixture.h"
#include "tests/Platform/Emulator/MediaReadChecks.h"
#include "tests/support/TempDir.h"
#include "tests/tools/interposer/InterposedDrives.h"

namespace tooltest {
namespace {

using platform::drive::HoldResult;

// Everything a command hands back. The test compares all three parts, so a difference in sense
// data fails it even when the result codes agree.
struct Answer {
    int16_t result = 0;
    std::vector<uint8_t> bytes;
    MMC_SenseData sense;
};

// `bytes` sizes the reply buffer, and `call` repeats the length it asks for. Change the two
// together: a call asking for more than `bytes` would let the reply run past the buffer.
struct ReadCase {
    const char* name;
    uint32_t bytes;
    std::function<int16_t(deviceRef, void*, MMC_SenseData*)> call;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// No case states what its answer should be; the in-process run supplies that. A command that one
// of the recorders refuses is therefore still a valid case, compared by its result and sense.
const std::vector<ReadCase>& Cases() {
    static const std::vector<ReadCase> cases{
        {"Inquiry", 96,
         [](deviceRef r, void* b, MMC_SenseData* s) { return MMC_Inquiry(r, b, 96, s); }},
        {"TestUnitReady", 0,
         [](deviceRef r, void*, MMC_SenseData* s) { return MMC_TestUnitReady(r, s); }},
        {"Toc", 804,
         [](deviceRef r, void* b, MMC_SenseData* s) { return MMC_GetTOC(r, b, 804, 0, 0, 0, s); }},
        {"TocMsf", 804,
         [](deviceRef r, void* b, MMC_SenseData* s) { return MMC_GetTOC(r, b, 804, 0, 0, 1, s); }},
        {"SessionInfo", 12,
         [](deviceRef r, void* b, MMC_SenseData* s) { return MMC_GetTOC(r, b, 12, 1, 0, 0, s); }},
        {"FullToc", 2048,
         [](deviceRef r, void* b, MMC_SenseData* s) { return MMC_GetTOC(r, b, 2048, 2, 1, 1, s); }},
        {"DiscInfo", 34,
         [](deviceRef r, void* b, MMC_SenseData* s) { return MMC_GetDiscInfo(r, b, 34, s); }},
        {"TrackInfo", 40,
         [](deviceRef r, void* b, MMC_SenseData* s) { return MMC_GetTrackInfo(r, 1, b, 40, s); }},
        {"FormatCapacities", 252,
         [](deviceRef r, void* b, MMC_SenseData* s) {
             return MMC_ReadFormatCapacities(r, b, 252, s);
         }},
        {"Configuration", 2048,
         [](deviceRef r, void* b, MMC_SenseData* s) {
             return MMC_GetConfiguration(r, 0, 0, b, 2048, s);
         }},
        {"CapabilitiesPage", 256,
         [](deviceRef r, void* b, MMC_SenseData* s) {
             return MMC_ModeSense10(r, 0x2A, 0, 256, b, s);
         }},
        {"WriteParametersPage", 256,
         [](deviceRef r, void* b, MMC_SenseData* s) {
             return MMC_ModeSense10(r, 0x05, 0, 256, b, s);
         }},
        {"BufferCapacity", 12,
         [](deviceRef r, void* b, MMC_SenseData* s) { return MMC_GetBufferCaps(r, b, 12, s); }},
        {"WriteSpeeds", 1024,
         [](deviceRef r, void* b, MMC_SenseData* s) {
             return MMC_GetPerformance(r, b, 1024, 0x03, 0, 32, 0, s);
         }},
        {"DvdPhysical", 2052,
         [](deviceRef r, void* b, MMC_SenseData* s) {
             return MMC_ReadDVDStructure(r, b, 2052, 0, 0, 0, 0, 0, s);
         }},
        {"ReadCdUserData", 16 * 2048,
         [](deviceRef r, void* b, MMC_SenseData* s) {
             // Sixteen blocks from block 16, 32768 bytes in all. An ISO 9660 volume descriptor
             // starts at block 16, so a good reply cannot be all zeros.
             return MMC_ReadCD(r, 0, 0x10, 16, 16, b, 16 * 2048, s);
         }},
        {"ReadCdPastTheEnd", 2048,
         [](deviceRef r, void* b, MMC_SenseData* s) {
             // Meant to fail: block 400000 would lie some 819 MB into the disc. It compares how
             // the error comes through.
             return MMC_ReadCD(r, 0, 0x10, 400000, 1, b, 2048, s);
         }},
    };
    return cases;
}

// Each parameter pairs a recorder's product name with a read case. Every test calls Run twice,
// once for each source of drives.
class SgIoRoute : public fakes::DeviceLayerFixture,
                  public ::testing::WithParamInterface<std::tuple<const char*, ReadCase>> {
  protected:
    // Starts the layer over `drives` and runs the case on the drive of `product`.
    Answer Run(std::shared_ptr<platform::drive::DriveSource> drives) {
        StartLayer(664.0, std::move(drives));
        RunLoop();
        const deviceRef ref = RefOf(std::get<0>(GetParam()));
        EXPECT_NE(ref, kNoDeviceRef);
        DC_MacX_TestUnitReady(ref, nullptr);  // the in-process drive's power-on attention
        const ReadCase& c = std::get<1>(GetParam());
        Answer a;
        // The buffer starts out as zeros, so after a short reply the unwritten rest is equal on
        // both routes and whole buffers can be compared.
        a.bytes.resize(c.bytes);
        a.result = c.call(ref, a.bytes.data(), &a.sense);
        return a;
    }
};

// The reference comes from a registry loaded from the same description that the interposed drives
// are made from, so both routes describe the same recorders and discs. The variable is set here,
// because main relaunches the program without it.
TEST_P(SgIoRoute, AnswersAsInProcess) {
    auto inProcess = std::make_shared<platform::emulator::EmulatorRegistry>();
    std::string error;
    ASSERT_TRUE(inProcess->Load(std::getenv("QM_EMULATED_DRIVES"), &error)) << error;
    const Answer expected = Run(inProcess);
    // The layer has to be shut down and its environment replaced before Run starts it again, so
    // that the second answer comes from the interposed drives and not from the registry.
    DC_Term();
    engine::device::InstallDeviceEnvironment({});

    const Answer got = Run(std::make_shared<InterposedDrives>());
    EXPECT_EQ(got.result, expected.result);
    EXPECT_EQ(got.sense, expected.sense);
    EXPECT_TRUE(got.bytes == expected.bytes);
    // Equal answers must be answers: a good reply carries data.
    if (expected.result == 0 && !expected.bytes.empty()) {
        // Fails only if every byte is zero, such as 96 zeros for Inquiry. Without it, two routes
        // that both deliver nothing would count as equal.
        EXPECT_NE(std::count(got.bytes.begin(), got.bytes.end(), 0), std::ssize(got.bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRead, SgIoRoute,
                         ::testing::Combine(::testing::Values("EMU CD RECORDER",
                                                              "EMU DVD RECORDER"),
                                            ::testing::ValuesIn(Cases())),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // product name with its spaces cannot serve. Its character at index
                             // 4, just after "EMU ", tells the two apart: "EMU CD RECORDER" with
                             // Inquiry becomes Cd_Inquiry.
                             return std::string(std::get<0>(info.param)[4] == 'C' ? "Cd_"
                                                                                  : "Dvd_") +
                                    std::get<1>(info.param).name;
                         });

// The description lies in the same directory as disc.iso and the WAVs, so its parent is where the
// discs' sources are found.
std::filesystem::path FixtureDir() {
    return std::filesystem::path(std::getenv("QM_EMULATED_DRIVES")).parent_path();
}

// The number in a node's name is the drive's place in the description, counted from 0: emu1 is the
// DVD recorder with disc.iso. Reordering the drives in RelaunchMain.cpp would break the paths used
// here.
TEST(SgIoTransport, PressedDiscReadsBitExactly) {
    const std::string iso = FixtureDir() / "disc.iso";
    const int fd = open("/dev/sr-emu1", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::string read(std::filesystem::file_size(iso), '\0');
    // A single pread has to deliver the whole image; a short read fails the test.
    EXPECT_EQ(pread(fd, read.data(), read.size(), 0), static_cast<ssize_t>(read.size()));
    close(fd);
    EXPECT_TRUE(read == testsupport::ReadFile(iso));
}

// The emulator's own read-back checks, with our SG_IO transport as the channel.
TEST(SgIoTransport, PressedCdReadsBackThroughRead12AndReadCd) {
    const auto channel = platform::drive::SgIoTransport::Open("/dev/sr-emu0");
    ASSERT_TRUE(channel);
    testsupport::TempDir scratch;
    emulatortest::ExpectPressedCdReadsBack(*channel, FixtureDir() / "disc.iso", scratch.Path());
}

TEST(SgIoTransport, AudioCdGivesItsFullTocAndPcm) {
    // Drive 4 is the fifth described, the CD recorder given the audio tracks.
    const auto channel = platform::drive::SgIoTransport::Open("/dev/sr-emu4");
    ASSERT_TRUE(channel);
    testsupport::TempDir scratch;
    emulatortest::ExpectAudioDiscReadsBack(*channel, emulatortest::AudioDiscFiles(FixtureDir()),
                                           scratch.Path());
}

// Tools read and send commands from several threads (growisofs does): every thread opens,
// reads and closes its own descriptors while the others do.
TEST(SgIoTransport, ThreadsOpenReadAndCloseAtOnce) {
    const std::string iso = FixtureDir() / "disc.iso";
    // Blocks 16 to 19, 8192 bytes from offset 32768, the same range the readers ask for below.
    const std::string expected = testsupport::ReadFile(iso).substr(16 * 2048, 4 * 2048);
    std::atomic<int> good{0};
    // Threads only count successes, and the check waits until all are joined. A failed open needs
    // no branch of its own: pread on -1 fails and the round is not counted.
    auto reader = [&good, &expected] {
        for (int i = 0; i < 25; ++i) {
            const int fd = open("/dev/sr-emu1", O_RDONLY | O_NONBLOCK);
            std::string read(expected.size(), '\0');
            if (pread(fd, read.data(), read.size(), 16 * 2048) == std::ssize(read) &&
                read == expected)
                ++good;
            close(fd);
        }
    };
    // Six zero bytes are the TEST UNIT READY command. It goes through the sg node while the
    // readers use the sr node of the same drive, so both kinds of node are busy at once.
    auto commander = [&good] {
        const uint8_t testUnitReady[6] = {};
        for (int i = 0; i < 25; ++i) {
            const auto channel = platform::drive::SgIoTransport::Open("/dev/sg-emu1");
            platform::drive::CommandRequest request;
            request.cdb = testUnitReady;
            request.cdbLength = sizeof testUnitReady;
            if (channel && channel->Execute(request).kind == platform::drive::ResultKind::Good)
                ++good;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back(reader);
        threads.emplace_back(commander);
    }
    for (auto& thread : threads)
        thread.join();
    // Two readers and two commanders with 25 rounds each: 4 * 25 = 100, so a single failed round
    // shows.
    EXPECT_EQ(good, 100);
}

// Both channels belong to this one process, so the hold has to be tracked per open channel and not
// per process. The last step shows that the refused attempt did not keep the second from taking
// the drive later.
TEST(SgIoTransport, ExclusiveHoldRefusesASecondHolderUntilReleased) {
    auto first = platform::drive::SgIoTransport::Open("/dev/sr-emu0");
    auto second = platform::drive::SgIoTransport::Open("/dev/sr-emu0");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->TakeExclusive(), HoldResult::Taken);
    EXPECT_EQ(second->TakeExclusive(), HoldResult::HeldByOther);
    first->ReleaseExclusive();
    EXPECT_EQ(second->TakeExclusive(), HoldResult::Taken);
}

// `type` and `major` are compared only when stat succeeds, so the zeros in the ENOENT rows are
// never looked at.
struct NodeCase {
    const char* path;
    int error;  // of stat; 0: found
    mode_t type;
    unsigned major;
};

// Five drives are described, so sr-emu5 is the first number without one, and sr-emu01 must not be
// taken for drive 1. Majors 11 and 21 are Linux's numbers for SCSI CD-ROM and SCSI generic
// devices. /dev/null and the plain file show that other paths still reach the real system.
TEST(Interposer, NodesAreDeviceFilesAndOtherPathsAreUntouched) {
    for (const NodeCase& c :
         {NodeCase{"/dev/sr-emu0", 0, S_IFBLK, 11}, NodeCase{"/dev/sg-emu1", 0, S_IFCHR, 21},
          NodeCase{"/dev/sr-emu5", ENOENT, 0, 0}, NodeCase{"/dev/sr-emu01", ENOENT, 0, 0},
          NodeCase{"/dev/null", 0, S_IFCHR, 1}}) {
        struct stat st {};
        errno = 0;
        const int result = stat(c.path, &st);
        EXPECT_EQ(result == 0 ? 0 : errno, c.error) << c.path;
        if (result == 0) {
            EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.path;
            EXPECT_EQ(major(st.st_rdev), c.major) << c.path;
        }
    }
    testsupport::TempDir dir;
    const auto file = dir.WriteFile("plain.txt", "plain");
    EXPECT_EQ(testsupport::ReadFile(file), "plain");
}

}  // namespace
}  // namespace tooltest
