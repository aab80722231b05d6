// UDF images made by imagetool from a fixture tree made at test time, read back by
// independent readers: udfinfo, 7z, isoinfo, and Python's CRC-16.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Engine/DPMs/UDF/DPM_UDF.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/DPMs/UDF/UdfTestImage.h"
#include "tests/support/Pattern.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using byteorder::LoadLE16;
using isotest::RunTool;

// The literal is split after \x9F because a hex escape takes every hex digit that follows it, and
// the "e" of the name would be read as part of the byte.
const char kUnicodeName[] =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE6\x97\xA5\xE6\x9C\xAC.txt";
// 124 characters: 100 letters plus a 24-character tail.
const std::string kLongName = std::string(100, 'L') + " with spaces, commas.txt";

// The images are made once for the suite and only read by the tests; whatever a test writes goes
// under its own name in the shared directory.
class UdfRoundTrip : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        // Both trees hold six files and five directories, counting the root.
        // UdfinfoDescribesEachForm expects these numbers, so a file added here changes its table
        // too.
        for (const char* tree : {"small", "large"}) {
            const std::string root = std::string(tree) + "/";
            dir_->WriteFile(root + "docs/readme.txt", "hello\n");
            dir_->WriteFile(root + "docs/nested/deeper/leaf.txt", "leaf\n");
            dir_->WriteFile(root + "docs/nested/" + kUnicodeName, "unicode\n");
            dir_->WriteFile(root + "empty.txt", "");
            dir_->WriteFile(root + kLongName, "long\n");
            dir_->WriteFile(root + "big.bin", testsupport::Pattern(3u << 20));
            fs::create_directories(dir_->Path() / tree / "emptydir");
        }
        // Only the large tree gets this seventh file. At 1.5 GiB it is longer than one UDF extent
        // can be, since an allocation descriptor keeps the length in 30 bits, so the file needs
        // several extents.
        const auto sparse = dir_->WriteFile("large/sparse.bin", "head");
        fs::resize_file(sparse, 3ull << 29);  // 1.5 GiB, mostly holes
        Make("udf102", "large", {"--format", "16"});
        Make("udf150", "small", {"--format", "32"});
        Make("dvd", "small", {"--format", "64"});
        Make("start1000", "small", {"--format", "16", "--start", "1000"});
    }
    static void TearDownTestSuite() { delete dir_; }

    static fs::path Source(const std::string& tree) { return dir_->Path() / tree; }
    static fs::path Image(const std::string& name) { return dir_->Path() / (name + ".img"); }

    // A failed ASSERT returns from this function alone: SetUpTestSuite goes on to the next image,
    // and the tests that need the missing one fail by themselves.
    static void Make(const std::string& name, const std::string& tree,
                     std::vector<std::string> options) {
        std::vector<std::string> argv = {isotest::ImagetoolPath().string(), "image", "--title",
                                         "Fixture"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(Source(tree).string());
        argv.push_back(Image(name).string());
        auto r = RunTool(argv);
        ASSERT_EQ(r.exitCode, 0) << r.errors;
    }

    // Static because gtest builds a new fixture object for each test, while the set-up runs once.
    static testsupport::TempDir* dir_;
};

testsupport::TempDir* UdfRoundTrip::dir_ = nullptr;

// The image of a later session placed where it lies on the disc.
fs::path AtSector(const fs::path& image, uint32_t start, const fs::path& out) {
    std::ifstream in(image, std::ios::binary);
    std::ofstream o(out, std::ios::binary);
    // Seeking past the end of the new file leaves a gap that reads as zeros: start 1000 puts the
    // image at byte 2,048,000. The widening comes before the multiplication, as 32 bits would
    // overflow from sector 2,097,152 on.
    o.seekp(std::streamoff{start} * 2048);
    o << in.rdbuf();
    return out;
}

// The counts are text because they are pasted into the "key=value" lines looked for in udfinfo's
// output.
struct UdfinfoCase {
    const char* image;
    const char* revision;
    uint32_t start;
    const char* files;
    const char* dirs;
};

TEST_F(UdfRoundTrip, UdfinfoDescribesEachForm) {
    const UdfinfoCase cases[] = {
        {"udf102", "1.02", 0, "7", "5"},
        {"udf150", "1.50", 0, "6", "5"},
        {"dvd", "1.02", 0, "6", "5"},
        {"start1000", "1.02", 1000, "6", "5"},
    };
    for (const UdfinfoCase& c : cases) {
        std::vector<std::string> argv = {"udfinfo"};
        fs::path image = Image(c.image);
        if (c.start != 0) {
            argv.push_back("--startblock=" + std::to_string(c.start));
            image = AtSector(image, c.start, dir_->Path() / "placed.img");
        }
        argv.push_back(image.string());
        auto r = RunTool(argv);
        ASSERT_EQ(r.exitCode, 0) << c.image << r.errors;
        // A later session's partition starts at 257, so it spans the earlier sessions and
        // this session's own descriptors.
        EXPECT_EQ(r.errors,
                  c.start ? "udfinfo: Warning: Partition Space overlaps with other blocks\n" : "")
            << c.image;
        // The newlines on both sides make the whole line match: without them "vid=Fixture" would
        // be found inside "lvid=Fixture", and "numfiles=6" inside "numfiles=60".
        for (const std::string& line :
             {std::string("udfrev=") + c.revision, std::string("numfiles=") + c.files,
              std::string("numdirs=") + c.dirs, std::string("integrity=closed"),
              std::string("accesstype=readonly"), std::string("softwriteprotect=yes"),
              std::string("hardwriteprotect=yes"), std::string("lvid=Fixture"),
              std::string("vid=Fixture"), std::string("fsid=Fixture")})
            EXPECT_NE(r.output.find("\n" + line + "\n"), std::string::npos)
                << c.image << ": " << line << "\n"
                << r.output;
    }
}

TEST_F(UdfRoundTrip, SevenZipExtractsTheSameTree) {
    for (const auto& [image, tree] : std::map<std::string, std::string>{
             {"udf102", "large"}, {"udf150", "small"}, {"dvd", "small"}}) {
        const fs::path out = dir_->Path() / ("7z-" + image);
        // The type is forced because the image also holds an ISO 9660 volume, which 7z could open
        // instead.
        auto r = RunTool({"7z", "x", "-tUdf", "-y", "-o" + out.string(), Image(image).string()});
        ASSERT_EQ(r.exitCode, 0) << image << r.output;
        // diff -r reports names present on one side only as well as differing contents, so a lost
        // emptydir or an extra file fails too.
        auto diff = RunTool({"diff", "-r", Source(tree).string(), out.string()});
        EXPECT_EQ(diff.exitCode, 0) << image << diff.output;
        // Frees the space before the next image; the large tree takes over 1.5 GiB once extracted.
        fs::remove_all(out);
    }
}

// The README's ISO 9660 identifier carries its version, as every ISO file identifier does: the
// readers that take a name as it stands find it under "README.TXT;1", those that drop the
// version under "README.TXT".
TEST_F(UdfRoundTrip, IsoReadersReadTheReadme) {
    constexpr char kText[] = "Please read this CD in a system with UDF reader driver.";
    auto list = RunTool({"isoinfo", "-l", "-i", Image("udf150").string()});
    ASSERT_EQ(list.exitCode, 0) << list.errors;
    // 55 is the length of kText in bytes, shown in the size column.
    EXPECT_NE(list.output.find("55 "), std::string::npos) << list.output;
    // isoinfo prints the extent's sector and then the flags: the text lies at sector 24, and flags
    // 00 mean a plain, visible file.
    EXPECT_NE(list.output.find("[     24 00]  README.TXT;1"), std::string::npos) << list.output;
    auto text = RunTool({"isoinfo", "-i", Image("udf150").string(), "-x", "/README.TXT;1"});
    EXPECT_EQ(text.output, kText);
    const fs::path xorrisoOut = dir_->Path() / "readme-xorriso.txt";
    // xorriso refuses to copy files out to disk unless osirrox is turned on.
    auto extracted = RunTool({"xorriso", "-osirrox", "on", "-indev", Image("udf150").string(),
                              "-extract", "/README.TXT", xorrisoOut.string()});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output << extracted.errors;
    EXPECT_EQ(testsupport::ReadFile(xorrisoOut), kText);
    const fs::path sevenOut = dir_->Path() / "readme-7z";
    auto seven = RunTool({"7z", "x", "-tIso", "-y", "-o" + sevenOut.string(),
                          Image("udf150").string(), "README.TXT"});
    ASSERT_EQ(seven.exitCode, 0) << seven.output;
    EXPECT_EQ(testsupport::ReadFile(sevenOut / "README.TXT"), kText);
}

// The README volume: a title of 32 d-characters is kept whole, the expiration and effective
// dates are left zero, and every directory record's zone byte is 0.
TEST_F(UdfRoundTrip, ReadmeVolumeKeepsItsFieldsAsLaidDown) {
    const udftest::TimeZone zone("Europe/Paris");  // a zone byte that is not 0 already
    const char* title = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    auto tree = udftest::MakeTree(title);
    const udftest::Image img = udftest::Make(tree.get(), DPM_UDF::kRevision102);
    const fs::path path = dir_->Path() / "readme-volume.img";
    {
        // The inner scope closes the stream, so the whole image is on disk before isoinfo opens
        // it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(img.bytes.data()),
                  static_cast<std::streamsize>(img.bytes.size()));
    }
    auto info = RunTool({"isoinfo", "-d", "-i", path.string()});
    ASSERT_EQ(info.exitCode, 0) << info.errors;
    EXPECT_NE(info.output.find(std::string("Volume id: ") + title + "\n"), std::string::npos)
        << info.output;
    const uint8_t* pvd = img.Sector(16);
    // The volume identifier is 32 bytes at offset 40, so this title fills it and leaves no
    // padding.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd) + 40, 32), title);
    // Two dates of 17 bytes each, 847 to 863 and 864 to 880. They must be binary zeros; the digit
    // '0' would fail.
    for (size_t b = 847; b < 881; ++b)
        EXPECT_EQ(pvd[b], 0) << "expiration and effective dates, byte " << b;
    // The root's record starts at byte 156 of the descriptor, its date at 18 within the record,
    // and the zone is the seventh byte of that date.
    EXPECT_EQ(pvd[156 + 18 + 6], 0) << "root record's zone";
    const uint8_t* root = img.Sector(23);
    // The first byte of a record is its length and leads to the next one. A zero length would
    // check the same record again and pass, hence the ASSERT.
    for (size_t at = 0, n = 0; n < 3; ++n, at += root[at]) {
        ASSERT_GT(root[at], 0u) << "record " << n;
        EXPECT_EQ(root[at + 18 + 6], 0) << "record " << n << "'s zone";
    }
}

TEST_F(UdfRoundTrip, EveryCrcIsTheItuCrcPythonComputes) {
    // The descriptors and the partition header lie in the first sectors: the image itself is
    // larger than a gigabyte.
    std::string image(8u << 20, '\0');
    std::ifstream(Image("udf102"), std::ios::binary).read(image.data(), std::streamsize(image.size()));
    std::ostringstream lines;
    std::vector<uint16_t> stored;
    // Adds the stored CRC to one list and the bytes it covers, those after the 16-byte tag, to the
    // other as a line of hex. Both grow together, so line n of the Python output belongs to
    // stored[n].
    auto tag = [&](size_t at) {
        const auto* d = reinterpret_cast<const uint8_t*>(image.data()) + at;
        const uint16_t crcLength = LoadLE16(d + 10);
        stored.push_back(LoadLE16(d + 8));
        for (size_t i = 0; i < crcLength; ++i) {
            static const char hex[] = "0123456789abcdef";
            lines << hex[d[16 + i] >> 4] << hex[d[16 + i] & 15];
        }
        lines << '\n';
    };
    for (size_t s : {32, 33, 34, 35, 36, 37, 48, 49, 50, 51, 52, 53, 64, 65, 256})
        tag(s * 2048);
    // The partition header (up to the file data, whose first sector says another block):
    // every entry and its embedded identifier descriptors.
    for (size_t s = 261;; ++s) {
        ASSERT_LE((s + 1) * 2048, image.size()) << "the partition header runs past the read";
        const auto* fe = reinterpret_cast<const uint8_t*>(image.data()) + s * 2048;
        const uint16_t id = LoadLE16(fe);
        if (byteorder::LoadLE32(fe + 12) != s - 261 || (id != 256 && id != 8 && id != 261))
            break;
        tag(s * 2048);
        // The low three bits of the ICB flags say where the data lies; 3 means inside the entry
        // itself, and only then are there embedded descriptors to walk.
        if (LoadLE16(fe) != 261 || (LoadLE16(fe + 34) & 7) != 3)
            continue;
        const uint32_t ad = byteorder::LoadLE32(fe + 172);
        // Starting at 176 relies on entries without extended attributes, which would come before
        // the embedded data.
        for (size_t at = 176; at < 176 + ad;) {
            tag(s * 2048 + at);
            // An identifier descriptor has 38 fixed bytes plus the name, whose length is at byte
            // 19, rounded up to a multiple of 4: a name of 11 bytes gives 49, so the step is 52.
            at += (38 + fe[at + 19] + 3) / 4 * 4;
        }
    }
    const fs::path input = dir_->Path() / "crc-input.txt";
    // The temporary stream closes at the end of this statement, before Python opens the file.
    std::ofstream(input) << lines.str();
    auto r =
        RunTool({"python3", "-c",
                 "import binascii,sys\n"
                 "for l in open(sys.argv[1]): print(binascii.crc_hqx(bytes.fromhex(l.strip()), 0))",
                 input.string()});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    std::istringstream in(r.output);
    size_t n = 0;
    for (uint32_t crc; in >> crc; ++n) {
        ASSERT_LT(n, stored.size());
        EXPECT_EQ(crc, stored[n]) << "descriptor " << n;
    }
    // Catches output that ends early, which the loop above would accept.
    EXPECT_EQ(n, stored.size());
    // The fixed sectors give 15 descriptors, so this fails if the walk from sector 261 stopped at
    // once and checked next to nothing.
    EXPECT_GT(n, 30u);
}

}  // namespace
