// The description file is outside input: good files give drives, every bad line is refused
// with its number.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "Platform/Emulator/Registry/DescriptionFile.h"
#include "Platform/Emulator/Text/TextInput.h"
#include "tests/support/TempDir.h"

namespace platform::emulator {
namespace {

TEST(DescriptionFile, ParsesDrivesAndTheirSettings) {
    std::vector<DriveDescription> drives;
    std::string error;
    ASSERT_TRUE(
        ParseDescription("drive dvd-recorder\n"
                         "  product   EMU WRITER X  \r\n"
                         "revision 2.1A\n"
                         "buffer-kb 8192\n"
                         "max-transfer 131072\n"
                         "track-info-length 34\n"
                         "short-capabilities-page yes\n"
                         "write-continue yes\n"
                         "medium formatted dvd+rw\n"
                         "state /tmp/writer one.state\n"
                         "\n"
                         "drive dvd-reader\n"
                         "command-channel no\n"
                         "audio-track /tmp/a b.wav\n"
                         "audio-track /tmp/c.wav\n",
                         &drives, &error))
        << error;
    ASSERT_EQ(drives.size(), 2u);
    const auto& w = drives[0];
    EXPECT_EQ(w.model.product, "EMU WRITER X");
    EXPECT_EQ(w.model.revision, "2.1A");
    EXPECT_EQ(w.model.bufferSizeKB, 8192);
    EXPECT_EQ(w.model.maxTransferBytes, 131072u);
    EXPECT_EQ(w.model.trackInfoDataLength, 34);
    EXPECT_TRUE(w.model.shortCapabilitiesPage);
    EXPECT_TRUE(w.model.writeContinue);
    EXPECT_FALSE(drives[1].model.writeContinue);
    EXPECT_EQ(w.medium.kind, MediumSpec::Kind::Blank);
    EXPECT_TRUE(w.medium.formatted);
    EXPECT_EQ(w.statePath, "/tmp/writer one.state");
    EXPECT_TRUE(w.model.commandChannel);
    EXPECT_FALSE(drives[1].model.commandChannel);
    EXPECT_EQ(drives[1].medium.kind, MediumSpec::Kind::Audio);
    ASSERT_EQ(drives[1].medium.audioTracks.size(), 2u);
    EXPECT_EQ(drives[1].medium.audioTracks[0], "/tmp/a b.wav");
}

// A page a command is the least a drive reports, and the least a described one takes.
TEST(DescriptionFile, TakesAPageAsTheSmallestTransfer) {
    std::vector<DriveDescription> drives;
    std::string error;
    ASSERT_TRUE(ParseDescription("drive cd-recorder\nmax-transfer 4096\n", &drives, &error))
        << error;
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].model.maxTransferBytes, kSmallestMaxTransferBytes);
}

TEST(DescriptionFile, RefusesBadLinesWithTheirNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"vendor X\n", "line 1: statement before the first drive"},
        {"drive jukebox\n", "line 1: unknown preset"},
        {"drive cd-recorder\nbuffer-kb 70000\n", "line 2: bad value '70000' for 'buffer-kb'"},
        {"drive cd-recorder\nbuffer-kb 12x\n", "line 2: bad value '12x' for 'buffer-kb'"},
        {"drive cd-recorder\ntrack-info-length 40\n",
         "line 2: bad value '40' for 'track-info-length'"},
        {"drive cd-recorder\nmax-transfer 0\n", "line 2: bad value '0' for 'max-transfer'"},
        // Below a page: less than any drive reports.
        {"drive cd-recorder\nmax-transfer 4095\n", "line 2: bad value '4095' for 'max-transfer'"},
        {"drive cd-recorder\nmax-transfer 16777217\n",
         "line 2: bad value '16777217' for 'max-transfer'"},
        {"drive cd-recorder\ninterconnect PCI\n", "line 2: bad value 'PCI' for 'interconnect'"},
        {"drive cd-recorder\nvendor \x01X\n", "line 2: bad value '\x01X' for 'vendor'"},
        {"drive cd-recorder\nnext-medium blank bluray\n",
         "line 2: bad value 'blank bluray' for 'next-medium'"},
        {"drive cd-recorder\nmedium blank bluray\n",
         "line 2: bad value 'blank bluray' for 'medium'"},
        {"drive cd-recorder\nmedium formatted cd-r\n",
         "line 2: bad value 'formatted cd-r' for 'medium'"},
        {"drive cd-recorder\nmedium cd-rom\n", "line 2: bad value 'cd-rom' for 'medium'"},
        {"drive cd-recorder\nmedium blank cd-r\nmedium blank cd-rw\n",
         "line 3: 'medium' given twice for one drive"},
        {"drive cd-recorder\nmedium blank cd-r\naudio-track /a.wav\n",
         "line 3: 'medium' and 'audio-track' both describe the medium"},
        {"drive cd-recorder\ntray ajar\n", "line 2: bad value 'ajar' for 'tray'"},
        {"drive cd-recorder\nstate /a\nstate /b\n", "line 3: 'state' given twice for one drive"},
        {"drive cd-recorder\nstate\n", "line 2: bad value '' for 'state'"},
        {"drive cd-recorder\nfly away\n", "line 2: unknown statement 'fly'"},
        {"drive cd-recorder\nwrite-error\n", "line 2: bad value '' for 'write-error'"},
        {"drive cd-recorder\nwrite-error 10 0/0C/00\n",
         "line 2: bad value '10 0/0C/00' for 'write-error'"},
        {"drive cd-recorder\nwrite-error 10 3/0C\n",
         "line 2: bad value '10 3/0C' for 'write-error'"},
        {"drive cd-recorder\nwrite-error 10 3/0C/00/1\n",
         "line 2: bad value '10 3/0C/00/1' for 'write-error'"},
        {"drive cd-recorder\nwrite-error 10 3/10C/00\n",
         "line 2: bad value '10 3/10C/00' for 'write-error'"},
        {"drive cd-recorder\nwrite-error 1\nwrite-error 2\n",
         "line 3: 'write-error' given twice for one drive"},
        {"drive cd-recorder\nread-error -1\n", "line 2: bad value '-1' for 'read-error'"},
        {"drive cd-recorder\nnot-ready 0\n", "line 2: bad value '0' for 'not-ready'"},
        {"drive cd-recorder\nwrites-held-until 10\n",
         "line 2: bad value '10' for 'writes-held-until'"},
        {"drive cd-recorder\nwrites-held-until x /tmp/f\n",
         "line 2: bad value 'x /tmp/f' for 'writes-held-until'"},
        {"drive cd-recorder\nnot-ready 3601\n", "line 2: bad value '3601' for 'not-ready'"},
        {"drive cd-recorder\nnot-ready-until\n", "line 2: bad value '' for 'not-ready-until'"},
        {"drive cd-recorder\ncapacity 0\n", "line 2: bad value '0' for 'capacity'"},
        {"drive cd-recorder\nread-speed 0\n", "line 2: bad value '0' for 'read-speed'"},
        {"drive cd-recorder\nread-speed 1\nread-speed 2\n",
         "line 3: 'read-speed' given twice for one drive"},
        {"# drives\n\ndrive cd-recorder\n\ncapacity x\n", "line 5: bad value 'x' for 'capacity'"},
    };
    for (const auto& c : cases) {
        std::vector<DriveDescription> drives;
        std::string error;
        EXPECT_FALSE(ParseDescription(c.text, &drives, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::vector<DriveDescription> drives;
    std::string error;
    EXPECT_FALSE(ParseDescription("drive cd-recorder\nvendor " + std::string(5000, 'A') + "\n",
                                  &drives, &error));
    EXPECT_EQ(error, "line 2: line too long");
}

TEST(DescriptionFile, FaultLinesBelongToTheirDrive) {
    std::vector<DriveDescription> drives;
    std::string error;
    ASSERT_TRUE(
        ParseDescription("drive cd-recorder\nwrite-error 300 3/0c/02\nread-error 7\n"
                         "read-error 9\nnot-ready 5\ncapacity 20000\nread-speed 900\n"
                         "drive dvd-recorder\nwrite-error 16\n",
                         &drives, &error))
        << error;
    ASSERT_EQ(drives.size(), 2u);
    const DescribedFaults& cd = drives[0].faults;
    EXPECT_EQ(cd.writeErrorBlock, 300u);
    EXPECT_EQ(cd.writeErrorSense, (Sense{3, 0x0C, 0x02, {}, {}}));
    EXPECT_EQ(cd.readErrorBlocks, (std::vector<uint32_t>{7, 9}));
    EXPECT_EQ(cd.notReadySeconds, 5u);
    EXPECT_EQ(cd.capacity, 20000u);
    EXPECT_EQ(cd.readBlocksPerSecond, 900u);
    EXPECT_EQ(drives[1].faults.readBlocksPerSecond, 0u);
    EXPECT_EQ(drives[1].faults.writeErrorBlock, 16u);
    EXPECT_EQ(drives[1].faults.writeErrorSense, (Sense{3, 0x0C, 0x00, {}, {}}));
    EXPECT_FALSE(drives[1].faults.capacity);

    EXPECT_FALSE(ParseDescription(std::string(kMaxTextFileBytes + 1, '#'), &drives, &error));
    EXPECT_EQ(error, "file too large (1048577 bytes, at most 1048576)");
}

TEST(DescriptionFile, CapacityLineShortensABlankMedium) {
    testsupport::TempDir dir;
    const auto file = dir.WriteFile("drives.txt",
                                    "drive cd-recorder\nmedium blank cd-r\ncapacity 3000\n"
                                    "drive dvd-recorder\nmedium blank dvd+r\ncapacity 4096\n");
    std::vector<DescribedDrive> drives;
    std::string error;
    ASSERT_TRUE(LoadDescriptionFile(file.string(), &drives, &error)) << error;
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].medium->capacity, 3000u);
    // 3000 + 150 blocks: 00:42:00
    EXPECT_EQ(drives[0].medium->atip->lastLeadOut[1], 42);
    EXPECT_EQ(drives[1].medium->capacity, 4096u);
    EXPECT_EQ(drives[1].medium->layer0Blocks, 4096u);

    const auto tooLarge =
        dir.WriteFile("large.txt", "drive cd-recorder\nmedium blank cd-r\ncapacity 999999\n");
    EXPECT_FALSE(LoadDescriptionFile(tooLarge.string(), &drives, &error));
    EXPECT_NE(error.find("capacity 999999 is more than a blank CD-R holds"), std::string::npos)
        << error;
    // Each next disc of the drive is shortened too, and refused the same way.
    const auto next = dir.WriteFile("next.txt",
                                    "drive cd-recorder\ncapacity 700000\nnext-medium blank dvd+r\n"
                                    "next-medium blank cd-r\n");
    EXPECT_FALSE(LoadDescriptionFile(next.string(), &drives, &error));
    EXPECT_NE(error.find("capacity 700000 is more than a blank CD-R holds"), std::string::npos)
        << error;
    const auto fits = dir.WriteFile("fits.txt",
                                    "drive cd-recorder\ncapacity 3000\n"
                                    "next-medium blank dvd+r\nnext-medium blank cd-r\n");
    ASSERT_TRUE(LoadDescriptionFile(fits.string(), &drives, &error)) << error;
    ASSERT_EQ(drives[0].nextMedia.size(), 2u);
    EXPECT_EQ(drives[0].medium, nullptr);
    for (const auto& medium : drives[0].nextMedia)
        EXPECT_EQ(medium->capacity, 3000u);
}

TEST(DescriptionFile, LoadsEveryKindOfMedium) {
    testsupport::TempDir dir;
    const auto wav = dir.Path() / "a.wav";
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + wav.string() +
                           "' synth 0.5 sine 500 >/dev/null 2>&1")
                              .c_str()),
              0);
    const auto iso = dir.WriteFile("d.iso", std::string(8192, 'i'));
    dir.WriteFile("d.bin", std::string(2352 * 10, 'b'));
    const auto cue =
        dir.WriteFile("d.cue", "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    const auto file = dir.WriteFile(
        "drives.txt", "drive dvd-recorder\nmedium dvd-rom " + iso.string() +
                          "\ndrive cd-recorder\nmedium cue " + cue.string() +
                          "\ndrive cd-recorder\naudio-track " + wav.string() + "\naudio-track " +
                          wav.string() + "\ndrive dvd-recorder\nmedium formatted dvd-rw\n");
    std::vector<DescribedDrive> drives;
    std::string error;
    ASSERT_TRUE(LoadDescriptionFile(file.string(), &drives, &error)) << error;
    ASSERT_EQ(drives.size(), 4u);
    EXPECT_EQ(drives[0].medium->profile, 0x10);
    EXPECT_EQ(drives[0].medium->ReadableEnd(), 4u);
    EXPECT_EQ(drives[1].medium->tracks.size(), 1u);
    EXPECT_EQ(drives[1].medium->ReadableEnd(), 10u);
    ASSERT_EQ(drives[2].medium->tracks.size(), 2u);
    EXPECT_EQ(drives[2].medium->tracks[1].start, 38u);  // 0.5 s is 37.5 blocks
    EXPECT_EQ(drives[3].medium->profile, 0x13);

    const auto broken =
        dir.WriteFile("broken.txt", "drive cd-recorder\naudio-track " + iso.string() + "\n");
    EXPECT_FALSE(LoadDescriptionFile(broken.string(), &drives, &error));
    EXPECT_NE(error.find("not a WAV file"), std::string::npos) << error;
}

TEST(DescriptionFile, MissingOrSpecialFilesAreReportedWhenLoading) {
    std::vector<DescribedDrive> drives;
    std::string error;
    EXPECT_FALSE(LoadDescriptionFile("/nonexistent/drives.txt", &drives, &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
    testsupport::TempDir dir;
    const auto fifo = dir.Path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const char* kind : {"cd-rom ", "cue "}) {
        const auto file = dir.WriteFile(
            "drives.txt", std::string("drive cd-recorder\nmedium ") + kind + fifo.string() + "\n");
        EXPECT_FALSE(LoadDescriptionFile(file.string(), &drives, &error)) << kind;
    }
}

}  // namespace
}  // namespace platform::emulator
