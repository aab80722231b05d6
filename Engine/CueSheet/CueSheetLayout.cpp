#include "Engine/CueSheet/CueSheetLayout.h"

#include <cstring>
#include <optional>
#include <string>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"

namespace engine::cuesheet {

namespace {

constexpr int16_t kInvalid = engine_error::kCueSheetInvalid;
constexpr size_t kMaxBlanks = 1000;
constexpr unsigned kMaxIndexEntries = 10;

struct Line {
    std::string text;  // upper case, without its line end
    bool ended = false;
};

// Everything in upper case, so keywords match in any case.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines(1);
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            lines.back().ended = true;
            lines.emplace_back();
            continue;
        }
        const bool lower = c >= 'a' && c <= 'z';
        lines.back().text.push_back(lower ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return lines;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The words of a line, split at blanks.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        const size_t start = at;
        while (at < line.size() && !IsBlank(line[at]))
            ++at;
        if (at > start)
            words.push_back(line.substr(start, at - start));
    }
    return words;
}

// A keyword counts only as the first word of its line: a title holding "TRACK" is a title.
std::string_view Keyword(const Line& line) {
    const auto words = Words(line.text);
    return words.empty() ? std::string_view{} : words.front();
}

// The line from its first word on.
const char* FromKeyword(const Line& line) {
    const char* p = line.text.c_str();
    while (IsBlank(*p))
        ++p;
    return p;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Skips blanks; false when more than kMaxBlanks of them come.
bool SkipBlanks(const char*& p) {
    size_t skipped = 0;
    while (IsBlank(*p)) {
        if (++skipped > kMaxBlanks)
            return false;
        ++p;
    }
    return true;
}

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// mm:ss:ff at p, or -1. Stops at the first character out of place, so never reads past a NUL.
long ReadTime(const char* p) {
    for (size_t at = 0; at < 8; ++at) {
        const bool colon = at == 2 || at == 5;
        if (colon ? p[at] != ':' : !IsDigit(p[at]))
            return -1;
    }
    const auto pair = [p](size_t at) { return (p[at] - '0') * 10 + (p[at + 1] - '0'); };
    const int m = pair(0), s = pair(3), f = pair(6);
    if (s > 59 || f > 74)
        return -1;
    return m * 4500L + s * 75L + f;
}

struct TrackRecord {
    uint16_t mode = 0;
    uint16_t blockSize = 2352;
    uint32_t pregap = 0;
    uint32_t postgap = 0;
    long index0 = -1;
    long index1 = -1;
};

// AUDIO, or MODE1/MODE2 with a block size of 2352 or 2048 (MODE1/2048).
bool ReadMode(std::string_view word, TrackRecord* track) {
    if (word == "AUDIO") {
        track->mode = 0;
        track->blockSize = 2352;
        return true;
    }
    if (word.size() != 10 || !word.starts_with("MODE") || (word[4] != '1' && word[4] != '2'))
        return false;
    unsigned size = 0;
    for (const char c : word.substr(6)) {
        if (!IsDigit(c))
            return false;
        size = size * 10 + static_cast<unsigned>(c - '0');
    }
    if (size != 2352 && size != 2048)
        return false;
    track->mode = static_cast<uint16_t>(word[4] - '0');
    track->blockSize = static_cast<uint16_t>(size);
    return true;
}

// A gap's full block count (the first PREGAP or POSTGAP line of the track counts).
bool ReadGap(const Line& line, std::optional<uint32_t>* gap) {
    if (gap->has_value())
        return true;
    unsigned long blocks = 0;
    if (ReadTimeEntry(FromKeyword(line), &blocks) < 0)
        return false;
    *gap = static_cast<uint32_t>(blocks);
    return true;
}

// The lines [first, end) of one track, the first its TRACK line.
bool ReadTrack(const std::vector<Line>& lines, size_t first, size_t end, TrackRecord* track) {
    const auto words = Words(lines[first].text);
    if (words.size() < 3 || !ReadMode(words[2], track))
        return false;
    std::optional<uint32_t> pregap, postgap;
    unsigned indexes = 0;
    for (size_t i = first + 1; i < end; ++i) {
        const std::string_view keyword = Keyword(lines[i]);
        if (keyword == "PREGAP" && !ReadGap(lines[i], &pregap))
            return false;
        if (keyword == "POSTGAP" && !ReadGap(lines[i], &postgap))
            return false;
        const bool dataDone = track->mode != 0 && track->index1 >= 0;
        if (keyword != "INDEX" || indexes == kMaxIndexEntries || dataDone)
            continue;
        unsigned long blocks = 0;
        const int number = ReadTimeEntry(FromKeyword(lines[i]), &blocks);
        if (number < 0)
            return false;
        ++indexes;
        if (number == 0)
            track->index0 = static_cast<long>(blocks);
        if (number == 1)
            track->index1 = static_cast<long>(blocks);
    }
    track->pregap = pregap.value_or(0);
    track->postgap = postgap.value_or(0);
    // An INDEX 00 after its INDEX 01 would move the track before its own start.
    return track->index1 >= 0 && track->index0 <= track->index1;
}

struct Placement {
    uint64_t pos = 0;  // blocks on the disc
    uint64_t off = 0;  // bytes in the data file
};

bool PlaceTrack(const std::vector<TrackRecord>& records, size_t k, uint64_t dataBytes,
                Placement* at, CueLayout* out) {
    const TrackRecord& track = records[k];
    if (k > 0) {
        const TrackRecord& before = records[k - 1];
        at->off += static_cast<uint64_t>(track.index1 - before.index1) * before.blockSize;
    }
    uint64_t length = 0;
    if (k + 1 == records.size()) {
        if (dataBytes < at->off || dataBytes - at->off < track.blockSize)
            return false;
        length = (dataBytes - at->off) / track.blockSize;
        if (const uint64_t rest = (dataBytes - at->off) % track.blockSize; rest != 0)
            engine::DiagLine(
                "cue sheet: the data file ends %llu bytes into a sector, which "
                "is left out",
                static_cast<unsigned long long>(rest));
    } else {
        const TrackRecord& next = records[k + 1];
        const long nextStart = next.index0 >= 0 ? next.index0 : next.index1;
        if (nextStart <= track.index1 || (k == 0 && track.index1 != 0))
            return false;
        length = static_cast<uint64_t>(nextStart - track.index1);
    }
    if (track.index0 >= 0)
        at->pos += static_cast<uint64_t>(track.index1 - track.index0);
    if (at->off > dataBytes)
        return false;
    if (k > 0)
        at->pos += track.pregap;
    if (at->pos > UINT32_MAX || length > UINT32_MAX)
        return false;
    out->tracks.push_back(BinQ_Track{track.mode, track.blockSize, static_cast<uint32_t>(at->pos),
                                     static_cast<uint32_t>(length), at->off});
    at->pos += length + track.postgap;
    uint16_t* counts[] = {&out->audioTracks, &out->mode1Tracks, &out->mode2Tracks};
    ++*counts[track.mode];
    return true;
}

int16_t Refuse(const char* why) {
    engine::DiagLine("cue sheet: %s", why);
    return kInvalid;
}

}  // namespace

int ReadTimeEntry(const char* text, unsigned long* blocks) {
    if (text == nullptr)
        return -1;
    const char* p = text;
    int number = 0;
    if (StartsWith(p, "INDEX")) {
        p += 5;
        if (!SkipBlanks(p) || !IsDigit(p[0]) || !IsDigit(p[1]))
            return -1;
        number = (p[0] - '0') * 10 + (p[1] - '0');
        p += 2;
    } else if (StartsWith(p, "PREGAP")) {
        p += 6;
    } else if (StartsWith(p, "POSTGAP")) {
        p += 7;
    } else {
        return -1;
    }
    if (!SkipBlanks(p))
        return -1;
    const long time = ReadTime(p);
    if (time < 0)
        return -1;
    if (blocks != nullptr)
        *blocks = static_cast<unsigned long>(time);
    return number;
}

int16_t LayOutCueSheet(std::string_view text, uint64_t dataBytes, CueLayout* out) {
    *out = CueLayout{};
    // A sheet saved as UTF-8 by an editor may begin with a byte order mark.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const std::vector<Line> lines = SplitLines(text);
    size_t file = 0;
    while (file < lines.size() && Keyword(lines[file]) != "FILE")
        ++file;
    if (file == lines.size() || !lines[file].ended)
        return Refuse("no FILE line, or nothing after it");
    std::vector<size_t> trackLines;
    for (size_t i = file + 1; i < lines.size(); ++i) {
        const std::string_view keyword = Keyword(lines[i]);
        if (keyword == "FILE")
            return Refuse("more than one FILE line");
        if (keyword == "TRACK")
            trackLines.push_back(i);
    }
    if (trackLines.empty())
        return engine_error::kNone;
    if (trackLines.size() > kMaxTracks)
        return Refuse("more than 99 tracks");
    std::vector<TrackRecord> records(trackLines.size());
    for (size_t k = 0; k < trackLines.size(); ++k) {
        const size_t end = k + 1 < trackLines.size() ? trackLines[k + 1] : lines.size();
        if (!ReadTrack(lines, trackLines[k], end, &records[k]))
            return Refuse("a track has a bad mode, time or index");
    }
    Placement at;
    for (size_t k = 0; k < records.size(); ++k) {
        if (!PlaceTrack(records, k, dataBytes, &at, out)) {
            *out = CueLayout{};
            return Refuse("tracks overlap, are out of order or lie beyond the data file");
        }
    }
    out->totalBlocks = static_cast<uint32_t>(at.pos);
    if (at.pos > UINT32_MAX) {
        *out = CueLayout{};
        return Refuse("the session is too long");
    }
    return engine_error::kNone;
}

}  // namespace engine::cuesheet
