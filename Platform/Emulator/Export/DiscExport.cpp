/*
 * Turns a medium's recorded content into files on disk, working from the medium's session and
 * track lists. ExportMedium drives it: the user-data image comes first, for any medium, and a CD
 * with sessions goes on to a raw sector file and two text descriptions of it. BinLayout is
 * computed once and handed to the raw writer and both text builders, so that the positions named
 * in the texts match where the sectors were put. Each file is opened through CreateAnew and
 * flushed before success is reported. The first failure stops the run, and files finished before
 * it stay in place.
 */
#include "Platform/Emulator/Export/DiscExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "Platform/Emulator/Media/CdSector.h"
#include "Platform/Emulator/Media/CdText.h"
#include "Platform/Emulator/Media/SectorReader.h"
#include "Platform/Emulator/Writing/RandomWriter.h"

namespace platform::emulator {

namespace {

// Blocks read and written at a time: 64 * 2048 bytes, or 128 KiB.
constexpr uint32_t kChunkBlocks = 64;
constexpr size_t kUserBytes = 2048;

// unique_ptr calls its deleter only for a non-null pointer, so fclose never gets null. Its result
// is dropped here, which is why the writers flush and check for themselves before they return.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Always returns false, so a caller can write "return ok || Fail(...)" and report in one
// expression. A null `error` is allowed and drops the message.
bool Fail(std::string* error, const std::string& what) {
    if (error)
        *error = what;
    return false;
}

// A new file at `path`: a link or an older export standing there is removed first, so
// nothing outside the folder is written and no open can block. A pipe or device node is
// someone else's: it is left as it is and the export refused.
File CreateAnew(const std::string& path, std::string* error) {
    struct stat st {};
    // lstat looks at a link itself and not at its target, so a link to a device is still just a
    // link that can be unlinked. A directory is refused here too.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        Fail(error, path + " is no regular file; it is not replaced");
        return nullptr;
    }
    ::unlink(path.c_str());
    // O_EXCL makes the open fail if the unlink did not work or if something new took the name in
    // between.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    File file(fd >= 0 ? ::fdopen(fd, "wb") : nullptr);
    if (!file) {
        // fdopen takes over the descriptor only when it succeeds; after a failure it is still ours
        // to close.
        if (fd >= 0)
            ::close(fd);
        Fail(error, path + ": cannot create");
    }
    return file;
}

// End of the user-data area: the last session holding a data track (a DVD: all it holds; a
// random-access one: up to the last block written, not its whole formatted capacity).
uint32_t DataEnd(const Medium& m) {
    if (IsRandomAccess(m.profile))
        return m.writtenEnd;
    if (m.IsDvd())
        return m.ReadableEnd();
    // Each later session with a data track overwrites the value, so the last one wins. With audio
    // in session 1 and data in session 2 the result is the lead-out of session 2; with audio alone
    // it stays 0 and no image is made.
    uint32_t end = 0;
    for (const SessionInfo& s : m.sessions)
        for (const TrackInfo& t : m.tracks)
            if (t.session == s.number && t.IsData())
                end = s.leadOut;
    return end;
}

// Having no data is success without a file. The image starts at block 0 even when the data sits in
// a later session, so that an offset in the file stays LBA * 2048.
bool WriteIso(const Medium& m, const std::string& path, std::string* error) {
    const uint32_t end = DataEnd(m);
    if (end == 0)
        return true;
    File out = CreateAnew(path, error);
    if (!out)
        return false;
    const SectorReader reader(m);
    std::vector<uint8_t> chunk(kChunkBlocks * kUserBytes);
    for (uint32_t lba = 0; lba < end;) {
        // The last chunk may be shorter: with end = 100 the loop takes 64 blocks, then 36.
        const uint32_t n = std::min(kChunkBlocks, end - lba);
        // The buffer is reused between chunks, so a block that cannot be read must be cleared, or
        // data of an earlier chunk would end up in the image. Going block by block keeps the
        // readable neighbours of a bad block.
        if (reader.ReadUser(lba, n, chunk.data()) != ReadStatus::Ok) {
            // Audio blocks and gaps hold no user data: they read as zeros, block by block.
            for (uint32_t i = 0; i < n; ++i)
                if (reader.ReadUser(lba + i, 1, &chunk[i * kUserBytes]) != ReadStatus::Ok)
                    std::fill_n(&chunk[i * kUserBytes], kUserBytes, 0);
        }
        if (std::fwrite(chunk.data(), kUserBytes, n, out.get()) != n)
            return Fail(error, path + ": write failed");
        lba += n;
    }
    // fwrite may only have filled the stdio buffer, so a full disk can first show up at this
    // flush.
    return std::fflush(out.get()) == 0 || Fail(error, path + ": write failed");
}

// Where each recorded block lands in disc.bin: the sessions back to back.
struct BinSpan {
    uint32_t firstLba = 0;
    uint32_t blocks = 0;
    uint32_t binBlock = 0;
};

// Drops the gap between sessions, which disc.bin does not hold. If session 1 covers blocks 0 to
// 999 and session 2 starts at 12400 with its lead-out at 20000, the spans are {0, 1000, 0} and
// {12400, 7600, 1000}.
std::vector<BinSpan> BinLayout(const Medium& m) {
    std::vector<BinSpan> spans;
    uint32_t at = 0;
    for (const SessionInfo& s : m.sessions) {
        const TrackInfo* first = m.FindTrack(s.firstTrack);
        // A session without a known first track, or with no blocks, takes no room in the file.
        if (!first || s.leadOut <= first->start)
            continue;
        spans.push_back(BinSpan{first->start, s.leadOut - first->start, at});
        at += spans.back().blocks;
    }
    return spans;
}

// Translates a disc address into a block of disc.bin. With the spans {0, 1000, 0} and {12400,
// 7600, 1000}, LBA 12450 gives 1000 + 50 = 1050. An address outside the spans gives 0.
uint32_t BinBlockOf(const std::vector<BinSpan>& spans, uint32_t lba) {
    for (const BinSpan& s : spans)
        if (lba >= s.firstLba && lba - s.firstLba <= s.blocks)
            return s.binBlock + (lba - s.firstLba);
    return 0;
}

// Writes the spans in order, whole sectors at a time. A block that cannot be read ends the export
// here, where WriteIso would put zeros.
bool WriteBin(const Medium& m, const std::vector<BinSpan>& spans, const std::string& path,
              std::string* error) {
    File out = CreateAnew(path, error);
    if (!out)
        return false;
    const SectorReader reader(m);
    uint8_t sector[cd::kSectorBytes];
    for (const BinSpan& s : spans) {
        for (uint32_t i = 0; i < s.blocks; ++i) {
            BlockKind kind{};
            if (reader.ReadRaw(s.firstLba + i, sector, &kind) != ReadStatus::Ok)
                return Fail(error, "cannot read block " + std::to_string(s.firstLba + i));
            if (std::fwrite(sector, sizeof sector, 1, out.get()) != 1)
                return Fail(error, path + ": write failed");
        }
    }
    return std::fflush(out.get()) == 0 || Fail(error, path + ": write failed");
}

// Formats a length or a file position, so the 150-block offset of disc time is not added. 4650
// blocks give 01:02:00. The buffer is large enough for any 32-bit count, whose minutes take six
// digits at most.
std::string Msf(uint32_t blocks) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", blocks / 4500, blocks / 75 % 60,
                  blocks % 75);
    return text;
}

// Both Mode 2 forms share the default, since disc.bin holds whole sectors whatever the form.
const char* CueMode(const TrackInfo& t) {
    switch (t.mode) {
        case SectorMode::Audio:
            return "AUDIO";
        case SectorMode::Mode1:
            return "MODE1/2352";
        default:
            return "MODE2/2352";
    }
}

const char* TocMode(const TrackInfo& t) {
    switch (t.mode) {
        case SectorMode::Audio:
            return "AUDIO";
        case SectorMode::Mode1:
            return "MODE1_RAW";
        default:
            return "MODE2_RAW";
    }
}

// A quoted text with the characters both formats cannot hold inside quotes dropped.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    // The cast matters where char is signed: without it bytes from 80h up would compare as
    // negative and accented letters would be lost.
    for (char c : text)
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20)
            out += c;
    return out + "\"";
}

// Titles and performers of the disc (index 0) and its tracks.
struct TextFields {
    std::vector<std::string> titles;
    std::vector<std::string> performers;

    explicit TextFields(const Medium& m)
        : titles(cdtext::Texts(m.cdText, cdtext::kTitle)),
          performers(cdtext::Texts(m.cdText, cdtext::kPerformer)) {}
    // The lists end at the last non-empty text, so an index past the end is normal and reads as an
    // empty text.
    static std::string At(const std::vector<std::string>& v, size_t i) {
        return i < v.size() ? v[i] : std::string();
    }
    bool Any(size_t i) const { return !At(titles, i).empty() || !At(performers, i).empty(); }
};

// Indexing the vectors directly is fine after the At check, because an index out of range has
// already read as empty.
void CueText(std::ostringstream& cue, const TextFields& text, size_t i, const char* indent) {
    if (!TextFields::At(text.titles, i).empty())
        cue << indent << "TITLE " << Quoted(text.titles[i]) << "\n";
    if (!TextFields::At(text.performers, i).empty())
        cue << indent << "PERFORMER " << Quoted(text.performers[i]) << "\n";
}

// The disc's block carries the language map that the tracks' blocks refer to. Both fields are
// written even if only one has text, the other as an empty string.
void TocText(std::ostringstream& toc, const TextFields& text, size_t i, bool disc) {
    if (!text.Any(i) && !disc)
        return;
    toc << "CD_TEXT {\n";
    if (disc)
        toc << "  LANGUAGE_MAP { 0 : EN }\n";
    toc << "  LANGUAGE 0 {\n";
    toc << "    TITLE " << Quoted(TextFields::At(text.titles, i)) << "\n";
    toc << "    PERFORMER " << Quoted(TextFields::At(text.performers, i)) << "\n";
    toc << "  }\n}\n";
}

std::string CueSheetText(const Medium& m, const std::vector<BinSpan>& spans) {
    std::ostringstream cue;
    const TextFields text(m);
    if (!m.mcn.empty())
        cue << "CATALOG " << m.mcn << "\n";
    CueText(cue, text, 0, "");
    cue << "FILE \"disc.bin\" BINARY\n";
    for (const TrackInfo& t : m.tracks) {
        // Tracks beyond the last listed session have no span in disc.bin, so they are left out.
        // Without any sessions the limit is 0.
        if (t.session > (m.sessions.empty() ? 0 : m.sessions.back().number))
            continue;
        if (m.sessions.size() > 1 && m.FindSession(t.session)->firstTrack == t.number)
            cue << "REM SESSION " << (t.session < 10 ? "0" : "") << int{t.session} << "\n";
        char number[4];
        std::snprintf(number, sizeof number, "%02u", t.number);
        cue << "  TRACK " << number << " " << CueMode(t) << "\n";
        // Text, FLAGS and ISRC have to stand between a TRACK line and its first INDEX.
        CueText(cue, text, t.number, "    ");
        // Bit 1 of the control field permits digital copying and bit 0 marks pre-emphasis, so a
        // control value of 3 gives "FLAGS DCP PRE".
        if (t.control & 0x03)
            cue << "    FLAGS" << ((t.control & 0x02) ? " DCP" : "")
                << ((t.control & 0x01) ? " PRE" : "") << "\n";
        if (!t.isrc.empty())
            cue << "    ISRC " << t.isrc << "\n";
        if (t.pregap > 0)
            cue << "    INDEX 00 " << Msf(BinBlockOf(spans, t.start - t.pregap)) << "\n";
        cue << "    INDEX 01 " << Msf(BinBlockOf(spans, t.start)) << "\n";
        for (size_t i = 0; i < t.indexes.size(); ++i) {
            // Element 0 of `indexes` is index 02, as 00 is the pre-gap and 01 the track start.
            std::snprintf(number, sizeof number, "%02zu", i + 2);
            cue << "    INDEX " << number << " " << Msf(BinBlockOf(spans, t.indexes[i])) << "\n";
        }
    }
    return cue.str();
}

// One Mode 2 track settles the type for the whole disc, so the loop returns at once. Otherwise any
// data track makes it CD_ROM, and audio alone CD_DA.
const char* TocDiscType(const Medium& m) {
    bool data = false;
    for (const TrackInfo& t : m.tracks) {
        if (t.mode == SectorMode::Mode2Form1 || t.mode == SectorMode::Mode2Form2)
            return "CD_ROM_XA";
        data = data || t.IsData();
    }
    return data ? "CD_ROM" : "CD_DA";
}

std::string TocText(const Medium& m, const std::vector<BinSpan>& spans) {
    std::ostringstream toc;
    toc << TocDiscType(m) << "\n";
    // disc.bin holds audio as the disc does, low byte first: cdrdao reads it with --swap.
    toc << "// audio samples in disc.bin are little-endian (cdrdao --swap)\n";
    const TextFields text(m);
    if (!m.mcn.empty())
        toc << "CATALOG " << Quoted(m.mcn) << "\n";
    if (text.Any(0))
        TocText(toc, text, 0, true);
    const uint8_t closed = m.sessions.empty() ? 0 : m.sessions.back().number;
    for (size_t i = 0; i < m.tracks.size(); ++i) {
        const TrackInfo& t = m.tracks[i];
        if (t.session > closed)
            continue;
        // A track's blocks run to the next track's pre-gap, which the next track holds.
        const TrackInfo* next = i + 1 < m.tracks.size() && m.tracks[i + 1].session == t.session
                                    ? &m.tracks[i + 1]
                                    : nullptr;
        // If the next track starts at 10150 with a pre-gap of 150, this one ends at 10000, and the
        // next one's own range begins there. The last track of a session has no such neighbour and
        // uses its length.
        const uint32_t end = next ? next->start - next->pregap : t.start + t.length;
        const uint32_t first = t.start - t.pregap;
        toc << "\nTRACK " << TocMode(t) << "\n";
        toc << ((t.control & 0x02) ? "COPY\n" : "NO COPY\n");
        if (t.mode == SectorMode::Audio)
            toc << ((t.control & 0x01) ? "PRE_EMPHASIS\n" : "NO PRE_EMPHASIS\n");
        if (!t.isrc.empty())
            toc << "ISRC " << Quoted(t.isrc) << "\n";
        // Track texts are written only when the disc has a text block, since the language map
        // stands in that one.
        if (text.Any(0))
            TocText(toc, text, t.number, false);
        // A byte offset into disc.bin: file block 10000 gives 10000 * 2352 = 23520000.
        const uint64_t offset = uint64_t{BinBlockOf(spans, first)} * cd::kSectorBytes;
        if (t.mode == SectorMode::Audio)
            toc << "AUDIOFILE \"disc.bin\" #" << offset << " 0 " << Msf(end - first) << "\n";
        else
            toc << "DATAFILE \"disc.bin\" #" << offset << " " << Msf(end - first) << "\n";
        // The range above includes the pre-gap, so START says how far into it index 01 lies.
        if (t.pregap > 0)
            toc << "START " << Msf(t.pregap) << "\n";
        // Index positions count from index 01 here, while the cue sheet gives them as positions in
        // the file.
        for (uint32_t first : t.indexes)
            toc << "INDEX " << Msf(first - t.start) << "\n";
    }
    return toc.str();
}

bool WriteText(const std::string& path, const std::string& text, std::string* error) {
    File out = CreateAnew(path, error);
    if (!out)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out.get()) == text.size();
    return (written && std::fflush(out.get()) == 0) || Fail(error, path + ": write failed");
}

}  // namespace

// The spans are built only for a CD with sessions; a DVD or a CD without any session is done after
// the first step. The && chain keeps the later files from being made once one has failed.
bool ExportMedium(const Medium& m, const std::string& dir, std::string* error) {
    if (!WriteIso(m, dir + "/disc.iso", error))
        return false;
    if (!m.IsCd() || m.sessions.empty())
        return true;
    const auto spans = BinLayout(m);
    return WriteBin(m, spans, dir + "/disc.bin", error) &&
           WriteText(dir + "/disc.cue", CueSheetText(m, spans), error) &&
           WriteText(dir + "/disc.toc", TocText(m, spans), error);
}

}  // namespace platform::emulator
