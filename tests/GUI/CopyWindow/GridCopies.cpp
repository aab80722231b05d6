#include "tests/GUI/CopyWindow/GridCopies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "tests/GUI/CopyWindow/VideoCdDiscs.h"

namespace copywindowtest {

using tooltest::EmulatedDrives;

copygrid::Named NamedBySheet(const std::string& told) {
    copygrid::Named named;
    static const std::regex sound(R"(unread (\d+) from (\d+) \(track \d+\))");
    static const std::regex once(R"(unread (\d+) \(track \d+\))");
    static const std::regex runOut(R"(run-out (\d+) \(track (\d+)\))");
    static const std::regex runOutBlock(R"(run-out block (\d+) \(track (\d+)\))");
    static const std::regex point(R"((unsure|lost) index (\d+) of track (\d+))");
    const size_t colon = told.find(": ");
    const std::string message = colon == std::string::npos ? told : told.substr(colon + 2);
    size_t at = 0;
    while (at < message.size()) {
        const size_t end = std::min(message.find('\n', at), message.size());
        const std::string sentence = message.substr(at, end - at);
        at = end + 1;
        std::smatch m;
        if (std::regex_match(sentence, m, sound)) {
            named.sound.emplace_back(std::stoul(m[1]), std::stoul(m[2]));
        } else if (std::regex_match(sentence, m, once)) {
            named.sound.emplace_back(1, std::stoul(m[1]));
        } else if (std::regex_match(sentence, m, runOut)) {
            named.runOut[std::stoul(m[2])] += std::stoul(m[1]);
        } else if (std::regex_match(sentence, m, runOutBlock)) {
            named.runOut[std::stoul(m[2])] += 1;
            named.runOutBlock[std::stoul(m[2])] = std::stoul(m[1]);
        } else if (std::regex_match(sentence, m, point)) {
            named.points.emplace(std::stoul(m[3]), std::stoul(m[2]));
        } else {
            ADD_FAILURE() << "not a sentence of unread blocks: " << sentence << "\n" << told;
        }
    }
    return named;
}

std::string FailedReadTold(const copygrid::HitBlock& own) {
    return "-1129: ((03h, 11h, 00h), Medium Error, Unrecovered read error)\nfailed at " +
           std::to_string(own.block) + " (track " + std::to_string(own.track) + ")";
}

void ExpectEndedTold(const std::string& told, const copygrid::GridCell& cell,
                     const std::string& tail) {
    ASSERT_TRUE(cell.own);
    const std::string head = FailedReadTold(*cell.own);
    ASSERT_TRUE(told.starts_with(head) && told.ends_with(tail) &&
                told.size() >= head.size() + tail.size())
        << told;
    const std::string found = told.substr(head.size(), told.size() - head.size() - tail.size());
    if (found.empty())
        return;
    ASSERT_TRUE(found.starts_with("\n")) << told;
    const copygrid::Named named = NamedBySheet(": " + found.substr(1));
    EXPECT_TRUE(named.sound.empty()) << told;
    for (const auto& taken : named.runOut) {
        const auto runOut = std::count_if(cell.hits.begin(), cell.hits.end(), [&](const auto& h) {
            return h.track == taken.first &&
                   (h.hit == copygrid::Hit::RunOut || h.hit == copygrid::Hit::AudioRunOut);
        });
        EXPECT_LE(taken.second, static_cast<unsigned>(runOut)) << told;
    }
}

void ExpectToldOfCell(const std::string& told, const copygrid::GridCell& cell) {
    if (cell.unread.empty()) {
        EXPECT_EQ(told, "No Errors: ");
        return;
    }
    EXPECT_TRUE(told.starts_with("Source Blocks Unreadable Title: ")) << told;
    copygrid::ExpectEachNamed(NamedBySheet(told), cell.hits, told);
}

void ExpectSameAsSource(platform::emulator::EmulatedRecorder& recorder,
                        const copygrid::GridRow& row, const copygrid::GridReading& source,
                        const copygrid::GridCell& cell, const copygrid::Named& named) {
    EmulatedDrives reader;
    ASSERT_NO_FATAL_FAILURE(PutInDrive(recorder, reader));
    const std::string toc = tooltest::ReadTocOf(reader, 0);
    ASSERT_FALSE(toc.empty());
    copygrid::ExpectMovedPointsNamed(source.toc, toc, named);
    const std::filesystem::path copied = reader.Export(0);
    ASSERT_FALSE(copied.empty());
    EXPECT_TRUE(
        testsupport::SameExportedBlocks(copied, source.blocks, cell.unread, &cell.binUnread))
        << "blocks differ";
    if (row.source.readBack != nullptr)
        EXPECT_EQ(row.source.readBack(copied), source.readBack);
    if (row.source.laterSession)
        EXPECT_EQ(copygrid::TrackStarts(reader, 0), source.starts);
}

}  // namespace copywindowtest
