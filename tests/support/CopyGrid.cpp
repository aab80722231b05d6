#include "tests/support/CopyGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "Engine/DPMs/Tracks/TrackRunOut.h"
#include "Platform/Emulator/State/MediumState.h"
#include "tests/support/VideoCdSources.h"
#include "tests/tools/interposer/ProjectKinds.h"

namespace copygrid {

using tooltest::kDrive;
using tooltest::MakeWav;
using tooltest::Output;

std::vector<std::filesystem::path> ThreeWavs(const EmulatedDrives& drives) {
    std::string samples;
    return {MakeWav(drives.Dir(), "one", 4, 440, &samples),
            MakeWav(drives.Dir(), "two", 5, 554, &samples),
            MakeWav(drives.Dir(), "three", 6, 659, &samples)};
}

void CdrdaoWritesSource(const EmulatedDrives& drives, const std::string& toc) {
    const auto file = drives.Dir() / "source.toc";
    std::ofstream(file) << toc;
    const auto run = drives.Run({"cdrdao", "write", "-n", "--driver", "generic-mmc:0x10",
                                 "--device", kDrive, file.string()});
    ASSERT_EQ(run.exitCode, 0) << Output(run);
}

std::string SourceAudioToc(const std::vector<std::filesystem::path>& wavs,
                           const std::vector<std::string>& starts) {
    std::string toc = "CD_DA\n";
    for (size_t i = 0; i < wavs.size(); ++i) {
        toc += "TRACK AUDIO\nFILE \"" + wavs[i].string() + "\" 0\n";
        if (i > 0 && !starts[i - 1].empty())
            toc += "START " + starts[i - 1] + "\n";
    }
    return toc;
}

std::filesystem::path Gapless(const EmulatedDrives& drives) {
    CdrdaoWritesSource(drives, SourceAudioToc(ThreeWavs(drives), {"", ""}));
    return {};
}

std::filesystem::path CdExtraOf(const EmulatedDrives& drives, const std::string& dataKind) {
    std::vector<std::string> audio = {"wodim", "dev=" + kDrive, "gracetime=2",
                                      "-tao",  "-multi",        "-audio"};
    for (const auto& wav : ThreeWavs(drives))
        audio.push_back(wav.string());
    const auto first = drives.Run(audio);
    EXPECT_EQ(first.exitCode, 0) << Output(first);
    const auto msinfo = drives.Run({"wodim", "dev=" + kDrive, "-msinfo"});
    std::smatch m;
    EXPECT_TRUE(std::regex_search(msinfo.output, m, std::regex(R"((\d+),(\d+))")))
        << Output(msinfo);
    const auto tree = drives.Dir() / "extra-tree";
    std::filesystem::create_directories(tree);
    std::ofstream(tree / "numbers.txt") << std::string(300000, '7');
    const auto iso = drives.Dir() / "extra.iso";
    isotest::RunTool({"genisoimage", "-quiet", "-R", "-J", "-V", "EXTRA", "-C",
                      m[1].str() + "," + m[2].str(), "-o", iso.string(), tree.string()});
    const auto second =
        drives.Run({"wodim", "dev=" + kDrive, "gracetime=2", "-tao", dataKind, iso.string()});
    EXPECT_EQ(second.exitCode, 0) << Output(second);
    return iso;
}

std::filesystem::path CdExtra(const EmulatedDrives& drives) {
    return CdExtraOf(drives, "-data");
}

void IndexedSource(const EmulatedDrives& drives) {
    std::string samples;
    const auto one = MakeWav(drives.Dir(), "one", 4, 440, &samples);
    const auto two = MakeWav(drives.Dir(), "two", 6, 554, &samples);
    const auto three = MakeWav(drives.Dir(), "three", 4, 659, &samples);
    const auto four = MakeWav(drives.Dir(), "four", 4, 740, &samples);
    CdrdaoWritesSource(
        drives, "CD_DA\nCATALOG \"0123456789012\"\nTRACK AUDIO\nISRC \"DEABC2600001\"\nFILE \"" +
                    one.string() +
                    "\" 0\nINDEX 00:02:10\nTRACK AUDIO\nISRC \"DEABC2600002\"\nFILE \"" +
                    two.string() +
                    "\" 0\nSTART 00:01:10\nINDEX 00:02:00\nINDEX 00:03:00\nTRACK AUDIO\nFILE \"" +
                    three.string() + "\" 0\nTRACK AUDIO\nPREGAP 00:01:10\nFILE \"" + four.string() +
                    "\" 0\n");
}

// Three tracks of 4, 5 and 6 seconds, written track at once with wodim's pauses of silence.
void TrackAtOnceSource(const EmulatedDrives& drives) {
    std::vector<std::string> audio = {"wodim", "dev=" + kDrive, "gracetime=2", "-tao", "-audio"};
    for (const auto& wav : ThreeWavs(drives))
        audio.push_back(wav.string());
    const auto run = drives.Run(audio);
    ASSERT_EQ(run.exitCode, 0) << Output(run);
}

void ProgramMixedMode(const EmulatedDrives& drives, bool sao) {
    tooltest::BurnKindIntoDrive(drives, "mixed_mode", tooltest::MakeProjectFiles(drives.Dir()),
                                sao);
}

std::string TrackStarts(const EmulatedDrives& drives, size_t drive) {
    const auto run = drives.Run({"wodim", "dev=" + EmulatedDrives::DevicePath(drive), "-toc"});
    std::string starts;
    static const std::regex line("track:[^\n]*\n");
    for (std::sregex_iterator it(run.output.begin(), run.output.end(), line), end; it != end; ++it)
        starts += it->str();
    EXPECT_FALSE(starts.empty()) << Output(run);
    return starts;
}

std::vector<GridSource> AudioGridSources() {
    return {
        {"gapless", Gapless}, {"wodim_audio", TrackAtOnceSource, true}, {"indexed", IndexedSource}};
}

std::vector<GridSource> DataGridSources() {
    return {{"mixed_mode_track_at_once",
             [](const EmulatedDrives& d) { ProgramMixedMode(d, false); }, true},
            {"mixed_mode_at_once", [](const EmulatedDrives& d) { ProgramMixedMode(d, true); }},
            {"cd_extra", [](const EmulatedDrives& d) { CdExtra(d); }, true, nullptr, true}};
}

std::vector<GridSource> VideoCdGridSources() {
    std::vector<GridSource> sources;
    for (const videocdsources::VideoCdSource& s : videocdsources::VideoCdSources())
        sources.push_back({s.name, s.write, false, videocdsources::VideoCdInfo});
    return sources;
}

void PrintTo(const GridRow& row, std::ostream* os) {
    *os << row.source.name << "_" << (row.fault != nullptr ? row.fault->name : "no_fault");
}

std::vector<GridRow> GridRows(const std::vector<GridSource>& sources, bool withoutFault) {
    std::vector<GridRow> rows;
    for (const GridSource& source : sources) {
        if (withoutFault)
            rows.push_back({source, nullptr});
        for (const testsupport::SourceFault& fault : testsupport::SourceFaults())
            rows.push_back({source, &fault});
    }
    return rows;
}

std::vector<GridRow> WindowGridRows(WindowGroup group) {
    const auto some = [](const std::vector<GridSource>& all, size_t first, size_t count) {
        return std::vector<GridSource>(all.begin() + static_cast<ptrdiff_t>(first),
                                       all.begin() + static_cast<ptrdiff_t>(first + count));
    };
    switch (group) {
        case WindowGroup::kAudio:
            return GridRows(AudioGridSources(), true);
        case WindowGroup::kMixedMode:
            return GridRows(some(DataGridSources(), 0, 2), true);
        case WindowGroup::kCdExtra:
            return GridRows(some(DataGridSources(), 2, 1), true);
        case WindowGroup::kVideoCd:
            return GridRows(some(VideoCdGridSources(), 0, 2), true);
        case WindowGroup::kSuperVideoCd:
            break;
    }
    return GridRows(some(VideoCdGridSources(), 2, 3), true);
}

std::string RowName(const ::testing::TestParamInfo<GridRow>& info) {
    return ::testing::PrintToString(info.param);
}

const GridReading* GridShelf::Read(const GridSource& source) {
    if (const auto kept = read_.find(source.name); kept != read_.end())
        return &kept->second.reading;
    Kept kept;
    kept.reading.state = written_.Disc(source.name, source.write);
    if (kept.reading.state.empty())
        return nullptr;
    kept.drives = std::make_unique<EmulatedDrives>();
    kept.drives->Describe({{"cd-recorder", "medium blank cd-r"}});
    kept.drives->LoadMedium(0, kept.reading.state);
    GridReading& r = kept.reading;
    r.toc = tooltest::ReadTocOf(*kept.drives, 0);
    r.blocks = kept.drives->Export(0);
    std::string error;
    r.layout = platform::emulator::LoadMediumState(r.state.string(), &error);
    EXPECT_TRUE(r.layout && r.layout->tracks.size() >= 2) << error;
    EXPECT_FALSE(r.toc.empty());
    if (::testing::Test::HasFailure() || r.blocks.empty())
        return nullptr;
    if (source.readBack != nullptr)
        r.readBack = source.readBack(r.blocks);
    if (source.laterSession)
        r.starts = TrackStarts(*kept.drives, 0);
    return &(read_[source.name] = std::move(kept)).reading;
}

std::shared_ptr<platform::emulator::Medium> GridShelf::Medium(const GridSource& source) {
    const GridReading* reading = Read(source);
    if (reading == nullptr)
        return nullptr;
    const auto copy = copies_.Path() / ("copy" + std::to_string(++copied_) + ".state");
    for (const char* part : {"", ".blocks"})
        std::filesystem::copy_file(reading->state.string() + part, copy.string() + part);
    std::string error;
    std::shared_ptr<platform::emulator::Medium> medium =
        platform::emulator::LoadMediumState(copy.string(), &error);
    EXPECT_TRUE(medium) << error;
    return medium;
}

namespace {

// Where track `i`'s blocks end: the next track's pre-gap in its session, or the lead-out.
uint32_t TrackEnd(const platform::emulator::Medium& m, size_t i) {
    const auto& t = m.tracks[i];
    if (i + 1 < m.tracks.size() && m.tracks[i + 1].session == t.session)
        return m.tracks[i + 1].start - m.tracks[i + 1].pregap;
    return m.FindSession(t.session)->leadOut;
}

std::vector<HitBlock> Hits(const GridSource& source, const platform::emulator::Medium& m,
                           const std::vector<uint32_t>& unread) {
    std::vector<HitBlock> hits;
    for (const uint32_t block : unread) {
        for (size_t i = 0; i < m.tracks.size(); ++i) {
            const auto& t = m.tracks[i];
            const uint32_t end = TrackEnd(m, i);
            if (block < t.start - t.pregap || block >= end)
                continue;
            const bool runOut = end - block <= kTrackRunOutBlocks;
            const bool pauseFollows = i + 1 < m.tracks.size() &&
                                      m.tracks[i + 1].session == t.session &&
                                      m.tracks[i + 1].pregap != 0;
            Hit hit = Hit::Sound;
            if (t.IsData())
                hit = runOut ? Hit::RunOut : Hit::Own;
            else if (runOut && pauseFollows && source.audioTrackAtOnce)
                hit = Hit::AudioRunOut;
            hits.push_back({block, t.number, hit});
        }
    }
    return hits;
}

// Block `lba`'s place in an exported disc.bin, which holds each session from its first track's
// start to its lead-out.
uint32_t BinBlock(const platform::emulator::Medium& m, uint32_t lba) {
    uint32_t at = 0;
    for (const auto& s : m.sessions) {
        const uint32_t first = m.FindTrack(s.firstTrack)->start;
        if (lba >= first && lba < s.leadOut)
            return at + (lba - first);
        at += s.leadOut - first;
    }
    return lba;
}

}  // namespace

GridCell CellOf(const GridRow& row, const platform::emulator::Medium& layout) {
    GridCell cell;
    if (row.fault == nullptr)
        return cell;
    const auto& second = layout.tracks[1];
    cell.unread = row.fault->Blocks(second.start - second.pregap, layout.sessions.back().leadOut);
    cell.hits = Hits(row.source, layout, cell.unread);
    EXPECT_EQ(cell.hits.size(), cell.unread.size());
    for (const uint32_t block : cell.unread)
        cell.binUnread.push_back(BinBlock(layout, block));
    const auto own = std::find_if(cell.hits.begin(), cell.hits.end(),
                                  [](const HitBlock& h) { return h.hit == Hit::Own; });
    if (own != cell.hits.end())
        cell.own = *own;
    return cell;
}

void ExpectEachNamed(const Named& named, const std::vector<HitBlock>& hits,
                     const std::string& told) {
    std::map<unsigned, unsigned> runOut = named.runOut;
    std::map<unsigned, uint32_t> runOutBlock = named.runOutBlock;
    std::set<uint32_t> asRunOut;
    for (const HitBlock& h : hits) {
        const unsigned count = runOut.contains(h.track) ? runOut[h.track] : 0;
        const bool alone = count == 1 && runOutBlock[h.track] == h.block;
        if (h.hit == Hit::RunOut || (h.hit == Hit::AudioRunOut && (count == 2 || alone)))
            asRunOut.insert(h.block);
    }
    std::map<unsigned, unsigned> expected;
    for (const HitBlock& h : hits)
        if (asRunOut.contains(h.block))
            ++expected[h.track];
    EXPECT_EQ(named.runOut, expected) << told;
    for (const auto& [track, blocks] : expected)
        if (blocks == 1)
            EXPECT_TRUE(asRunOut.contains(runOutBlock[track])) << told;
    std::vector<uint32_t> sound;
    for (const HitBlock& h : hits)
        if (!asRunOut.contains(h.block))
            sound.push_back(h.block);
    // Its track is the one the plan places the first in: an unsure pre-gap may hold it.
    if (sound.empty())
        EXPECT_TRUE(named.sound.empty()) << told;
    else
        EXPECT_NE(std::find(named.sound.begin(), named.sound.end(),
                            std::pair{static_cast<unsigned>(sound.size()), sound.front()}),
                  named.sound.end())
            << told;
}

void ExpectMovedPointsNamed(const std::string& sourceToc, const std::string& copyToc,
                            const Named& named) {
    bool codes = false;
    for (const auto& [track, index] : DifferingPoints(sourceToc, copyToc, &codes))
        EXPECT_TRUE(
            named.points.contains({static_cast<unsigned>(track), static_cast<unsigned>(index)}))
            << "index " << index << " of track " << track << " moved unnamed\n"
            << sourceToc << "\n----\n"
            << copyToc;
    EXPECT_FALSE(codes) << sourceToc << "\n----\n" << copyToc;
}

namespace {

// The catalogue line and each track's ISRC, START and INDEX lines of a cdrdao table of
// contents, per track (0 the disc's own).
std::vector<std::vector<std::string>> PointsOfToc(const std::string& toc) {
    std::vector<std::vector<std::string>> tracks(1);
    static const std::regex line("[^\n]*");
    for (std::sregex_iterator it(toc.begin(), toc.end(), line), end; it != end; ++it) {
        const std::string l = it->str();
        if (l.starts_with("TRACK "))
            tracks.emplace_back();
        else if (l.starts_with("CATALOG") || l.starts_with("ISRC") || l.starts_with("START") ||
                 l.starts_with("INDEX"))
            tracks.back().push_back(l);
    }
    return tracks;
}

}  // namespace

std::vector<std::pair<size_t, size_t>> DifferingPoints(const std::string& source,
                                                       const std::string& copy, bool* codes) {
    const auto a = PointsOfToc(source), b = PointsOfToc(copy);
    std::vector<std::pair<size_t, size_t>> differ;
    *codes = a.size() != b.size();
    for (size_t t = 0; t < std::min(a.size(), b.size()); ++t) {
        const auto pick = [](const std::vector<std::string>& lines, const char* kind) {
            std::vector<std::string> out;
            for (const auto& l : lines)
                if (l.starts_with(kind))
                    out.push_back(l);
            return out;
        };
        if (pick(a[t], "CATALOG") != pick(b[t], "CATALOG") ||
            pick(a[t], "ISRC") != pick(b[t], "ISRC"))
            *codes = true;
        if (pick(a[t], "START") != pick(b[t], "START"))
            differ.emplace_back(t, 0);
        const auto ia = pick(a[t], "INDEX"), ib = pick(b[t], "INDEX");
        for (size_t k = 0; k < std::max(ia.size(), ib.size()); ++k)
            if (k >= ia.size() || k >= ib.size() || ia[k] != ib[k])
                differ.emplace_back(t, k + 2);
    }
    return differ;
}

}  // namespace copygrid
