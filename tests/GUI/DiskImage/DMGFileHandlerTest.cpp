/*
 * Writes small UDIF, plain, Toast and encrypted images, spoils some of them, and checks what
 * PYQ_DMGFileHandler makes of each. setupDMGInfo describes an image without decoding it,
 * prepareAndVerify checks it and decodes UDIF to a temporary file, and mountDMG then hands that
 * file out through rawDiskPath; a plain image is used in place. Unmounting withdraws the path but
 * keeps the file until the handler is destroyed. Some tests put a TaskRecorder between the handler
 * and the decoder to count or fake its runs, while 7z and dmg2img give a second opinion.
 */
#include "GUI/DiskImage/PYQ_DMGFileHandler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "Engine/DPMs/Tracks/DPM_RawDataFile.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "tests/GUI/DiskImage/DiskImageFixture.h"
#include "tests/support/Kit/KitTesting.h"

namespace dmgfilehandlertest {

using diskimagetest::BigEndian64;
using diskimagetest::DiskImageTest;
using diskimagetest::Patch;
using diskimagetest::RunProgram;
using diskimagetest::SetSize;
using diskimagetest::TaskRecorder;
using gui::diskimage::DiskImageFailure;
using testsupport::Q;
using testsupport::ReadFile;
namespace fs = std::filesystem;

using DMGFileHandlerTest = DiskImageTest;

// One way of writing the same disk: `options` go to the image writer, and `checksummed` is what
// hasChecksum has to answer for the result.
struct RoundTrip {
    const char* name;
    QStringList options;
    bool checksummed;
};

class UdifRoundTripTest : public DiskImageTest, public ::testing::WithParamInterface<RoundTrip> {};

// The decoded disk is the source, byte for byte, and so are the decoders' own outputs.
TEST_P(UdifRoundTripTest, DecodesToTheSourceDisk) {
    // 45 sectors are 23,040 bytes, eleven blocks of 2048 and a quarter. The odd size shows that
    // the block count rounds up while the decoded file keeps its exact length.
    const fs::path disk = Disk("disk.raw", 45);
    const fs::path image = Udif("image.dmg", disk, GetParam().options);
    PYQ_DMGFileHandler handler(Q(image));
    EXPECT_FALSE(handler.isEncrypted());
    // The query alone answers for checksums, kind and size. It decodes nothing, so there is no
    // path to read from yet.
    ASSERT_TRUE(handler.setupDMGInfo());
    EXPECT_EQ(handler.hasChecksum(), GetParam().checksummed);
    EXPECT_FALSE(handler.isDVDCD_ISOFile());
    EXPECT_EQ(handler.totalBlocks(), 12u);  // 45 sectors rounded up to whole blocks
    EXPECT_TRUE(handler.rawDiskPath().isEmpty());

    ASSERT_TRUE(handler.prepareAndVerify()) << Log();
    // The check leaves exactly one temporary file, the decoded disk, and the comparison below
    // confirms that this is the one handed out.
    ASSERT_EQ(TempFiles().size(), 1u);
    EXPECT_TRUE(handler.rawDiskPath().isEmpty());  // not handed out before the attach
    ASSERT_TRUE(handler.mountDMG(false));
    const fs::path decoded = handler.rawDiskPath().toStdString();
    EXPECT_EQ(decoded, TempFiles().front());
    EXPECT_EQ(ReadFile(decoded), ReadFile(disk));

    // The decoder is run a second time outside the handler, so a difference would show whether the
    // tool or its use is at fault.
    const fs::path own = dir.Path() / "dmg2img.img";
    ASSERT_EQ(RunProgram({"dmg2img", "-s", "-i", Q(image), "-o", Q(own)}).exitStatus, 0);
    EXPECT_EQ(ReadFile(own), ReadFile(disk));

    // A finished job lets the disk go, but it stays for the next copy of the same image.
    EXPECT_TRUE(handler.unmountDMG());
    EXPECT_TRUE(handler.rawDiskPath().isEmpty());
    // With the disk already let go, a second unmount has nothing to do and says so.
    EXPECT_FALSE(handler.unmountDMG());
    EXPECT_TRUE(fs::exists(decoded));
    // Attaching again works without another check, because the decoded file is still there under
    // the same path.
    ASSERT_TRUE(handler.mountDMG(false));
    EXPECT_EQ(handler.rawDiskPath().toStdString(), decoded);
    EXPECT_EQ(ReadFile(decoded), ReadFile(disk));
}

// The decoded disk lives as long as its handler, and only that long.
TEST_F(DMGFileHandlerTest, TheDecodedDiskGoesWithItsHandler) {
    const fs::path image = Udif("image.dmg", Disk("disk.raw", 8), {"--chunks", "zlib"});
    fs::path decoded;
    {
        // The inner scope ends the handler's life at a known point. The file outlives the unmount
        // inside it and is gone right after it, while the source image is untouched.
        PYQ_DMGFileHandler handler(Q(image));
        ASSERT_TRUE(handler.prepareAndVerify()) << Log();
        ASSERT_TRUE(handler.mountDMG(false));
        decoded = handler.rawDiskPath().toStdString();
        EXPECT_TRUE(handler.unmountDMG());
        EXPECT_TRUE(fs::exists(decoded));
    }
    EXPECT_FALSE(fs::exists(decoded));
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_TRUE(fs::exists(image));
}

// The chunk kinds are mixed in different orders, with and without checksums. "MasterOnly" sets the
// data fork's checksum type to 0 and still counts as checksummed, because the master checksum
// remains.
INSTANTIATE_TEST_SUITE_P(
    Chunks, UdifRoundTripTest,
    ::testing::Values(
        RoundTrip{"Raw", {"--chunks", "raw"}, false},
        RoundTrip{"AllKinds", {"--chunks", "raw,zero,zlib,bzip2"}, false},
        RoundTrip{"AllKindsCrc32", {"--chunks", "raw,zero,zlib,bzip2", "--crc32"}, true},
        RoundTrip{"IgnoreChunks", {"--chunks", "zlib,ignore,raw,bzip2", "--crc32"}, true},
        RoundTrip{"TwoPartitionsCrc32",
                  {"--chunks", "bzip2,zero,raw,zlib", "--partitions", "2", "--crc32"},
                  true},
        RoundTrip{"MasterOnly",
                  {"--chunks", "zlib,zero,bzip2,raw", "--crc32", "--fork-checksum-type", "0"},
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// An independent reader writes the same disk and accepts the writer's checksums, so the
// CRC32s checked here mean what they mean to others.
TEST_F(DMGFileHandlerTest, SevenZipReadsTheFixtureAlike) {
    const fs::path disk = Disk("disk.raw", 40);
    const fs::path image = Udif("image.dmg", disk, {"--chunks", "raw,zero,zlib,bzip2", "--crc32"});
    const auto test = RunProgram({"7z", "t", "-tdmg", Q(image)});
    EXPECT_EQ(test.exitStatus, 0);
    EXPECT_TRUE(test.output.contains("Everything is Ok"));
    // 7z can report a doubtful image as a warning and still finish, so the exit status alone would
    // not be enough.
    EXPECT_FALSE(test.output.contains("WARNING")) << test.output.toStdString();
    const fs::path out = dir.Path() / "7z";
    ASSERT_EQ(RunProgram({"7z", "x", "-tdmg", "-o" + Q(out), Q(image)}).exitStatus, 0);
    std::vector<fs::path> parts;
    for (const auto& entry : fs::directory_iterator(out))
        parts.push_back(entry.path());
    // One partition unpacks to one file, which can then be compared with the whole decoded disk.
    ASSERT_EQ(parts.size(), 1u);

    PYQ_DMGFileHandler handler(Q(image));
    ASSERT_TRUE(handler.prepareAndVerify());
    ASSERT_TRUE(handler.mountDMG(false));
    EXPECT_EQ(ReadFile(handler.rawDiskPath().toStdString()), ReadFile(parts.front()));
}

// The copy window checks an image on a thread of its own; the decoder runs from there.
TEST_F(DMGFileHandlerTest, ChecksOnAWorkerThread) {
    const fs::path disk = Disk("disk.raw", 16);
    const fs::path image = Udif("image.dmg", disk, {"--chunks", "zlib,zero,bzip2,raw", "--crc32"});
    PYQ_DMGFileHandler handler(Q(image));
    bool checked = false;
    // The thread is joined before `checked` is read, so the flag needs no lock. The handler is
    // afterwards attached on the calling thread, which shows that the decoded file is not bound to
    // the thread that made it.
    std::thread([&] { checked = handler.prepareAndVerify(); }).join();
    ASSERT_TRUE(checked);
    ASSERT_TRUE(handler.mountDMG(false));
    EXPECT_EQ(ReadFile(handler.rawDiskPath().toStdString()), ReadFile(disk));
}

// What the independent reader calls a CRC error, the check refuses too.
TEST_F(DMGFileHandlerTest, SevenZipAndTheCheckRefuseTheSameSpoiledImages) {
    const fs::path disk = Disk("disk.raw", 16);
    // Type 2 puts a CRC32 over the data fork, type 0 leaves it out and the sums of the partition
    // tables have to catch the damage. Both rounds write the same file name, so each starts from a
    // fresh image.
    for (const char* forkType : {"2", "0"}) {
        const fs::path image = Udif(
            "image.dmg", disk, {"--chunks", "raw", "--crc32", "--fork-checksum-type", forkType});
        // Raw chunks are stored as they are, so seven changed bytes at offset 100 alter the disk's
        // content without making the decoder stumble. The checksum is then the one thing that can
        // notice.
        Patch(image, 100, "spoiled");
        const auto test = RunProgram({"7z", "t", "-tdmg", Q(image)});
        EXPECT_TRUE(test.output.contains("CRC")) << forkType << test.output.toStdString();
        EXPECT_FALSE(PYQ_DMGFileHandler(Q(image)).prepareAndVerify()) << forkType;
    }
    EXPECT_TRUE(TempFiles().empty());
}

// A fault can come from the writer's options, from a change made to the finished file, or from
// both. `failure` makes sure an image is refused for the intended cause and not by accident for
// another.
struct Hostile {
    const char* name;
    QStringList options;
    // Applied to the written image.
    void (*spoil)(const fs::path& image);
    // What the check names as the cause.
    DiskImageFailure failure;
};

class HostileUdifTest : public DiskImageTest, public ::testing::WithParamInterface<Hostile> {};

// For images whose options already make the writer produce something faulty.
void NoSpoil(const fs::path&) {}
void FlipFirstByte(const fs::path& image) {
    // Inverting the byte changes it whatever its value was, where writing a constant could happen
    // to match.
    const std::string byte = ReadFile(image).substr(0, 1);
    Patch(image, 0, std::string(1, static_cast<char>(~byte[0])));
}
void SectorCountBeyond(const fs::path& image) {
    // The trailer is the last 512 bytes and has the disk's sector count at offset 492, as eight
    // big-endian bytes. 4000 sectors are claimed for a disk of 24.
    Patch(image, -512 + 492, BigEndian64(4000), true);
}
void PropertyListBeyond(const fs::path& image) {
    // Offset 216 of the trailer says where the property list starts. The file's own size is the
    // first position past its end, so nothing can be read there.
    Patch(image, -512 + 216, BigEndian64(fs::file_size(image)), true);
}
void PropertyListBroken(const fs::path& image) {
    // Six bytes replace six, so all offsets and lengths stay right and the opening tag no longer
    // fits its closing one: the parser is what objects.
    const std::string bytes = ReadFile(image);
    Patch(image, static_cast<int64_t>(bytes.find("<dict>")), "<dixt>");
}
void Truncated(const fs::path& image) {
    // Takes the end of the 512-byte trailer and leaves its beginning, so a trailer is there but
    // incomplete.
    SetSize(image, fs::file_size(image) - 100);
}
void BytesAppended(const fs::path& image) {
    // 64 bytes push the trailer away from the end of the file, where a reader expects it. The
    // image before them is intact.
    std::ofstream(image, std::ios::app | std::ios::binary) << std::string(64, 'x');
}
void ThousandBytesAppended(const fs::path& image) {
    // More than the 512 bytes of a trailer, so the place where one would be expected holds filler
    // alone.
    std::ofstream(image, std::ios::app | std::ios::binary) << std::string(1000, 'x');
}
// More than one window of the search for a trailer.
void FiveMebibytesAppended(const fs::path& image) {
    SetSize(image, fs::file_size(image) + (5u << 20));
}
void SectorCountShort(const fs::path& image) {
    // The opposite of a count that is too large: 8 sectors are claimed while the chunk tables
    // describe 24, so the two disagree although both fit the file.
    Patch(image, -512 + 492, BigEndian64(8), true);
}
void LastSevenHundredBytesCut(const fs::path& image) {
    // Removes the whole trailer and 188 bytes of what stands before it, so that no complete
    // structure is left at the end.
    SetSize(image, fs::file_size(image) - 700);
}
void CutInHalf(const fs::path& image) {
    // Leaves neither a trailer nor a property list, so the file can be judged by its size alone,
    // as a plain image would be.
    SetSize(image, fs::file_size(image) / 2);
}
void MasterChecksumWrong(const fs::path& image) {
    // The master checksum's record starts at 352 of the trailer, and its value follows after four
    // bytes each of type and size. The data stays good, so the refusal comes from the stored sum.
    Patch(image, -512 + 352 + 8, "\x12\x34\x56\x78", true);
}

// Faults the image query finds before anything is decoded.
bool FoundByTheQuery(DiskImageFailure failure) {
    // The other causes concern chunks that cannot be decoded or sums that do not match. For those
    // the test makes no claim about the query and leaves the verdict to the check.
    return failure == DiskImageFailure::kDamaged || failure == DiskImageFailure::kCutOrExtended ||
           failure == DiskImageFailure::kPartBlock;
}

// Every spoiled image fails its check without a crash, names the cause, and leaves no
// temporary file; none is taken as a plain image of its container's bytes.
TEST_P(HostileUdifTest, FailsTheCheckAndLeavesNothing) {
    const fs::path image = Udif("image.dmg", Disk("disk.raw", 24), GetParam().options);
    GetParam().spoil(image);
    if (FoundByTheQuery(GetParam().failure)) {
        // A handler of its own for the query, so that the one below meets the image fresh and has
        // to find the cause within prepareAndVerify.
        PYQ_DMGFileHandler described(Q(image));
        EXPECT_FALSE(described.setupDMGInfo());
        EXPECT_EQ(described.failure(), GetParam().failure);
    }
    {
        PYQ_DMGFileHandler handler(Q(image));
        EXPECT_FALSE(handler.prepareAndVerify());
        EXPECT_EQ(handler.failure(), GetParam().failure);
        EXPECT_FALSE(handler.isDVDCD_ISOFile());
        // Attaching after a failed check has to be refused as well; otherwise a caller that
        // ignored the check's answer would copy a damaged disk.
        EXPECT_FALSE(handler.mountDMG(false));
        EXPECT_TRUE(handler.rawDiskPath().isEmpty());
        // Looked at twice: while the handler lives, to show that the failed check tidied up
        // itself, and after its end, to show that nothing was left for later.
        EXPECT_TRUE(TempFiles().empty());
    }
    EXPECT_TRUE(TempFiles().empty());
}

// The cases go from faulty chunks through wrong checksums to a damaged trailer or property list
// and to files cut or extended. Where a checksum is spoiled, several layouts are tried, since the
// data fork, a partition and the master each carry one.
INSTANTIATE_TEST_SUITE_P(
    Images, HostileUdifTest,
    ::testing::Values(
        Hostile{
            "CorruptZlibChunk", {"--chunks", "badzlib"}, NoSpoil, DiskImageFailure::kDecoderFailed},
        Hostile{"ZlibChunkLongerThanItsTable",
                {"--chunks", "zlib", "--zlib-extra-sectors", "1"},
                NoSpoil,
                DiskImageFailure::kDecoderFailed},
        Hostile{"LzfseChunk",
                {"--chunks", "raw,zero,lzfse,zlib"},
                NoSpoil,
                DiskImageFailure::kUndecodable},
        Hostile{"FlippedByteUnderDataForkCrc",
                {"--chunks", "raw", "--crc32"},
                FlipFirstByte,
                DiskImageFailure::kChecksumMismatch},
        Hostile{"FlippedByteUnderPartitionCrc",
                {"--chunks", "raw", "--crc32", "--fork-checksum-type", "0"},
                FlipFirstByte,
                DiskImageFailure::kChecksumMismatch},
        Hostile{"MasterChecksumWrong",
                {"--chunks", "zlib", "--crc32"},
                MasterChecksumWrong,
                DiskImageFailure::kChecksumMismatch},
        Hostile{"OnlyChecksumTheMasterWrong",
                {"--chunks", "zlib", "--fork-checksum-type", "0", "--master-checksum-type", "2"},
                MasterChecksumWrong,
                DiskImageFailure::kChecksumMismatch},
        Hostile{"SectorCountBeyondTheFile",
                {"--chunks", "zlib"},
                SectorCountBeyond,
                DiskImageFailure::kDamaged},
        Hostile{"SectorCountShortOfTheTables",
                {"--chunks", "zlib"},
                SectorCountShort,
                DiskImageFailure::kDamaged},
        Hostile{"PropertyListBeyondTheFile",
                {"--chunks", "zlib"},
                PropertyListBeyond,
                DiskImageFailure::kDamaged},
        Hostile{"PropertyListDoesNotParse",
                {"--chunks", "zlib"},
                PropertyListBroken,
                DiskImageFailure::kDamaged},
        Hostile{
            "TruncatedImage", {"--chunks", "zlib"}, Truncated, DiskImageFailure::kCutOrExtended},
        Hostile{"LastSevenHundredBytesCut",
                {"--chunks", "zlib", "--crc32"},
                LastSevenHundredBytesCut,
                DiskImageFailure::kCutOrExtended},
        // What is left is compressed data alone, and not whole blocks.
        Hostile{"CutInHalf", {"--chunks", "zlib"}, CutInHalf, DiskImageFailure::kPartBlock},
        Hostile{"BytesAfterTheTrailer",
                {"--chunks", "zlib"},
                BytesAppended,
                DiskImageFailure::kCutOrExtended},
        Hostile{"ThousandBytesAfterTheTrailer",
                {"--chunks", "zlib"},
                ThousandBytesAppended,
                DiskImageFailure::kCutOrExtended},
        Hostile{"FiveMebibytesAfterTheTrailer",
                {"--chunks", "zlib", "--crc32"},
                FiveMebibytesAppended,
                DiskImageFailure::kCutOrExtended}),
    [](const auto& info) { return std::string(info.param.name); });

// An image that lost its trailer is refused before any tool runs, saying why.
TEST_F(DMGFileHandlerTest, AnImageCutInsideItsPropertyListIsRefusedAsCutShort) {
    const fs::path image = Udif("image.dmg", Disk("disk.raw", 24), {"--chunks", "zlib"});
    // 700 bytes are the 512 of the trailer and the last 188 of the property list, which is what
    // the log line has to say.
    SetSize(image, fs::file_size(image) - 700);
    TaskRecorder tool;
    PYQ_DMGFileHandler handler(Q(image));
    EXPECT_FALSE(handler.prepareAndVerify());
    EXPECT_EQ(handler.failure(), DiskImageFailure::kCutOrExtended);
    EXPECT_NE(Log().find("it holds no UDIF trailer, and it ends in its property list: it was cut "
                         "short"),
              std::string::npos)
        << Log();
    // The decoder was not started at all: the refusal rests on the file's structure.
    EXPECT_TRUE(tool.runs().empty());
}

// The decoder's output is believed only at its exact size.
TEST_F(DMGFileHandlerTest, AShortDecodedDiskFailsTheCheck) {
    const fs::path image = Udif("image.dmg", Disk("disk.raw", 8), {"--chunks", "raw"});
    TaskRecorder tool([](const QStringList& argv, const auto&) {
        // argv[5] is the output path after "-o". resize_file needs an existing file, so the
        // temporary file is already there when the decoder starts.
        fs::resize_file(argv[5].toStdString(), 8 * 512 - 1);
        // The fake run reports success with exit status 0, so the length of 4095 bytes, one short
        // of 8 * 512, is all that can give it away.
        return platform::kit::Task::Result{true, 0, {}};
    });
    PYQ_DMGFileHandler handler(Q(image));
    EXPECT_FALSE(handler.prepareAndVerify());
    EXPECT_NE(Log().find("4095 bytes, not 4096"), std::string::npos) << Log();
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(DMGFileHandlerTest, AFailedDecoderRunFailsTheCheck) {
    const fs::path image = Udif("image.dmg", Disk("disk.raw", 8), {"--chunks", "raw"});
    TaskRecorder tool([](const QStringList&, const auto&) {
        // Here the exit status of 1 is the failure. One recorded run means the check does not try
        // again, and the temporary file made for the output is removed.
        return platform::kit::Task::Result{true, 1, {}};
    });
    PYQ_DMGFileHandler handler(Q(image));
    EXPECT_FALSE(handler.prepareAndVerify());
    EXPECT_EQ(tool.runs().size(), 1u);
    EXPECT_TRUE(TempFiles().empty());
}

// The decoder gets exactly its argument vector, with paths no option parser can misread.
TEST_F(DMGFileHandlerTest, RunsTheDecoderWithItsArgumentVectorOnly) {
    const fs::path disk = Disk("disk.raw", 8);
    // A bare "-s.dmg" would look like an option to the decoder. Handed over as an absolute path it
    // begins with a slash, which is checked below.
    const fs::path image = Udif("-s.dmg", disk, {"--chunks", "zlib"});
    TaskRecorder tool([&disk](const QStringList& argv, const auto&) {
        // The temporary file exists already, so the copy has to be allowed to replace it; without
        // the flag copy_file would throw.
        fs::copy_file(disk, argv[5].toStdString(), fs::copy_options::overwrite_existing);
        return platform::kit::Task::Result{true, 0, {}};
    });
    PYQ_DMGFileHandler handler(Q(image));
    ASSERT_TRUE(handler.prepareAndVerify());
    ASSERT_EQ(tool.runs().size(), 1u);
    // Asserted before the vector is compared, because front() of an empty list would be undefined.
    ASSERT_EQ(TempFiles().size(), 1u);
    EXPECT_EQ(tool.runs()[0],
              (QStringList{"dmg2img", "-s", "-i", Q(image), "-o", Q(TempFiles().front())}));
    EXPECT_TRUE(tool.runs()[0][3].startsWith('/'));
    EXPECT_TRUE(handler.mountDMG(false));
    EXPECT_TRUE(handler.unmountDMG());
    EXPECT_EQ(tool.runs().size(), 1u);  // attach and detach run nothing
}

TEST_F(DMGFileHandlerTest, APlainImageRunsNoTool) {
    // 8 sectors make 4096 bytes, two whole blocks, which lets the file pass as a plain image.
    const fs::path image = Disk("disc.iso", 8);
    TaskRecorder tool;
    PYQ_DMGFileHandler handler(Q(image));
    ASSERT_TRUE(handler.prepareAndVerify());
    EXPECT_TRUE(handler.isDVDCD_ISOFile());
    EXPECT_FALSE(handler.hasChecksum());
    // The path is the user's own file and is available without a mount. That is also why
    // unmounting answers no: there is no temporary file to let go.
    EXPECT_EQ(handler.rawDiskPath(), Q(image));
    EXPECT_TRUE(handler.mountDMG(false));
    EXPECT_FALSE(handler.unmountDMG());  // nothing was decoded; the image stays
    EXPECT_TRUE(fs::exists(image));
    EXPECT_TRUE(tool.runs().empty());
}

// A whole disk image stored inside a plain image (a file of the disc it holds) leaves it a
// plain image: its trailer does not describe the bytes before it.
TEST_F(DMGFileHandlerTest, ADiskImageStoredInsideAPlainImageLeavesItPlain) {
    const std::string inner =
        ReadFile(Udif("inner.dmg", Disk("inner.raw", 8), {"--chunks", "zlib"}));
    const fs::path image = dir.Path() / "holder.iso";
    // The inner image starts at 32768, so the offsets in its trailer, counted from its own start,
    // do not fit this file. Padding brings it to whole blocks: an inner size of 5000 leaves 904
    // over and gets 1144 zeros. A size that divides evenly gets 2048 more, which keeps the total
    // whole too.
    std::ofstream(image, std::ios::binary) << std::string(32768, '\0') + inner +
                                                  std::string(2048 - inner.size() % 2048, '\0') +
                                                  std::string(4096, 'd');
    PYQ_DMGFileHandler handler(Q(image));
    ASSERT_TRUE(handler.prepareAndVerify()) << Log();
    EXPECT_TRUE(handler.isDVDCD_ISOFile());
    // No cause of failure may be noted in passing, even though a trailer stands in the file.
    EXPECT_EQ(handler.failure(), DiskImageFailure::kNone);
    EXPECT_EQ(handler.rawDiskPath(), Q(image));
}

// An image replaced after its query is described by what the last query found.
TEST_F(DMGFileHandlerTest, AFileThatBecameUdifIsNoLongerReadInPlace) {
    const fs::path image = Disk("image.img", 8);
    PYQ_DMGFileHandler handler(Q(image));
    ASSERT_TRUE(handler.setupDMGInfo());
    EXPECT_TRUE(handler.isDVDCD_ISOFile());
    // Replaces the content under the same path while the handler lives. The second query must drop
    // what the first one found, or the UDIF container's bytes would be copied as if they were the
    // disk.
    fs::copy_file(Udif("udif.dmg", image, {"--chunks", "zlib"}), image,
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(handler.setupDMGInfo());
    EXPECT_FALSE(handler.isDVDCD_ISOFile());
    EXPECT_TRUE(handler.rawDiskPath().isEmpty());
    // The new image has been described but not decoded, so there is nothing to attach.
    EXPECT_FALSE(handler.mountDMG(false));
}

TEST_F(DMGFileHandlerTest, UnmountWithoutADecodeAnswersNoAndRunsNothing) {
    const fs::path image = Udif("image.dmg", Disk("disk.raw", 8), {"--chunks", "raw"});
    TaskRecorder tool;
    PYQ_DMGFileHandler handler(Q(image));
    // The handler is fresh: neither the query nor the check has run, and both calls have to cope
    // with that.
    EXPECT_FALSE(handler.unmountDMG());
    EXPECT_FALSE(handler.mountDMG(false));  // the check never decoded it
    EXPECT_TRUE(tool.runs().empty());
}

TEST_F(DMGFileHandlerTest, NoTemporaryRoomAnswersNoWithoutRunningTheDecoder) {
    const fs::path image = Udif("image.dmg", Disk("disk.raw", 8), {"--chunks", "raw"});
    // The manager is rebuilt on a single fake volume with room for 100 bytes, while the disk of 8
    // sectors needs 4096. The handler asks the shared manager, so replacing the global is enough.
    volumes = std::make_shared<testsupport::FakeVolumes>();
    volumes->Add(1, "A", Q(dir.Path() / "A"), 100);
    gui::tmpFolderMgr =
        std::make_unique<TempFolderMgr>(TempFolderMgr::kApplicationFolderName, volumes, defaults);
    TaskRecorder tool;
    PYQ_DMGFileHandler handler(Q(image));
    EXPECT_FALSE(handler.prepareAndVerify());
    // The room is sought before the decoder starts, so a full volume costs no run of the tool.
    EXPECT_TRUE(tool.runs().empty());
    EXPECT_NE(Log().find("no temporary room"), std::string::npos);
}

TEST_F(DMGFileHandlerTest, ReleasingTheHandlerDeletesTheDecodedDisk) {
    const fs::path image = Udif("image.dmg", Disk("disk.raw", 8), {"--chunks", "bzip2"});
    {
        // Left while still attached, unlike the earlier test that unmounts first: the destructor
        // deletes the disk in both states.
        PYQ_DMGFileHandler handler(Q(image));
        ASSERT_TRUE(handler.prepareAndVerify());
        ASSERT_TRUE(handler.mountDMG(false));
        EXPECT_EQ(TempFiles().size(), 1u);
    }
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_TRUE(fs::exists(image));
}

TEST_F(DMGFileHandlerTest, EjectDeletesOnlyDecodedDisks) {
    const fs::path own = Disk("user.iso", 4);
    // The answer depends on where the file comes from. A user's image is left alone, an empty path
    // is refused, and a file named by the temporary folder manager is deleted.
    EXPECT_FALSE(PYQ_DMGFileHandler::ejectVolume(Q(own)));
    EXPECT_TRUE(fs::exists(own));
    EXPECT_FALSE(PYQ_DMGFileHandler::ejectVolume(QString()));
    const QString temp = gui::tmpFolderMgr->getTempFilePathBySizeDesiredName(10);
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_TRUE(PYQ_DMGFileHandler::ejectVolume(temp));
    EXPECT_FALSE(fs::exists(temp.toStdString()));
}

TEST_F(DMGFileHandlerTest, AnUnknownChecksumTypeCountsAsNoneWithALogLine) {
    const fs::path image =
        Udif("image.dmg", Disk("disk.raw", 8),
             {"--chunks", "zlib", "--fork-checksum-type", "0", "--master-checksum-type", "7"});
    PYQ_DMGFileHandler handler(Q(image));
    ASSERT_TRUE(handler.setupDMGInfo());
    EXPECT_FALSE(handler.hasChecksum());
    EXPECT_NE(Log().find("master checksum of unknown type 7"), std::string::npos) << Log();
    // An unknown type is no reason for refusal: the image is decoded without a sum to compare.
    EXPECT_TRUE(handler.prepareAndVerify());
}

// `blocks` is the expected totalBlocks. The accepted size gives its bytes divided by 2048, and the
// refused ones have to answer 0 and not a rounded count.
struct SizeCase {
    const char* name;
    uint64_t bytes;
    uint32_t blocks;  // 0 for a size the check refuses
};

class PlainImageSizeTest : public DiskImageTest, public ::testing::WithParamInterface<SizeCase> {};

// A plain image is its blocks of 2048 bytes; a part block at its end would be burnt padded, so
// such a file is refused as damaged, by the query and the check alike, saying why. An empty
// file holds nothing to copy.
TEST_P(PlainImageSizeTest, IsWholeBlocksOrRefused) {
    const fs::path image = dir.WriteFile("image.img", std::string(GetParam().bytes, 'x'));
    // Zero is divisible by 2048, so the empty file has to be singled out or it would count as
    // whole.
    const bool empty = GetParam().bytes == 0;
    const bool whole = GetParam().bytes % 2048 == 0 && !empty;
    PYQ_DMGFileHandler handler(Q(image));
    EXPECT_EQ(handler.setupDMGInfo(), whole);
    // Query and check run one after the other on the same handler and have to agree, so a refusal
    // by the first is not forgotten by the second.
    EXPECT_EQ(handler.prepareAndVerify(), whole);
    EXPECT_EQ(handler.totalBlocks(), GetParam().blocks);
    EXPECT_EQ(handler.isDVDCD_ISOFile(), whole);
    if (whole)
        return;
    // The two refusals differ: an empty file is unreadable, one with a part block at its end has a
    // size that cannot be copied.
    EXPECT_EQ(handler.failure(),
              empty ? DiskImageFailure::kUnreadable : DiskImageFailure::kPartBlock);
    const std::string reason = empty ? "image.img is empty"
                                     : std::to_string(GetParam().bytes) +
                                           " bytes are not a whole number of 2048-byte blocks";
    // The same words have to reach both the log and refusalReason, and the code is non-zero so
    // that callers can tell the refusal from success.
    EXPECT_NE(Log().find(reason), std::string::npos) << Log();
    EXPECT_NE(handler.refusalReason().toStdString().find(reason), std::string::npos);
    EXPECT_NE(handler.refusalCode(), 0);
    EXPECT_FALSE(handler.mountDMG(false));
}

// The sizes sit around the block limits: 2560 bytes are one block and a sector, 2049 one block and
// a byte, 4095 a byte short of two, and 720917 is 352 blocks and 21 bytes. 1056 sectors are
// 540,672 bytes, exactly 264 blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, PlainImageSizeTest,
                         ::testing::Values(SizeCase{"FiveSectors", 5 * 512, 0},
                                           SizeCase{"Empty", 0, 0},
                                           SizeCase{"ThousandFiftySixSectors", 1056 * 512, 264},
                                           SizeCase{"OneByte", 1, 0},
                                           SizeCase{"PartSector", 4 * 512 + 1, 0},
                                           SizeCase{"PartBlockAfter352Blocks", 720917, 0},
                                           SizeCase{"ABlockAndAByteShort", 2 * 2048 - 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DMGFileHandlerTest, UdifSectorCountGivesBlocks) {
    const fs::path image =
        Udif("image.dmg", Disk("disk.raw", 1056), {"--chunks", "zlib", "--chunk-sectors", "64"});
    PYQ_DMGFileHandler handler(Q(image));
    ASSERT_TRUE(handler.setupDMGInfo());
    EXPECT_EQ(handler.totalBlocks(), 264u);
}

TEST_F(DMGFileHandlerTest, DescribesAOneTrackDataDisc) {
    const fs::path image = dir.WriteFile("image.img", std::string(1056 * 512, 'x'));
    PYQ_DMGFileHandler handler(Q(image));
    ASSERT_TRUE(handler.prepareAndVerify());
    GDT_DiscInfo* info = nullptr;
    handler.GetDMGImageInfo(&info);
    ASSERT_NE(info, nullptr);
    // The description is allocated for the caller, who releases it with free. The owner is set up
    // before the checks, so the memory is released on leaving the test.
    const std::unique_ptr<GDT_DiscInfo, decltype(&std::free)> owned(info, &std::free);
    EXPECT_EQ(info->freeBlocks, 0u);
    EXPECT_EQ(info->usedBlocks, 264u);
    EXPECT_EQ(info->discType, 0);
    EXPECT_EQ(info->discStatus, 1);
    EXPECT_EQ(info->bRewritable, 0);
    EXPECT_EQ(info->mediaType, 3);
    EXPECT_EQ(info->dvdSpec, 0);
    EXPECT_EQ(info->dvdUsedSpaceFlags, 0u);
    EXPECT_EQ(info->audioTrackCount, 0);
    // With a single track in a single session, the largest session, the largest track and the used
    // space are the same 264 blocks.
    EXPECT_EQ(info->maxSessionBlocks, 264u);
    EXPECT_EQ(info->maxTrackBlocks, 264u);
    EXPECT_EQ(info->sessionCount, 1);
    EXPECT_EQ(info->trackCount, 1);
    EXPECT_EQ(info->tracks[0].sessionIdx, 1);
    EXPECT_EQ(info->tracks[0].trackIdx, 1);
    EXPECT_EQ(info->tracks[0].mode, 8);
    EXPECT_EQ(info->tracks[0].startLBA, 0u);
    EXPECT_EQ(info->tracks[0].length, 264u);
    handler.GetDMGImageInfo(nullptr);  // nothing to store through
}

// The engine reads a checked image as raw 2048-byte blocks, the file's own bytes.
TEST_F(DMGFileHandlerTest, ThePlainImageReadsAsWholeBlocksThroughTheEngine) {
    const fs::path image = Disk("eight.img", 8);
    PYQ_DMGFileHandler handler(Q(image));
    ASSERT_TRUE(handler.prepareAndVerify());
    ASSERT_EQ(handler.totalBlocks(), 2u);
    // The handler supplies what the engine's reader needs, the path and the number of blocks. This
    // is the step where a wrong count would cut the copy or run past the end.
    DPM_RawDataFile reader(handler.rawDiskPath().toUtf8().constData(), 2048, handler.totalBlocks(),
                           0, 2048);
    uint16_t blockSize = 0;
    ASSERT_EQ(reader.PrepareAll(&blockSize, nullptr, nullptr), 2u);
    // Filled with a value of its own first, so that a block reported as delivered but not written
    // would show in the comparison.
    std::string blocks(2 * 2048, '\x55');
    uint32_t delivered = 0;
    ASSERT_EQ(reader.NextBlocks(blocks.data(), static_cast<uint32_t>(blocks.size()), 2, &delivered),
              0);
    ASSERT_EQ(delivered, 2u);
    EXPECT_EQ(blocks, ReadFile(image));
}

// `head` is the whole content of the file. `is2048` and `encrypted` are judged separately, as a
// raw image can be neither.
struct ToastCase {
    const char* name;
    std::string head;
    bool is2048;
    bool encrypted;
};

// The twelve bytes that open a raw CD sector: zero, ten times 0xFF, zero. The zeros are given with
// an explicit length, because a plain literal would end at the first one.
std::string Sync() {
    return std::string("\x00", 1) + std::string(10, '\xff') + std::string("\x00", 1);
}

class ToastTest : public DiskImageTest, public ::testing::WithParamInterface<ToastCase> {};

TEST_P(ToastTest, TellsTheSectorKindFromTheFirstBytes) {
    const fs::path image = dir.WriteFile("image.toast", GetParam().head);
    PYQ_DMGFileHandler handler(Q(image));
    // The name alone makes it a Toast image, even when the file is empty; the bytes decide just
    // about the sector kind and the encryption.
    EXPECT_TRUE(handler.isToastFile());
    EXPECT_EQ(handler.isToast2048File(), GetParam().is2048);
    EXPECT_EQ(handler.isEncrypted(), GetParam().encrypted);
}

// After the sync come minute, second, frame and mode. A raw disc starts at 00:02:00, so 00 02 00
// is accepted with mode 1 or 2, while a sync followed by 00 02 01 counts as scrambled. Without a
// sync, or with too few bytes to compare, the image passes as 2048-byte blocks.
INSTANTIATE_TEST_SUITE_P(
    Heads, ToastTest,
    ::testing::Values(
        ToastCase{"NoSync", std::string(4096, 'd'), true, false},
        ToastCase{"SyncAtTwoSeconds",
                  Sync() + std::string("\x00\x02\x00\x01", 4) + std::string(2340, 'd'), false,
                  false},
        ToastCase{"SyncAtTwoSecondsModeTwo",
                  Sync() + std::string("\x00\x02\x00\x02", 4) + std::string(2340, 'd'), false,
                  false},
        ToastCase{"SyncElsewhereIsScrambled",
                  Sync() + std::string("\x00\x02\x01\x01", 4) + std::string(2340, 'd'), false,
                  true},
        ToastCase{"ShorterThanTheComparedBytes", Sync() + std::string("\x00", 1), true, false},
        ToastCase{"Empty", std::string(), true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DMGFileHandlerTest, ToastExtensionInCapitalsIsAToastImage) {
    const fs::path image = dir.WriteFile("X.TOAST", std::string(2048, 'd'));
    PYQ_DMGFileHandler handler(Q(image));
    EXPECT_TRUE(handler.isToastFile());
    // The last extension counts, so ".toast.dmg" is no Toast image. These two handlers get paths
    // without a file behind them.
    EXPECT_FALSE(PYQ_DMGFileHandler(Q(dir.Path() / "x.toast.dmg")).isToastFile());
    EXPECT_TRUE(PYQ_DMGFileHandler(Q(dir.Path() / "missing.toast")).isToast2048File());
}

// `bytes` are the file's whole content, with the mark of an encrypted image at one end or the
// other.
struct EncryptedCase {
    const char* name;
    std::string bytes;
};

class EncryptedImageTest : public DiskImageTest,
                           public ::testing::WithParamInterface<EncryptedCase> {};

// Encrypted images are refused; no pass phrase is kept, logged or handed to a tool.
TEST_P(EncryptedImageTest, IsRefusedAndNeverTakesAPassPhrase) {
    const fs::path image = dir.WriteFile("image.dmg", GetParam().bytes);
    TaskRecorder tool;
    PYQ_DMGFileHandler handler(Q(image));
    // The explicit check and the stored answer are asked in turn and have to agree before the
    // steps that must be refused.
    EXPECT_TRUE(handler.checkDMGEncryption());
    EXPECT_TRUE(handler.isEncrypted());
    EXPECT_FALSE(handler.setupDMGInfo());
    // A pass phrase is turned down for an encrypted image, and the check afterwards still refuses
    // it, so offering one changes nothing.
    EXPECT_FALSE(handler.setPassword(QStringLiteral("hunter2-secret")));
    EXPECT_FALSE(handler.prepareAndVerify());
    EXPECT_FALSE(handler.mountDMG(false));
    EXPECT_TRUE(tool.runs().empty());
    // Searches for the start of the phrase, so that a shortened copy in the log would be found
    // too.
    EXPECT_EQ(Log().find("hunter2"), std::string::npos);
    EXPECT_TRUE(TempFiles().empty());
}

// The mark is eight bytes long and reads differently at the two ends. The third file is nothing
// but the mark, the smallest that can be recognised.
INSTANTIATE_TEST_SUITE_P(
    Marks, EncryptedImageTest,
    ::testing::Values(EncryptedCase{"TrailerMark", std::string(4096, 'e') + "cdsaencr"},
                      EncryptedCase{"HeaderMark", "encrcdsa" + std::string(4096, 'e')},
                      EncryptedCase{"OnlyTheMark", "cdsaencr"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DMGFileHandlerTest, NotEncryptedWithoutAMark) {
    // One byte short of the mark, then the mark with a byte on either side: it counts at the very
    // end of the file and not somewhere near it. A path without a file and an empty path answer no
    // as well.
    EXPECT_FALSE(PYQ_DMGFileHandler(Q(dir.WriteFile("a.dmg", "cdsaenc"))).isEncrypted());
    EXPECT_FALSE(PYQ_DMGFileHandler(Q(dir.WriteFile("b.dmg", "xcdsaencrx"))).isEncrypted());
    EXPECT_FALSE(PYQ_DMGFileHandler(Q(dir.Path() / "missing.dmg")).isEncrypted());
    EXPECT_FALSE(PYQ_DMGFileHandler(QString()).checkDMGEncryption());
    // A plain image's pass phrase is ignored: the query answers as without one.
    PYQ_DMGFileHandler plain(Q(Disk("plain.iso", 4)));
    EXPECT_TRUE(plain.setPassword(QStringLiteral("unused")));
}

TEST_F(DMGFileHandlerTest, NeedsTimeToVerifyAboveTenMebibytes) {
    const fs::path image = dir.Path() / "big.dmg";
    // Exactly ten mebibytes do not count as large; one byte more does. The size is all that
    // matters, so the files need no content.
    SetSize(image, 10485760);
    EXPECT_FALSE(PYQ_DMGFileHandler(Q(image)).needTimeToVerify());
    SetSize(image, 10485761);
    EXPECT_TRUE(PYQ_DMGFileHandler(Q(image)).needTimeToVerify());
    SetSize(image, (uint64_t{5} << 30) + 1);  // sparse, beyond 32 bits
    EXPECT_TRUE(PYQ_DMGFileHandler(Q(image)).needTimeToVerify());
    // The link's own size counts, not its target's.
    fs::create_symlink(image, dir.Path() / "link.dmg");
    // A symbolic link's own size is the length of the path it holds, far below the limit, although
    // it leads to a file of five gibibytes.
    EXPECT_FALSE(PYQ_DMGFileHandler(Q(dir.Path() / "link.dmg")).needTimeToVerify());
    EXPECT_FALSE(PYQ_DMGFileHandler(QString()).needTimeToVerify());
}

// A FIFO named like an image would block whoever opens it; it is no image at all.
TEST_F(DMGFileHandlerTest, AFifoIsNoImageAndNeverBlocks) {
    // Both names are tried because a Toast image has its first bytes read and a DMG is searched
    // for marks and a trailer, each a place where the pipe could be opened.
    for (const char* name : {"pipe.dmg", "pipe.toast"}) {
        const fs::path fifo = dir.Path() / name;
        // No one opens the writing end, so a plain open for reading would wait forever and the
        // test would hang instead of failing.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        PYQ_DMGFileHandler handler(Q(fifo));
        EXPECT_FALSE(handler.isEncrypted());
        EXPECT_FALSE(handler.setupDMGInfo());
        EXPECT_FALSE(handler.prepareAndVerify());
    }
}

TEST_F(DMGFileHandlerTest, WithoutAPathEverythingAnswersNo) {
    TaskRecorder tool;
    // Braces, since with parentheses the line would declare a function that takes a QString and
    // not a handler.
    PYQ_DMGFileHandler handler{QString()};
    EXPECT_TRUE(handler.filePath().isEmpty());
    EXPECT_FALSE(handler.setupDMGInfo());
    EXPECT_FALSE(handler.prepareAndVerify());
    EXPECT_FALSE(handler.mountDMG(false));
    EXPECT_FALSE(handler.unmountDMG());
    // The block count stays at zero after the refused query and check, so a caller that uses it
    // regardless copies nothing.
    EXPECT_EQ(handler.totalBlocks(), 0u);
    EXPECT_TRUE(tool.runs().empty());
}

}  // namespace dmgfilehandlertest
