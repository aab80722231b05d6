#include "Engine/CueSheet/CueSheetLayout.h"

#include <cstring>
#include <optional>
#include <string>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Utilities/DiscCodes.h"

namespace engine::cuesheet {

namespace {

constexpr int16_t kInvalid = engine_error::kCueSheetInvalid;
constexpr size_t kMaxBlanks = 1000;
constexpr size_t kMostQuotedBytes = 60;  // of a line named in a refusal

struct Line {
    std::string text;   // upper case, without its line end
    std::string as;     // as written: names keep their case
    unsigned number = 0;
    bool ended = false;
};

// Everything in upper case, so keywords match in any case. CR, LF and CR LF end a line.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines(1);
    lines.back().number = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.back().ended = true;
            lines.emplace_back();
            lines.back().number = lines[lines.size() - 2].number + 1;
            continue;
        }
        const bool lower = c >= 'a' && c <= 'z';
        lines.back().text.push_back(lower ? static_cast<char>(c - 'a' + 'A') : c);
        lines.back().as.push_back(c);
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

// Why a sheet is refused, and the line that says so (0 for none).
struct Fault {
    unsigned line = 0;
    std::string why;
};

// The line's text as a refusal shows it: without its indent, on one line of plain characters,
// cut short (at a character's start) when long.
std::string Quote(unsigned number, std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    text.remove_prefix(first == std::string_view::npos ? text.size() : first);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    bool cut = false;
    if (text.size() > kMostQuotedBytes) {
        size_t end = kMostQuotedBytes;
        while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80)
            --end;
        text = text.substr(0, end);
        cut = true;
    }
    std::string shown;
    for (const char c : text)
        shown.push_back(static_cast<uint8_t>(c) < 0x20 || c == 0x7F ? '?' : c);
    return "line " + std::to_string(number) + ": \"" + shown + (cut ? "...\"" : "\"");
}

bool Fail(Fault* fault, const Line& line, std::string why) {
    *fault = Fault{line.number, std::move(why)};
    return false;
}

struct TrackRecord {
    uint16_t mode = 0;
    uint16_t blockSize = 2352;
    uint32_t pregap = 0;
    unsigned pregapLine = 0;
    uint32_t postgap = 0;
    long index0 = -1;
    long index1 = -1;
    std::vector<long> later;  // INDEX 02, 03, ... in the data file
    unsigned line = 0;
    unsigned index0Line = 0;
    unsigned laterLine = 0;
    std::string isrc;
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

// The track number of a TRACK line: the one after the track before, from 1. A sheet that
// leaves one out, doubles one or turns back is not the disc it describes.
bool ReadNumber(std::string_view word, unsigned expected, const Line& line, Fault* fault) {
    unsigned number = 0;
    bool digits = !word.empty() && word.size() <= 2;
    for (const char c : word) {
        digits = digits && IsDigit(c);
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (digits && number == expected)
        return true;
    return Fail(fault, line,
                "TRACK " + std::string(word) + " is out of order or doubled: tracks are numbered " +
                    "from 01 up by one, so this one would be track " + std::to_string(expected));
}

// A gap's full block count (the first PREGAP or POSTGAP line of the track counts).
bool ReadGap(const Line& line, std::optional<uint32_t>* gap, unsigned* gapLine, Fault* fault) {
    if (gap->has_value())
        return true;
    unsigned long blocks = 0;
    if (ReadTimeEntry(FromKeyword(line), &blocks) < 0)
        return Fail(fault, line, "a malformed PREGAP or POSTGAP time");
    *gap = static_cast<uint32_t>(blocks);
    if (gapLine != nullptr)
        *gapLine = line.number;
    return true;
}

// The one code a CATALOG or ISRC line gives, quotes taken off; empty when it gives none or more.
std::string_view CodeOf(const Line& line) {
    const auto words = Words(line.text);
    if (words.size() != 2)
        return {};
    std::string_view code = words[1];
    if (code.size() >= 2 && code.front() == '"' && code.back() == '"')
        code = code.substr(1, code.size() - 2);
    return code;
}

// The disc's one catalogue number, wherever the sheet gives it.
bool ReadCatalogue(const std::vector<Line>& lines, std::string* catalogue, Fault* fault) {
    bool seen = false;
    for (const Line& line : lines) {
        if (Keyword(line) != "CATALOG")
            continue;
        if (seen)
            return Fail(fault, line, "a second CATALOG line: a disc has one catalogue number");
        const std::string_view code = CodeOf(line);
        if (!engine::IsCatalogueNumber(code))
            return Fail(fault, line, "a CATALOG that is no catalogue number of 13 digits");
        *catalogue = std::string(code);
        seen = true;
    }
    return true;
}

// A track's one ISRC; only an audio track carries one in its Q sub-channel.
bool ReadIsrc(const Line& line, TrackRecord* track, Fault* fault) {
    if (!track->isrc.empty())
        return Fail(fault, line, "a second ISRC in one track");
    const std::string_view code = CodeOf(line);
    if (!engine::IsIsrc(code))
        return Fail(fault, line, "an ISRC that is not 12 capital letters and digits");
    if (track->mode != 0)
        return Fail(fault, line, "an ISRC in a data track: only audio tracks carry one");
    track->isrc = std::string(code);
    return true;
}

// Index points come in order: an optional INDEX 00, INDEX 01, then 02, 03, ... each later in
// the data file than the one before.
bool ReadIndex(const Line& line, TrackRecord* track, int* last, long* lastAt, Fault* fault) {
    unsigned long blocks = 0;
    const int number = ReadTimeEntry(FromKeyword(line), &blocks);
    if (number < 0)
        return Fail(fault, line, "a malformed INDEX entry");
    const bool inOrder = *last < 0 ? number <= 1 : number == *last + 1;
    if (!inOrder)
        return Fail(fault, line, "an INDEX out of order: index points run 00 (or 01), 01, 02, ...");
    const auto at = static_cast<long>(blocks);
    // INDEX 00 and 01 may coincide (no pre-gap); later points must lie further on.
    if (*last >= 0 && (number == 1 ? at < *lastAt : at <= *lastAt))
        return Fail(fault, line, "an INDEX before the index point ahead of it");
    *last = number;
    *lastAt = at;
    if (number == 0) {
        track->index0 = at;
        track->index0Line = line.number;
    } else if (number == 1) {
        track->index1 = at;
    } else {
        if (track->later.empty())
            track->laterLine = line.number;
        track->later.push_back(at);
    }
    return true;
}

// The lines [first, end) of one track, the first its TRACK line.
bool ReadTrack(const std::vector<Line>& lines, size_t first, size_t end, unsigned number,
               TrackRecord* track, Fault* fault) {
    const Line& head = lines[first];
    track->line = head.number;
    const auto words = Words(head.text);
    if (words.size() < 2)
        return Fail(fault, head, "a TRACK line without its number");
    if (!ReadNumber(words[1], number, head, fault))
        return false;
    if (words.size() < 3 || !ReadMode(words[2], track))
        return Fail(fault, head, "a track mode other than AUDIO, MODE1/2048, MODE1/2352 or "
                                 "MODE2/2352");
    std::optional<uint32_t> pregap, postgap;
    int last = -1;
    long lastAt = -1;
    for (size_t i = first + 1; i < end; ++i) {
        const std::string_view keyword = Keyword(lines[i]);
        if (keyword == "PREGAP" && !ReadGap(lines[i], &pregap, &track->pregapLine, fault))
            return false;
        if (keyword == "POSTGAP" && !ReadGap(lines[i], &postgap, nullptr, fault))
            return false;
        if (keyword == "ISRC" && !ReadIsrc(lines[i], track, fault))
            return false;
        if (keyword == "INDEX" && !ReadIndex(lines[i], track, &last, &lastAt, fault))
            return false;
    }
    track->pregap = pregap.value_or(0);
    track->postgap = postgap.value_or(0);
    return track->index1 >= 0 || Fail(fault, head, "a track without INDEX 01");
}

struct Placement {
    uint64_t pos = 0;  // blocks on the disc
    uint64_t off = 0;  // bytes in the data file
};

// Where the track's data ends in the data file, in blocks: where the next track's pre-gap
// or start lies, or the file's end.
bool TrackLength(const std::vector<TrackRecord>& records, size_t k, uint64_t dataBytes,
                 const Placement& at, uint64_t* length, Fault* fault, const Line& line) {
    const TrackRecord& track = records[k];
    if (k + 1 == records.size()) {
        if (dataBytes < at.off || dataBytes - at.off < track.blockSize)
            return Fail(fault, line, "the track starts beyond the end of the data file");
        *length = (dataBytes - at.off) / track.blockSize;
        if (const uint64_t rest = (dataBytes - at.off) % track.blockSize; rest != 0)
            engine::DiagLine(
                "cue sheet: the data file ends %llu bytes into a sector, which is left out",
                static_cast<unsigned long long>(rest));
        return true;
    }
    const TrackRecord& next = records[k + 1];
    const long nextStart = next.index0 >= 0 ? next.index0 : next.index1;
    if (nextStart <= track.index1)
        return Fail(fault, line, "the track overlaps the track after it");
    *length = static_cast<uint64_t>(nextStart - track.index1);
    return true;
}

// Index points after the first lie inside the track's own blocks.
bool LaterIndexes(const TrackRecord& track, uint64_t length, CueTrackPlace* place,
                  const Line& line, Fault* fault) {
    place->laterIndexLine = track.laterLine;
    for (const long at : track.later) {
        const auto from = static_cast<uint64_t>(at - track.index1);
        if (from >= length)
            return Fail(fault, line, "an index point after the track's end");
        place->laterIndexes.push_back(static_cast<uint32_t>(from));
    }
    return true;
}

bool PlaceTrack(const std::vector<TrackRecord>& records, size_t k, uint64_t dataBytes,
                Placement* at, CueLayout* out, Fault* fault) {
    const TrackRecord& track = records[k];
    const Line line{{}, {}, track.line, true};
    // Nothing of the data file can stand before the first track's start: the disc's pre-gap is
    // silence.
    if (k == 0 && track.index1 != 0)
        return Fail(fault, line, "the first track's INDEX 01 is not 00:00:00: the blocks before "
                                 "it cannot be written");
    if (k > 0) {
        const TrackRecord& before = records[k - 1];
        at->off += static_cast<uint64_t>(track.index1 - before.index1) * before.blockSize;
    }
    uint64_t length = 0;
    if (!TrackLength(records, k, dataBytes, *at, &length, fault, line))
        return false;
    CueTrackPlace place;
    place.line = track.line;
    if (track.index0 >= 0) {
        place.filePreGap = static_cast<uint32_t>(track.index1 - track.index0);
        place.preGapLine = track.index0Line;
        at->pos += place.filePreGap;
    }
    if (at->off > dataBytes)
        return Fail(fault, line, "the track starts beyond the end of the data file");
    // The first track's PREGAP lies before the disc's first block as far as the disc's own
    // pre-gap reaches; beyond that it moves the track.
    place.silentPreGap = track.pregap;
    place.silentPreGapLine = track.pregapLine;
    if (k > 0)
        at->pos += track.pregap;
    else if (track.pregap > kDiscPreGap)
        at->pos += track.pregap - kDiscPreGap;
    place.postGap = track.postgap;
    if (at->pos > UINT32_MAX || length > UINT32_MAX)
        return Fail(fault, line, "the track lies beyond any disc");
    if (!LaterIndexes(track, length, &place, line, fault))
        return false;
    place.isrc = track.isrc;
    out->tracks.push_back(BinQ_Track{track.mode, track.blockSize, static_cast<uint32_t>(at->pos),
                                     static_cast<uint32_t>(length), at->off});
    out->places.push_back(std::move(place));
    at->pos += length + track.postgap;
    uint16_t* counts[] = {&out->audioTracks, &out->mode1Tracks, &out->mode2Tracks};
    ++*counts[track.mode];
    return true;
}

int16_t Refuse(const Fault& fault, const std::vector<Line>& lines) {
    if (fault.line != 0 && fault.line <= lines.size())
        engine::DiagLine("cue sheet: %s: %s", Quote(fault.line, lines[fault.line - 1].as).c_str(),
                         fault.why.c_str());
    else
        engine::DiagLine("cue sheet: %s", fault.why.c_str());
    return kInvalid;
}

// An ISRC before the first track belongs to none.
bool IsrcOutsideTracks(const std::vector<Line>& lines, size_t firstTrack, Fault* fault) {
    for (size_t i = 0; i < firstTrack; ++i)
        if (Keyword(lines[i]) == "ISRC")
            return !Fail(fault, lines[i], "an ISRC before the first TRACK: it belongs to no track");
    return false;
}

// The index of the sheet's one FILE line in `lines`, or lines.size() with the fault.
size_t FileLine(const std::vector<Line>& lines, Fault* fault) {
    size_t file = 0;
    while (file < lines.size() && Keyword(lines[file]) != "FILE")
        ++file;
    if (file == lines.size() || !lines[file].ended) {
        *fault = Fault{0, "no FILE line, or nothing after it"};
        return lines.size();
    }
    for (size_t i = file + 1; i < lines.size(); ++i) {
        if (Keyword(lines[i]) == "FILE") {
            Fail(fault, lines[i], "a second FILE line: only sheets of one data file are read");
            return lines.size();
        }
    }
    return file;
}

std::vector<Line> SheetLines(std::string_view text) {
    // A sheet saved as UTF-8 by an editor may begin with a byte order mark.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return SplitLines(text);
}

}  // namespace

std::string QuoteCueLine(const CueLayout& layout, unsigned number) {
    if (number == 0 || number > layout.lines.size())
        return "line " + std::to_string(number);
    return Quote(number, layout.lines[number - 1]);
}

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

int16_t ReadCueDataFile(std::string_view text, CueDataFile* out) {
    *out = CueDataFile{};
    const std::vector<Line> lines = SheetLines(text);
    Fault fault;
    const size_t file = FileLine(lines, &fault);
    if (file == lines.size())
        return Refuse(fault, lines);
    const Line& line = lines[file];
    // The name as written: quoted, it may hold blanks; else it is the next word.
    std::string_view rest(line.as);
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t") + 4));
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
    std::string_view name;
    if (rest.starts_with('"')) {
        const size_t close = rest.find('"', 1);
        if (close == std::string_view::npos)
            return Refuse(Fault{line.number, "the FILE name's closing quote is missing"}, lines);
        name = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
    } else {
        name = rest.substr(0, std::min(rest.size(), rest.find_first_of(" \t")));
        rest.remove_prefix(name.size());
    }
    if (name.empty())
        return Refuse(Fault{line.number, "the FILE line names no data file"}, lines);
    const auto type = Words(rest);
    std::string upper(type.empty() ? std::string_view("BINARY") : type.front());
    for (char& c : upper)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper != "BINARY")
        return Refuse(Fault{line.number, "the data file is of type " + std::string(type.front()) +
                                             ": only BINARY files hold a disc's blocks"},
                      lines);
    out->name = std::string(name);
    out->line = line.number;
    out->quoted = Quote(line.number, line.as);
    return engine_error::kNone;
}

int16_t LayOutCueSheet(std::string_view text, uint64_t dataBytes, CueLayout* out) {
    *out = CueLayout{};
    const std::vector<Line> lines = SheetLines(text);
    Fault fault;
    const size_t file = FileLine(lines, &fault);
    if (file == lines.size())
        return Refuse(fault, lines);
    std::vector<size_t> trackLines;
    for (size_t i = file + 1; i < lines.size(); ++i)
        if (Keyword(lines[i]) == "TRACK")
            trackLines.push_back(i);
    if (trackLines.empty())
        return engine_error::kNone;
    if (trackLines.size() > kMaxTracks)
        return Refuse(Fault{lines[trackLines[kMaxTracks]].number, "more than 99 tracks"}, lines);
    std::string catalogue;
    if (!ReadCatalogue(lines, &catalogue, &fault) ||
        IsrcOutsideTracks(lines, trackLines.front(), &fault))
        return Refuse(fault, lines);
    std::vector<TrackRecord> records(trackLines.size());
    for (size_t k = 0; k < trackLines.size(); ++k) {
        const size_t end = k + 1 < trackLines.size() ? trackLines[k + 1] : lines.size();
        if (!ReadTrack(lines, trackLines[k], end, static_cast<unsigned>(k + 1), &records[k],
                       &fault))
            return Refuse(fault, lines);
    }
    Placement at;
    for (size_t k = 0; k < records.size(); ++k) {
        if (!PlaceTrack(records, k, dataBytes, &at, out, &fault)) {
            *out = CueLayout{};
            return Refuse(fault, lines);
        }
    }
    out->totalBlocks = static_cast<uint32_t>(at.pos);
    if (at.pos > UINT32_MAX) {
        *out = CueLayout{};
        return Refuse(Fault{0, "the session is too long"}, lines);
    }
    out->catalogue = std::move(catalogue);
    out->lines.reserve(lines.size());
    for (const Line& line : lines)
        out->lines.push_back(line.as);
    return engine_error::kNone;
}

}  // namespace engine::cuesheet
