#include "Platform/Emulator/Media/CueSheet.h"

#include "Platform/Emulator/Text/TextInput.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace platform::emulator {

namespace {

constexpr size_t kMaxTracks = 99;
constexpr size_t kMaxFiles = 99;
constexpr uint32_t kMaxDiscBlocks = 100 * 60 * 75;  // a 100-minute disc

// Splits the next word (or quoted string) off `rest`.
bool NextWord(std::string_view& rest, std::string_view* word) {
    rest = TrimBlanks(rest);
    if (rest.empty())
        return false;
    if (rest.front() == '"') {
        const auto close = rest.find('"', 1);
        if (close == std::string_view::npos)
            return false;
        *word = rest.substr(1, close - 1);
        rest = rest.substr(close + 1);
        return true;
    }
    const auto end = rest.find_first_of(" \t");
    *word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    return true;
}

bool ParseUint(std::string_view s, uint32_t max, uint32_t* out) {
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v > max)
        return false;
    *out = v;
    return true;
}

// mm:ss:ff as blocks.
bool ParseTime(std::string_view s, uint32_t* blocks) {
    const auto c1 = s.find(':');
    const auto c2 = c1 == std::string_view::npos ? c1 : s.find(':', c1 + 1);
    if (c2 == std::string_view::npos)
        return false;
    uint32_t m = 0, sec = 0, f = 0;
    if (!ParseUint(s.substr(0, c1), 99, &m) ||
        !ParseUint(s.substr(c1 + 1, c2 - c1 - 1), 59, &sec) || !ParseUint(s.substr(c2 + 1), 74, &f))
        return false;
    *blocks = m * 4500 + sec * 75 + f;
    return true;
}

bool Upper(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == y;
           });
}

bool ParseTrackType(std::string_view s, CueTrackType* type) {
    static const std::array<std::pair<std::string_view, CueTrackType>, 5> kTypes{{
        {"AUDIO", CueTrackType::Audio},
        {"MODE1/2048", CueTrackType::Mode1_2048},
        {"MODE1/2352", CueTrackType::Mode1_2352},
        {"MODE2/2336", CueTrackType::Mode2_2336},
        {"MODE2/2352", CueTrackType::Mode2_2352},
    }};
    for (const auto& [name, t] : kTypes) {
        if (Upper(s, name)) {
            *type = t;
            return true;
        }
    }
    return false;
}

class Parser {
  public:
    explicit Parser(CueSheet* sheet) : sheet_(*sheet) {}

    // An empty answer means the statement was good.
    std::string Statement(std::string_view line) {
        std::string_view rest = line, keyword;
        if (!NextWord(rest, &keyword))
            return {};
        if (Upper(keyword, "FILE"))
            return File(rest);
        if (Upper(keyword, "TRACK"))
            return Track(rest);
        if (Upper(keyword, "INDEX"))
            return Index(rest);
        if (Upper(keyword, "PREGAP") || Upper(keyword, "POSTGAP"))
            return Gap(keyword, rest);
        if (Upper(keyword, "FLAGS"))
            return Flags(rest);
        if (Upper(keyword, "REM"))
            return Remark(rest);
        for (std::string_view ignored : {"CATALOG", "ISRC", "TITLE", "PERFORMER", "SONGWRITER",
                                         "CDTEXTFILE", "ARRANGER", "COMPOSER", "MESSAGE"})
            if (Upper(keyword, ignored))
                return {};
        return "unknown statement";
    }

    std::string Finish() const {
        if (sheet_.tracks.empty())
            return "no track";
        for (const auto& t : sheet_.tracks)
            if (!HasIndex1(t))
                return "track " + std::to_string(t.number) + " has no INDEX 01";
        return {};
    }

  private:
    static bool HasIndex1(const CueTrack& t) {
        return std::any_of(t.indexes.begin(), t.indexes.end(),
                           [](const CueIndex& i) { return i.number == 1; });
    }

    std::string File(std::string_view rest) {
        std::string_view name, kind;
        if (!NextWord(rest, &name) || name.empty() || !NextWord(rest, &kind))
            return "bad FILE";
        if (sheet_.files.size() >= kMaxFiles)
            return "too many files";
        if (!Upper(kind, "BINARY") && !Upper(kind, "WAVE"))
            return "unsupported file type";
        if (!sheet_.tracks.empty() && !HasIndex1(sheet_.tracks.back()))
            return "track without INDEX 01";
        sheet_.files.push_back(CueFile{std::string(name), Upper(kind, "WAVE")});
        return {};
    }

    std::string Track(std::string_view rest) {
        std::string_view number, type;
        uint32_t n = 0;
        if (sheet_.files.empty())
            return "TRACK before FILE";
        if (!NextWord(rest, &number) || !ParseUint(number, 99, &n) || !NextWord(rest, &type))
            return "bad TRACK";
        const uint32_t expected = sheet_.tracks.empty() ? 1 : sheet_.tracks.back().number + 1u;
        if (n != expected || sheet_.tracks.size() >= kMaxTracks)
            return "track numbers out of order";
        if (!sheet_.tracks.empty() && !HasIndex1(sheet_.tracks.back()))
            return "track without INDEX 01";
        CueTrack t;
        t.number = static_cast<uint8_t>(n);
        if (!ParseTrackType(type, &t.type))
            return "unsupported track type";
        if (sheet_.files.back().wave && t.type != CueTrackType::Audio)
            return "WAVE file with data track";
        if (t.type != CueTrackType::Audio)
            t.control = 0x04;
        t.session = session_;
        t.file = sheet_.files.size() - 1;
        if (!sheet_.tracks.empty() && t.file == sheet_.tracks.back().file &&
            CueBlockSize(t.type) != CueBlockSize(sheet_.tracks.back().type))
            return "block size changes inside a file";
        sheet_.tracks.push_back(std::move(t));
        return {};
    }

    std::string Index(std::string_view rest) {
        std::string_view number, time;
        uint32_t n = 0, position = 0;
        if (sheet_.tracks.empty())
            return "INDEX before TRACK";
        if (!NextWord(rest, &number) || !ParseUint(number, 99, &n) || !NextWord(rest, &time) ||
            !ParseTime(time, &position))
            return "bad INDEX";
        auto& indexes = sheet_.tracks.back().indexes;
        if (indexes.empty() ? n > 1 : n != indexes.back().number + 1u)
            return "index numbers out of order";
        const CueTrack* previous = PreviousInSameFile();
        const uint32_t floor = !indexes.empty() ? indexes.back().position
                               : previous       ? previous->indexes.back().position
                                                : 0;
        if (position < floor || (previous && indexes.empty() && position == floor))
            return "index positions out of order";
        indexes.push_back(CueIndex{static_cast<uint8_t>(n), position});
        return {};
    }

    const CueTrack* PreviousInSameFile() const {
        if (sheet_.tracks.size() < 2)
            return nullptr;
        const CueTrack& prev = sheet_.tracks[sheet_.tracks.size() - 2];
        return prev.file == sheet_.tracks.back().file ? &prev : nullptr;
    }

    std::string Gap(std::string_view keyword, std::string_view rest) {
        std::string_view time;
        uint32_t blocks = 0;
        if (sheet_.tracks.empty())
            return "gap before TRACK";
        if (!NextWord(rest, &time) || !ParseTime(time, &blocks))
            return "bad gap";
        (Upper(keyword, "PREGAP") ? sheet_.tracks.back().pregap : sheet_.tracks.back().postgap) =
            blocks;
        return {};
    }

    std::string Flags(std::string_view rest) {
        if (sheet_.tracks.empty())
            return "FLAGS before TRACK";
        std::string_view flag;
        uint8_t& control = sheet_.tracks.back().control;
        while (NextWord(rest, &flag)) {
            if (Upper(flag, "DCP"))
                control |= 0x02;
            else if (Upper(flag, "PRE"))
                control |= 0x01;
            else if (Upper(flag, "4CH"))
                control |= 0x08;
            else if (!Upper(flag, "SCMS"))
                return "unknown flag";
        }
        return {};
    }

    std::string Remark(std::string_view rest) {
        std::string_view word, number;
        if (!NextWord(rest, &word) || !Upper(word, "SESSION"))
            return {};
        uint32_t n = 0;
        if (!NextWord(rest, &number) || !ParseUint(number, 99, &n))
            return "bad session";
        if (n == 1 && session_ == 1 && sheet_.tracks.empty())
            return {};
        const bool sessionHasTracks =
            !sheet_.tracks.empty() && sheet_.tracks.back().session == session_;
        if (n != session_ + 1u || !sessionHasTracks)
            return "sessions out of order";
        session_ = static_cast<uint8_t>(n);
        return {};
    }

    CueSheet& sheet_;
    uint8_t session_ = 1;
};

SectorMode ModeOf(CueTrackType t) {
    switch (t) {
        case CueTrackType::Audio:
            return SectorMode::Audio;
        case CueTrackType::Mode1_2048:
        case CueTrackType::Mode1_2352:
            return SectorMode::Mode1;
        default:
            return SectorMode::Mode2Form1;
    }
}

StoredLayout LayoutOf(CueTrackType t) {
    switch (t) {
        case CueTrackType::Mode1_2048:
            return StoredLayout::User2048;
        case CueTrackType::Mode2_2336:
            return StoredLayout::Mode2Body2336;
        default:
            return StoredLayout::Raw2352;
    }
}

uint32_t IndexPosition(const CueTrack& t, uint8_t number) {
    for (const auto& i : t.indexes)
        if (i.number == number)
            return i.position;
    return 0;
}

}  // namespace

uint32_t CueBlockSize(CueTrackType type) {
    return StoredBlockSize(LayoutOf(type));
}

bool ParseCueSheet(std::string_view text, CueSheet* sheet, std::string* error) {
    CueSheet out;
    Parser parser(&out);
    if (text.size() > kMaxTextFileBytes) {
        if (error)
            *error = "cue sheet too large";
        return false;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    LineReader lines(text);
    std::string_view line;
    while (lines.Next(&line)) {
        std::string problem =
            line.size() > kMaxTextLineBytes ? "line too long" : parser.Statement(line);
        if (!problem.empty()) {
            if (error)
                *error = "line " + std::to_string(lines.Number()) + ": " + problem;
            return false;
        }
    }
    if (std::string problem = parser.Finish(); !problem.empty()) {
        if (error)
            *error = problem;
        return false;
    }
    *sheet = std::move(out);
    return true;
}

bool LayOutCueSheet(const CueSheet& sheet, const std::vector<uint64_t>& fileBytes,
                    CueLayout* layout, std::string* error) {
    auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    if (fileBytes.size() != sheet.files.size())
        return fail("file sizes missing");
    CueLayout out;
    uint64_t pos = 0;
    for (size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack& t = sheet.tracks[i];
        const uint32_t blockSize = CueBlockSize(t.type);
        const uint64_t fileBlocks = (fileBytes[t.file] + blockSize - 1) / blockSize;
        const bool nextInFile = i + 1 < sheet.tracks.size() && sheet.tracks[i + 1].file == t.file;
        const uint64_t end = nextInFile ? sheet.tracks[i + 1].indexes.front().position : fileBlocks;
        const uint32_t first = t.indexes.front().position;
        const uint32_t index1 = IndexPosition(t, 1);
        if (end > fileBlocks)
            return fail("track " + std::to_string(t.number) + " lies past its file's end");
        if (index1 >= end)
            return fail("track " + std::to_string(t.number) + " holds no data");

        TrackInfo info;
        info.number = t.number;
        info.session = t.session;
        info.mode = ModeOf(t.type);
        info.control = t.control;
        uint32_t dataFrom = index1;
        if (i == 0) {
            info.pregap = 150;  // in the lead-in, before block 0
        } else {
            if (t.session != sheet.tracks[i - 1].session) {
                out.sessions.back().leadOut = static_cast<uint32_t>(pos);
                pos += (out.sessions.size() == 1 ? 6750 : 2250) + 4500;
            }
            const uint32_t silence =
                t.session != sheet.tracks[i - 1].session && t.pregap == 0 && first == index1
                    ? 150
                    : t.pregap;
            pos += silence;
            dataFrom = first;
            info.pregap = silence + (index1 - first);
        }
        if (out.sessions.empty() || out.sessions.back().number != t.session)
            out.sessions.push_back(SessionInfo{t.session, t.number, t.number, 0, 0x00});
        SessionInfo& session = out.sessions.back();
        session.lastTrack = t.number;
        if (info.mode != SectorMode::Audio && info.mode != SectorMode::Mode1) {
            session.discType = 0x20;
            out.discType = 0x20;
        }
        const uint64_t offset = uint64_t{dataFrom} * blockSize;
        const auto blocks = static_cast<uint32_t>(end - dataFrom);
        out.pieces.push_back(
            CuePiece{t.file, offset, static_cast<uint32_t>(pos), blocks,
                     std::min<uint64_t>(fileBytes[t.file] - offset, uint64_t{blocks} * blockSize),
                     LayoutOf(t.type)});
        info.start = static_cast<uint32_t>(pos + (index1 - dataFrom));
        for (const CueIndex& index : t.indexes)
            if (index.number > 1 && index.position >= dataFrom)
                info.indexes.push_back(static_cast<uint32_t>(pos + (index.position - dataFrom)));
        pos += blocks + uint64_t{t.postgap};
        if (pos > kMaxDiscBlocks)
            return fail("the tracks do not fit on a CD");
        out.tracks.push_back(info);
    }
    out.sessions.back().leadOut = static_cast<uint32_t>(pos);
    for (size_t i = 0; i < out.tracks.size(); ++i) {
        TrackInfo& t = out.tracks[i];
        const bool lastOfSession =
            i + 1 == out.tracks.size() || out.tracks[i + 1].session != t.session;
        const uint32_t next =
            lastOfSession ? out.sessions[t.session - 1].leadOut : out.tracks[i + 1].start;
        t.length = next - t.start;
    }
    *layout = std::move(out);
    return true;
}

}  // namespace platform::emulator
