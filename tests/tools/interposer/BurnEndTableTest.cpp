// Every way a burn can end short, on every kind of project imagetool burns: the last line, the
// disc's sentence and what cdrdao finds on the disc agree. A write error at the first, a middle
// and the last block; Cancel while preparing, before the first block, midway and while closing.
// On CD-R for every project, and on DVD-R, DVD+RW and DVD+R DL for a closed data disc.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

struct Files {
    std::string folder, iso, first, second;
};

Files MakeFiles(const std::filesystem::path& dir) {
    Files files;
    const auto folder = dir / "folder";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "numbers.bin") << std::string(1500000, '7');
    files.folder = folder.string();
    files.iso = MakeIso(dir, "COPIED", 1500000).string();
    std::string samples;
    files.first = MakeWav(dir, "first", 5, 440, &samples).string();
    files.second = MakeWav(dir, "second", 5, 660, &samples).string();
    return files;
}

struct Project {
    const char* name;
    std::vector<std::string> (*options)(const Files& files);
};

constexpr Project kProjects[] = {
    {"data_closed",
     [](const Files& f) -> std::vector<std::string> {
         return {"--format", "512", f.folder, "--close-disc"};
     }},
    {"data_session",
     [](const Files& f) -> std::vector<std::string> {
         return {"--format", "512", f.folder};
     }},
    {"audio_at_once",
     [](const Files& f) -> std::vector<std::string> {
         return {"--audio", f.first, f.second, "--sao", "--close-disc"};
     }},
    {"mixed_mode",
     [](const Files& f) -> std::vector<std::string> {
         return {"--audio", f.first, f.second, "--format", "256", f.folder, "--close-disc"};
     }},
    {"copy",
     [](const Files& f) -> std::vector<std::string> {
         return {"--copy", "iso:" + f.iso, "--close-disc"};
     }},
};

enum class End { kErrorFirst, kErrorMiddle, kErrorLast, kErrorGap, kCancel };

struct Ending {
    const char* name;
    End end;
    const char* cancelIn;  // for kCancel
    const char* result;    // the last line's word
};

constexpr Ending kEndings[] = {
    {"error_first_block", End::kErrorFirst, nullptr, "failed"},
    {"error_middle_block", End::kErrorMiddle, nullptr, "failed"},
    {"error_last_block", End::kErrorLast, nullptr, "failed"},
    {"cancel_preparing", End::kCancel, "preparing", "cancelled"},
    {"cancel_lead_in", End::kCancel, "lead-in", "cancelled"},
    {"cancel_writing", End::kCancel, "writing", "cancelled"},
    // Too late to stop anything: the disc is complete and says so.
    {"cancel_closing", End::kCancel, "closing", "completed"},
};

struct Case {
    Project project;
    Ending ending;
};

// A block of the gap the recorder writes itself before the data track of a mixed-mode disc
// written track at once: the failure is told, never a complete disc.
constexpr Ending kErrorInGap = {"error_in_gap", End::kErrorGap, nullptr, "failed"};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Project& p : kProjects) {
        for (const Ending& e : kEndings)
            cases.push_back({p, e});
        if (std::string(p.name) == "mixed_mode")
            cases.push_back({p, kErrorInGap});
    }
    return cases;
}

isotest::ToolResult Burn(const EmulatedDrives& drives, const std::vector<std::string>& project,
                         const char* cancelIn) {
    std::vector<std::string> argv = {isotest::ImagetoolPath().string(), "burn"};
    argv.insert(argv.end(), project.begin(), project.end());
    argv.insert(argv.end(), {"--to", "emulated:0"});
    if (cancelIn != nullptr)
        argv.insert(argv.end(), {"--cancel-in", cancelIn});
    return drives.Run(argv);
}

// cdrdao's disk-info value of `field`.
std::string DiskInfo(const std::string& info, const std::string& field) {
    const std::regex line(field + R"( *: ([^\n]*))");
    std::smatch m;
    return std::regex_search(info, m, line) ? m[1].str() : std::string("(missing)");
}

// The complete disc of the project: its last block (the exported blocks end there) and the
// first block of its second track's pre-gap (0 without one), from the exported cue sheet.
struct CompleteDisc {
    uint32_t last = 0;
    uint32_t secondGap = 0;
};

CompleteDisc BurnCompleteDisc(const Files& files, const Project& project) {
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"}};
    const auto run = Burn(drives, project.options(files), nullptr);
    EXPECT_EQ(run.exitCode, 0) << Output(run);
    const auto exported = drives.Export(0);
    EXPECT_FALSE(exported.empty());
    CompleteDisc disc;
    disc.last = static_cast<uint32_t>(std::filesystem::file_size(exported / "disc.bin") / 2352 - 1);
    std::ifstream cueFile(exported / "disc.cue");
    const std::string cue{std::istreambuf_iterator<char>(cueFile), {}};
    std::smatch m;
    if (std::regex_search(
            cue, m, std::regex(R"(TRACK 02[^\n]*\n(?:[^\n]*\n)*?\s*INDEX 00 (\d+):(\d+):(\d+))")))
        disc.secondGap =
            static_cast<uint32_t>((std::stoi(m[1]) * 60 + std::stoi(m[2])) * 75 + std::stoi(m[3]));
    return disc;
}

// What `make` answers for `key`, made the first time it answers without a failure.
template <typename T>
std::optional<T> Once(std::map<std::string, T>& kept, const std::string& key,
                      const std::function<T()>& make) {
    if (const auto found = kept.find(key); found != kept.end())
        return found->second;
    const T made = make();
    if (::testing::Test::HasFailure())
        return std::nullopt;
    return kept[key] = made;
}

// What the rows of a table of endings share: the files every row burns, read only, and what a
// burn that ends well writes, burnt once per project or medium, the first time a row needs it.
struct EndingFixtures {
    testsupport::TempDir dir;
    Files files = MakeFiles(dir.Path());
    std::map<std::string, CompleteDisc> complete;  // by project
    std::map<std::string, uint32_t> layouts;       // by DVD medium
};
template <typename Row>
using EndingTable = SharingTable<Row, EndingFixtures>;

class BurnEndTable : public EndingTable<Case> {};

TEST_P(BurnEndTable, TheResultSaysWhatTheDiscHolds) {
    const Case& c = GetParam();
    const Files& files = Shared().files;
    std::string fault;
    if (c.ending.end != End::kCancel) {
        const auto kept = Once<CompleteDisc>(Shared().complete, c.project.name,
                                             [&] { return BurnCompleteDisc(files, c.project); });
        ASSERT_TRUE(kept.has_value());
        const CompleteDisc complete = *kept;
        if (c.ending.end == End::kErrorGap)
            ASSERT_NE(complete.secondGap, 0u) << "no pre-gap before the second track";
        // A third of the way: inside the first track of every project here.
        const uint32_t block = c.ending.end == End::kErrorFirst    ? 0
                               : c.ending.end == End::kErrorMiddle ? complete.last / 3
                               : c.ending.end == End::kErrorGap    ? complete.secondGap
                                                                   : complete.last;
        fault = "\nwrite-error " + std::to_string(block) + " 3/0C/00";
    }
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r" + fault}};
    const auto run = Burn(drives, c.project.options(files), c.ending.cancelIn);
    const std::string out = run.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(\nresult (\w+))"))) << Output(run);
    EXPECT_EQ(m[1].str(), c.ending.result) << Output(run);
    EXPECT_EQ(run.exitCode == 0, std::string(c.ending.result) == "completed");
    const auto info = drives.Run({"cdrdao", "disk-info", "--device", kDrive});
    const std::string text = Output(info);
    const std::string empty = DiskInfo(text, "CD-R empty");
    const std::string appendable = DiskInfo(text, "Appendable");
    const std::string lastTrack = DiskInfo(text, "Last Track");

    std::smatch disc;
    const bool told = std::regex_search(out, disc, std::regex(R"(\ndisc 1: ([^\n]*))"));
    // A burn that did not complete always says what the disc holds.
    ASSERT_EQ(told, std::string(c.ending.result) != "completed") << Output(run);
    if (!told) {
        EXPECT_EQ(empty, "no") << text;
        return;
    }
    const std::string sentence = disc[1].str();
    std::smatch cut;
    if (sentence.starts_with("The disc is still blank")) {
        EXPECT_EQ(empty, "yes") << sentence << "\n" << text;
    } else if (sentence.starts_with("The disc is unfinished and unusable")) {
        EXPECT_EQ(empty, "no") << text;
        EXPECT_EQ(lastTrack, "0") << sentence << "\n" << text;
    } else if (std::regex_search(
                   sentence, cut,
                   std::regex(R"(^The disc is (closed with|appendable after a damaged session,) )"
                              R"(track (\d+)( and the tracks after it)? missing)"))) {
        // A track the writer never began: the disc ends with the one before.
        EXPECT_EQ(appendable, cut[1].str() == "closed with" ? "no" : "yes") << sentence << text;
        EXPECT_EQ(lastTrack, std::to_string(std::stoi(cut[2].str()) - 1)) << sentence << text;
    } else if (std::regex_search(
                   sentence, cut,
                   std::regex(R"(^The disc is (closed with|appendable after a damaged session,) )"
                              R"(track (\d+) cut short at block (-?\d+))"))) {
        EXPECT_EQ(empty, "no") << text;
        EXPECT_EQ(appendable, cut[1].str() == "closed with" ? "no" : "yes") << sentence << text;
        EXPECT_EQ(lastTrack, cut[2].str()) << sentence << "\n" << text;
        // The disc's blocks end where the sentence says the track was cut.
        const auto exported = drives.Export(0);
        ASSERT_FALSE(exported.empty());
        EXPECT_EQ(std::to_string(std::filesystem::file_size(exported / "disc.bin") / 2352),
                  cut[3].str())
            << sentence;
    } else {
        ADD_FAILURE() << "a sentence this table does not know: " << sentence;
    }
    // A write-once disc cannot be erased, and is not told to be.
    EXPECT_EQ(sentence.find("Erase"), std::string::npos) << sentence;
}

INSTANTIATE_TEST_SUITE_P(Endings, BurnEndTable, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(info.param.project.name) + "_" + info.param.ending.name;
});

// The same endings of a closed data disc on DVD media, read back by dvd+rw-mediainfo and the
// exported blocks: a write-once disc reserves its track, a DVD+RW is formatted as it begins.
struct DvdCase {
    const char* medium;  // the emulator's blank kind
    Ending ending;
};

std::vector<DvdCase> DvdCases() {
    std::vector<DvdCase> cases;
    for (const char* medium : {"dvd-r", "dvd+rw", "dvd+r-dl"})
        for (const Ending& e : kEndings)
            cases.push_back({medium, e});
    return cases;
}

// dvd+rw-mediainfo's value of `field`.
std::string MediaInfo(const std::string& info, const std::string& field) {
    const std::regex line(" " + field + R"(: *([^\n*]*))");
    std::smatch m;
    return std::regex_search(info, m, line) ? m[1].str() : std::string("(missing)");
}

// The blocks of an exported DVD, as many as it holds.
std::string ExportedBlocks(const EmulatedDrives& drives) {
    const auto exported = drives.Export(0);
    EXPECT_FALSE(exported.empty());
    return exported.empty() ? std::string() : testsupport::ReadFile(exported / "disc.iso");
}

bool ZeroFrom(const std::string& blocks, size_t first) {
    return first * 2048 >= blocks.size() ||
           blocks.find_first_not_of('\0', first * 2048) == std::string::npos;
}

// The blocks of the file system a complete burn of `project` writes to a `blank` DVD.
uint32_t DvdLayout(const std::vector<std::string>& project, const std::string& blank) {
    EmulatedDrives whole{{"dvd-recorder", blank}};
    const auto run = Burn(whole, project, nullptr);
    EXPECT_EQ(run.exitCode, 0) << Output(run);
    const auto layout = NumberAfter(
        isotest::RunTool({"isoinfo", "-d", "-i", (whole.Export(0) / "disc.iso").string()}).output,
        "Volume size is:");
    EXPECT_TRUE(layout.has_value());
    return layout.value_or(0);
}

// The disc of drive 0 in a recorder of its own, written by growisofs and read back as the ISO
// it was given.
void ExpectBurntAgainByGrowisofs(const EmulatedDrives& drives, const Files& files) {
    EmulatedDrives again{{"dvd-recorder", "medium blank dvd+rw"}};
    again.LoadMedium(0, drives.StatePath(0));
    const auto run =
        again.Run({"growisofs", "-use-the-force-luke", "-Z", kDrive + "=" + files.iso});
    ASSERT_EQ(run.exitCode, 0) << Output(run);
    const std::string iso = testsupport::ReadFile(files.iso);
    EXPECT_EQ(ExportedBlocks(again).substr(0, iso.size()), iso);
}

class DvdBurnEndTable : public EndingTable<DvdCase> {};

TEST_P(DvdBurnEndTable, TheResultSaysWhatTheDiscHolds) {
    const DvdCase& c = GetParam();
    const Files& files = Shared().files;
    const std::vector<std::string> project = {"--format", "512", files.folder, "--close-disc"};
    const std::string blank = std::string("medium blank ") + c.medium;
    std::string fault;
    if (c.ending.end != End::kCancel) {
        const auto layout =
            Once<uint32_t>(Shared().layouts, c.medium, [&] { return DvdLayout(project, blank); });
        ASSERT_TRUE(layout.has_value());
        const uint32_t block = c.ending.end == End::kErrorFirst    ? 0
                               : c.ending.end == End::kErrorMiddle ? *layout / 3
                                                                   : *layout - 1;
        fault = "\nwrite-error " + std::to_string(block) + " 3/0C/00";
    }
    EmulatedDrives drives{{"dvd-recorder", blank + fault}};
    const auto run = Burn(drives, project, c.ending.cancelIn);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.output, m, std::regex(R"(\nresult (\w+))"))) << Output(run);
    EXPECT_EQ(m[1].str(), c.ending.result) << Output(run);
    const std::string info = Output(drives.Run({"dvd+rw-mediainfo", kDrive}));
    const std::string status = MediaInfo(info, "Disc status");
    const std::string session = MediaInfo(info, "State of Last Session");
    std::smatch disc;
    const bool told = std::regex_search(run.output, disc, std::regex(R"(\ndisc 1: ([^\n]*))"));
    ASSERT_EQ(told, std::string(c.ending.result) != "completed") << Output(run);
    if (!told) {
        EXPECT_EQ(status, "complete") << info;
        return;
    }
    const std::string sentence = disc[1].str();
    const bool overwritable = c.medium == std::string("dvd+rw");
    std::smatch cut;
    if (sentence.starts_with("The disc is still blank") && overwritable && status != "blank") {
        // Formatted as the burn began, it holds nothing, and growisofs burns it anew.
        EXPECT_TRUE(ZeroFrom(ExportedBlocks(drives), 0)) << sentence;
        ExpectBurntAgainByGrowisofs(drives, files);
    } else if (sentence.starts_with("The disc is still blank")) {
        EXPECT_EQ(status, "blank") << sentence << "\n" << info;
    } else if (sentence.starts_with("The disc is unfinished and unusable")) {
        EXPECT_EQ(status, "appendable") << info;
        EXPECT_EQ(session, "incomplete") << info;
    } else if (std::regex_search(
                   sentence, cut,
                   std::regex(overwritable
                                  ? R"(^The burn stopped with track 1 (missing|cut short )"
                                    R"(at block (\d+)).*can be burnt again without being erased)"
                                  : R"(^The disc is closed with track 1 (missing|cut short )"
                                    R"(at block (\d+)))"))) {
        // One stop shows what every one says: growisofs burns the disc again as it is.
        if (overwritable && c.ending.end == End::kErrorMiddle)
            ExpectBurntAgainByGrowisofs(drives, files);
        else if (!overwritable)
            EXPECT_EQ(status, "complete") << sentence << "\n" << info;
        // What the disc holds ends where the sentence says.
        const std::string blocks = ExportedBlocks(drives);
        const size_t end = cut[1].str() == "missing" ? 0 : std::stoul(cut[2].str());
        EXPECT_TRUE(ZeroFrom(blocks, end)) << sentence;
        if (end > 0)
            EXPECT_FALSE(ZeroFrom(blocks, end - 1)) << sentence;
    } else {
        ADD_FAILURE() << "a sentence this table does not know: " << sentence;
    }
    EXPECT_EQ(sentence.find("Nothing was written"), std::string::npos) << sentence;
    // A DVD+RW is written over, never erased; one the burn wrote nothing on is still blank.
    EXPECT_EQ(sentence.find("Erase"), std::string::npos) << sentence;
    if (overwritable && c.ending.end == End::kErrorFirst)
        EXPECT_TRUE(sentence.starts_with("The disc is still blank")) << sentence;
}

INSTANTIATE_TEST_SUITE_P(Endings, DvdBurnEndTable, ::testing::ValuesIn(DvdCases()),
                         [](const auto& info) {
                             std::string medium = info.param.medium;
                             for (char& ch : medium)
                                 if (ch == '-' || ch == '+')
                                     ch = ch == '+' ? 'p' : '_';
                             return medium + "_" + info.param.ending.name;
                         });

}  // namespace
}  // namespace tooltest
