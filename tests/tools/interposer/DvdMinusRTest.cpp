// DVD-R written incrementally in fixed packets by growisofs, xorriso and cdrskin: sessions left
// open stay open, and every session reads back.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

// The bytes of `path` in the ISO 9660 session at `start` of the exported disc.
std::string ExtractedFile(const std::filesystem::path& exported, uint32_t start,
                          const std::string& path) {
    // Option -T makes isoinfo take the volume descriptors of the session at that block, and -R
    // looks the path up by its Rock Ridge name. The exit code is not checked: a failed extraction
    // shows up as a mismatch in the caller's comparison.
    return isotest::RunTool({"isoinfo", "-R", "-i", (exported / "disc.iso").string(), "-T",
                             std::to_string(start), "-x", path})
        .output;
}

// Each line is searched as a plain substring, so the column spacing of dvd+rw-mediainfo is part of
// what is expected. A failed ASSERT leaves this helper only; the calling test carries on.
void ExpectInfo(const EmulatedDrives& drives, const std::vector<std::string>& lines) {
    const auto info = drives.Run({"dvd+rw-mediainfo", kDrive});
    ASSERT_EQ(info.exitCode, 0) << Output(info);
    for (const std::string& line : lines)
        EXPECT_NE(info.output.find(line), std::string::npos) << line << "\n" << info.output;
}

// Two folders: one file of patterned bytes, one short text.
struct TwoFolders {
    std::filesystem::path first, second;
    std::string firstBytes, secondBytes;
};

TwoFolders MakeTwoFolders(const EmulatedDrives& drives) {
    TwoFolders f{drives.Dir() / "one", drives.Dir() / "two", std::string(300000, '\0'),
                 "second session\n"};
    // Each 4096-byte chunk is the one before it plus one: byte 1 is 7, byte 4096 is (28672 + 1) &
    // 0xFF = 1 and byte 4097 is 8. A chunk read from the wrong place therefore fails the
    // comparison, which a constant fill would let through.
    for (size_t i = 0; i < f.firstBytes.size(); ++i)
        f.firstBytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    std::filesystem::create_directories(f.first);
    std::filesystem::create_directories(f.second);
    std::ofstream(f.first / "a.bin", std::ios::binary) << f.firstBytes;
    std::ofstream(f.second / "b.txt", std::ios::binary) << f.secondBytes;
    return f;
}

// The exported disc's session at `start` holds both folders' files, byte for byte.
void ExpectBothFolders(const EmulatedDrives& drives, const std::optional<uint32_t>& start,
                       const TwoFolders& f, const std::string& firstPath,
                       const std::string& secondPath) {
    // The start comes from parsing a tool's text and may be absent, so it has to be tested before
    // the dereferences below.
    ASSERT_TRUE(start);
    const auto exported = drives.Export(0);
    ASSERT_FALSE(exported.empty());
    EXPECT_EQ(ExtractedFile(exported, *start, firstPath), f.firstBytes);
    EXPECT_EQ(ExtractedFile(exported, *start, secondPath), f.secondBytes);
}

TEST(DvdMinusR, GrowisofsStartsAndAppendsSessions) {
    EmulatedDrives drives{{"dvd-recorder", "medium blank dvd-r"}};
    const TwoFolders f = MakeTwoFolders(drives);
    const auto first = drives.Run({"growisofs", "-Z", kDrive, "-R", "-J", f.first.string()});
    ASSERT_EQ(first.exitCode, 0) << Output(first);
    // The count includes the empty open session that follows the written one, so one write gives 2
    // and the append below gives 3.
    ExpectInfo(drives, {"Mounted Media:         11h, DVD-R Sequential",
                        "Disc status:           appendable", "Number of Sessions:    2"});
    const auto firstExport = drives.Export(0);
    ASSERT_FALSE(firstExport.empty());
    EXPECT_EQ(ExtractedFile(firstExport, 0, "/a.bin"), f.firstBytes);

    // With -M growisofs merges the earlier session's tree into the new one, which needs the disc
    // still appendable after -Z.
    const auto second = drives.Run({"growisofs", "-M", kDrive, "-R", "-J", f.second.string()});
    ASSERT_EQ(second.exitCode, 0) << Output(second);
    ExpectInfo(drives, {"Disc status:           appendable", "Number of Sessions:    3"});
    const auto info = drives.Run({"dvd+rw-mediainfo", kDrive});
    // Both files are looked up from the second session's start, so a.bin is found only if the
    // merge carried it over.
    ExpectBothFolders(drives, NumberAfter(info.output, "Multi-session Info:    #2@"), f, "/a.bin",
                      "/b.txt");
}

TEST(DvdMinusR, XorrisoWritesTwoSessions) {
    EmulatedDrives drives{{"dvd-recorder", "medium blank dvd-r"}};
    const TwoFolders f = MakeTwoFolders(drives);
    // The second run loads the first session's tree through -dev before it maps its own folder, so
    // its commit describes both.
    for (const auto& [folder, name] : {std::pair{f.first, "/one"}, std::pair{f.second, "/two"}}) {
        const auto run = drives.Run(
            {"xorriso", "-dev", "mmc:" + kDrive, "-map", folder.string(), name, "-commit"});
        ASSERT_EQ(run.exitCode, 0) << Output(run);
    }
    // The drive's last session holds both folders.
    const auto toc =
        drives.Run({"xorriso", "-indev", "mmc:" + kDrive, "-toc", "-find", "/", "-type", "f"});
    // Here the count is 2, since xorriso lists the written sessions without the open one.
    for (const char* line :
         {"is written , is appendable", "2 sessions", "'/one/a.bin'", "'/two/b.txt'"})
        EXPECT_NE(toc.output.find(line), std::string::npos) << line << "\n" << Output(toc);
    ExpectBothFolders(drives, NumberAfter(toc.output, "ISO session  :   2 ,"), f, "/one/a.bin",
                      "/two/b.txt");
}

TEST(DvdMinusR, CdrskinMultiLeavesTheDiscAppendable) {
    EmulatedDrives drives{{"dvd-recorder", "medium blank dvd-r"}};
    const auto iso = MakeIso(drives.Dir(), "FIRST", 300000);
    // The same image goes on twice as plain track data, so only the disc's state is checked:
    // -multi must leave it appendable with 2 sessions counted, then 3.
    for (int session = 1; session <= 2; ++session) {
        const auto run =
            drives.Run({"cdrskin", "dev=" + kDrive, "gracetime=0", "-multi", iso.string()});
        ASSERT_EQ(run.exitCode, 0) << session << Output(run);
        ExpectInfo(drives, {"Disc status:           appendable",
                            "Number of Sessions:    " + std::to_string(session + 1)});
    }
}

}  // namespace
}  // namespace tooltest
