/*
 * Turns a medium into lines of text and back, and keeps that text and the medium's block store as
 * a pair of files. Loading resolves links, checks the end line, opens the blocks file and sends
 * each line through ParseLine into one Medium, whose rules across lines Consistent checks at the
 * end. Saving first brings the blocks into the companion file, which changes extent offsets, and
 * only then writes the text that names those offsets and renames it into place. The writer's line
 * order matters to the parsers, which check a line against the ones already read.
 */
#include "Platform/Emulator/State/MediumState.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <sstream>
#include <vector>

#include "Base/ReplacingFile.h"
#include "Platform/Emulator/RecorderModel.h"
#include "Platform/Emulator/Text/TextInput.h"
#include "Platform/Emulator/Writing/RandomWriter.h"

namespace platform::emulator {

namespace {

// The first line must equal this whole text, number included, so a file with another number is
// refused before any of its statements is read.
constexpr std::string_view kMagic = "quillmar-medium 1";
// The last line of a saved state file: a file cut short lacks it.
constexpr std::string_view kEndLine = "end\n";
// Bounds the session list as well as the track list, and less one it bounds the indexes of a
// track.
constexpr size_t kMaxTracks = 99;
constexpr size_t kMaxExtents = 4096;
constexpr size_t kMaxFormats = 16;
// Comes to 36864 bytes, which is 73728 hex digits on a cd-text line; the line length limit in
// ParseMediumState is derived from it.
constexpr size_t kMaxCdTextBytes = 8 * 256 * 18;
// Keeps an extent's offset small enough that adding the extent's bytes in StoreHoldsExtents cannot
// wrap 64 bits.
constexpr uint64_t kMaxStoreOffset = uint64_t{1} << 44;
constexpr uint32_t kMaxBlocks = 8u << 20;  // beyond any disc
// The largest addresses a CD (99:59:74 less the first pre-gap) and a DVD (two layers) reach.
constexpr uint32_t kMaxCdBlocks = 99 * 4500 + 59 * 75 + 74 - 150 + 1;
constexpr uint32_t kMaxDvdBlocks = 4173824;
constexpr size_t kMaxIdText = 32;

using Fields = std::vector<std::string_view>;

// Cuts at runs of spaces, so fields are never empty: "track  1" gives "track" and "1". A tab
// inside a line is not a separator and stays in its field. The views point into the caller's text,
// which must outlive them.
Fields Split(std::string_view line) {
    Fields out;
    while (!line.empty()) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        line.remove_prefix(start);
        const auto end = line.find(' ');
        out.push_back(line.substr(0, end));
        line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    }
    return out;
}

// Accepts plain decimal digits that fill the whole field: "12x", "-1", "+1", an empty field and a
// value beyond 64 bits all fail. The caller's max must fit T, because the cast after the check
// would otherwise cut the value. On failure *out is left as it was.
template <typename T>
bool Number(std::string_view s, uint64_t max, T* out) {
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v > max)
        return false;
    *out = static_cast<T>(v);
    return true;
}

// Refuses spaces and control characters, since a value with a space would come back from Split as
// two fields. Bytes above 0x7E fail whether char is signed or not: as negative values they fall
// under the first test, as positive ones under the second.
bool PrintableText(std::string_view s, size_t max, std::string* out) {
    if (s.size() > max)
        return false;
    for (char c : s)
        if (c <= 0x20 || c > 0x7E)
            return false;
    *out = std::string(s);
    return true;
}

// The length must be a whole number of 18-byte packs, so 36 digits pass and 38 do not. The output
// is filled as the digits are read, so after a failure it holds a partial result that the caller
// must drop.
bool Hex(std::string_view s, std::vector<uint8_t>* out) {
    if (s.size() % 2 || s.size() / 2 > kMaxCdTextBytes || s.size() / 2 % 18)
        return false;
    out->clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        uint8_t b = 0;
        auto [end, ec] = std::from_chars(s.data() + i, s.data() + i + 2, b, 16);
        // A pair such as "1g" parses as 1 but stops after one digit; comparing the end pointer
        // catches it.
        if (ec != std::errc() || end != s.data() + i + 2)
            return false;
        out->push_back(b);
    }
    return true;
}

// A profile missing from this list makes its state file unloadable, even though MediumStateText
// writes any profile number. A new kind of medium has to be added here too.
bool KnownProfile(uint16_t p) {
    using namespace profile;
    for (uint16_t known : {kCdRom, kCdR, kCdRw, kDvdRom, kDvdMinusR, kDvdRam, kDvdMinusRwOverwrite,
                           kDvdMinusRwSequential, kDvdPlusRw, kDvdPlusR, kDvdPlusRDl})
        if (p == known)
            return true;
    return false;
}

// Fills a local copy and assigns it last, so m.atip is set only from a complete line. The field
// order must match the list in MediumStateText.
bool ParseAtip(const Fields& f, Medium& m) {
    CdAtip a;
    if (f.size() != 9)
        return false;
    for (size_t i = 0; i < 3; ++i)
        if (!Number(f[i], 99, &a.leadInStart[i]) || !Number(f[3 + i], 99, &a.lastLeadOut[i]))
            return false;
    if (!Number(f[6], 1, &a.rewritable) || !Number(f[7], 7, &a.subType) ||
        !Number(f[8], 7, &a.writingPower))
        return false;
    m.atip = a;
    return true;
}

// Only the session's own numbers can be checked here: session lines are written before the track
// lines, so whether the named tracks exist waits for Consistent.
bool ParseSession(const Fields& f, Medium& m) {
    SessionInfo s;
    if (f.size() != 5 || m.sessions.size() >= kMaxTracks || !Number(f[0], 99, &s.number) ||
        !Number(f[1], 99, &s.firstTrack) || !Number(f[2], 99, &s.lastTrack) ||
        !Number(f[3], kMaxBlocks, &s.leadOut) || !Number(f[4], 0xFF, &s.discType))
        return false;
    // Sessions count up from 1 without gaps: after session 2 only 3 is accepted, and the first
    // line must be session 1.
    const uint8_t previous = m.sessions.empty() ? 0 : m.sessions.back().number;
    if (s.number != previous + 1 || s.firstTrack == 0 || s.firstTrack > s.lastTrack)
        return false;
    m.sessions.push_back(s);
    return true;
}

constexpr uint32_t kLeadInPreGap = 150;

// Takes eight fields, or nine when an ISRC of exactly 12 characters follows. Tracks must come in
// disc order, because each is compared with the one before it.
bool ParseTrack(const Fields& f, Medium& m) {
    TrackInfo t;
    uint8_t mode = 0;
    if ((f.size() != 8 && f.size() != 9) || m.tracks.size() >= kMaxTracks ||
        !Number(f[0], 99, &t.number) || !Number(f[1], 99, &t.session) ||
        !Number(f[2], kMaxBlocks, &t.start) || !Number(f[3], kMaxBlocks, &t.length) ||
        !Number(f[4], kMaxBlocks, &t.pregap) ||
        !Number(f[5], static_cast<uint8_t>(SectorMode::Mode2Form2), &mode) ||
        !Number(f[6], 0x0F, &t.control) || !Number(f[7], 1, &t.open))
        return false;
    if (f.size() == 9 && (f[8].size() != 12 || !PrintableText(f[8], 12, &t.isrc)))
        return false;
    t.mode = static_cast<SectorMode>(mode);
    // The first track may carry any number from 1 to 99, but later ones rise by exactly one, never
    // go back in session or start address, and cannot follow an open track.
    const TrackInfo* last = m.tracks.empty() ? nullptr : &m.tracks.back();
    const bool follows = last ? t.number == last->number + 1 && t.session >= last->session &&
                                    t.start >= last->start && !last->open
                              : t.number >= 1;
    // Only the disc's first pre-gap lies before block 0: the lead-in's 150 blocks, as media
    // imported from cue sheets hold it.
    const bool leadInPreGap = last == nullptr && t.start == 0 && t.pregap == kLeadInPreGap;
    // A pre-gap is counted back from the track's start and may not reach below block 0: start 1000
    // with pre-gap 150 passes, start 100 with 150 does not.
    if (!follows || t.session == 0 || (t.pregap > t.start && !leadInPreGap))
        return false;
    m.tracks.push_back(t);
    return true;
}

// "index TRACK LBA": the next index of a track, after its index 1 and the index before.
bool ParseIndex(const Fields& f, Medium& m) {
    uint8_t number = 0;
    uint32_t lba = 0;
    if (f.size() != 2 || !Number(f[0], 99, &number) || !Number(f[1], kMaxBlocks, &lba))
        return false;
    // Looks only among tracks read so far, so an index line ahead of its track line is refused.
    for (TrackInfo& t : m.tracks) {
        if (t.number != number)
            continue;
        // Index 1 is the track's start and is not stored, which leaves room for 98 further ones.
        // With a start of 1000, the first index line must name 1001 or more, and a repeated
        // address fails.
        const uint32_t after = t.indexes.empty() ? t.start : t.indexes.back();
        if (lba <= after || t.indexes.size() >= kMaxTracks - 1)
            return false;
        t.indexes.push_back(lba);
        return true;
    }
    return false;
}

// The extent reads from m.store, so the store has to be set before parsing begins; it may be null
// when the text is parsed only to look at it. Whether the bytes really exist is left to
// StoreHoldsExtents.
bool ParseExtent(const Fields& f, Medium& m) {
    DataExtent e;
    uint8_t layout = 0;
    if (f.size() != 5 || m.extents.size() >= kMaxExtents || !Number(f[0], kMaxBlocks, &e.lba) ||
        !Number(f[1], kMaxBlocks, &e.blocks) || !Number(f[2], kMaxStoreOffset, &e.offset) ||
        !Number(f[3], static_cast<uint8_t>(StoredLayout::Mode2Body2336), &layout) ||
        !Number(f[4], UINT64_MAX, &e.storedBytes))
        return false;
    e.layout = static_cast<StoredLayout>(layout);
    e.file = m.store;
    m.extents.push_back(e);
    return true;
}

bool ParseFormat(const Fields& f, Medium& m) {
    FormatDescriptor d;
    if (f.size() != 3 || m.formats.size() >= kMaxFormats || !Number(f[0], 0x3F, &d.type) ||
        !Number(f[1], UINT32_MAX, &d.blocks) || !Number(f[2], 0xFFFFFF, &d.parameter))
        return false;
    m.formats.push_back(d);
    return true;
}

// Handles the keys that take exactly one value; an unknown key ends here and is refused. A
// repeated key overwrites the earlier value. Numbers are range-checked before they are cast to an
// enum, so no value outside the accepted ones gets into the medium.
bool ParseScalar(std::string_view key, const Fields& f, Medium& m) {
    if (f.size() != 1)
        return false;
    const std::string_view v = f[0];
    uint8_t small = 0;
    if (key == "profile")
        return Number(v, 0xFFFF, &m.profile) && KnownProfile(m.profile);
    if (key == "erasable")
        return Number(v, 1, &m.erasable);
    if (key == "status") {
        if (!Number(v, 3, &small))
            return false;
        m.status = static_cast<DiscStatus>(small);
        return true;
    }
    if (key == "last-session") {
        // The value 2 lies inside the range but is not accepted as a session state.
        if (!Number(v, 3, &small) || small == 2)
            return false;
        m.lastSession = static_cast<SessionState>(small);
        return true;
    }
    if (key == "capacity-type") {
        // Zero is not accepted as a capacity type; the values run from 1 to 3.
        if (!Number(v, 3, &small) || small == 0)
            return false;
        m.capacityType = static_cast<CapacityType>(small);
        return true;
    }
    if (key == "disc-type")
        return Number(v, 0xFF, &m.discType);
    if (key == "capacity")
        return Number(v, kMaxBlocks, &m.capacity);
    if (key == "physical-capacity")
        return Number(v, kMaxBlocks, &m.physicalCapacity);
    if (key == "written-end")
        return Number(v, kMaxBlocks, &m.writtenEnd);
    if (key == "mcn")
        return v.size() == 13 && PrintableText(v, 13, &m.mcn);
    if (key == "cd-text")
        return Hex(v, &m.cdText);
    return false;
}

// Some branches write straight into m and may leave it half changed when they fail. That is
// harmless only because ParseMediumState discards the medium at the first false.
bool ParseLine(std::string_view key, const Fields& f, Medium& m) {
    if (key == "atip")
        return ParseAtip(f, m);
    if (key == "session")
        return ParseSession(f, m);
    if (key == "track")
        return ParseTrack(f, m);
    if (key == "extent")
        return ParseExtent(f, m);
    if (key == "index")
        return ParseIndex(f, m);
    if (key == "format")
        return ParseFormat(f, m);
    if (key == "opc") {
        // Cleared first, so a second opc line replaces the list instead of adding to it. Up to 16
        // speeds are taken, and none at all is allowed.
        m.opcSpeedsKBps.clear();
        for (std::string_view v : f) {
            uint16_t speed = 0;
            if (m.opcSpeedsKBps.size() >= kMaxFormats || !Number(v, 0xFFFF, &speed))
                return false;
            m.opcSpeedsKBps.push_back(speed);
        }
        return true;
    }
    // MediumStateText writes this line for CDs as well, so a medium of any kind must have one or
    // two layers to load again.
    if (key == "dvd") {
        return f.size() == 4 && Number(f[0], 15, &m.bookType) && Number(f[1], 15, &m.layerType) &&
               Number(f[2], 2, &m.layers) && m.layers >= 1 &&
               Number(f[3], kMaxBlocks, &m.layer0Blocks);
    }
    if (key == "media-id") {
        return f.size() == 2 && PrintableText(f[0], kMaxIdText, &m.manufacturerId) &&
               PrintableText(f[1], kMaxIdText, &m.mediaTypeId);
    }
    return ParseScalar(key, f, m);
}

// What the commands rely on: every session's tracks exist, only the last track may be open
// and it lies in no closed session.
bool Consistent(const Medium& m) {
    // Checking the two ends is enough: ParseTrack lets track numbers rise only by one, so if
    // tracks 3 and 7 exist, 4 to 6 do too.
    for (const SessionInfo& s : m.sessions)
        if (!m.FindTrack(s.firstTrack) || !m.FindTrack(s.lastTrack))
            return false;
    if (!m.tracks.empty() && m.tracks.back().open && !m.sessions.empty() &&
        m.tracks.back().session <= m.sessions.back().number)
        return false;
    // The parsers bound single numbers by kMaxBlocks; here the ends of ranges are held to the kind
    // of disc. For a CD the limit is 449850 blocks, so an extent at 449000 may have 850 blocks but
    // not 851.
    const uint64_t limit = m.IsCd() ? kMaxCdBlocks : kMaxDvdBlocks;
    for (const DataExtent& e : m.extents)
        if (uint64_t{e.lba} + e.blocks > limit)
            return false;
    for (const SessionInfo& s : m.sessions)
        if (s.leadOut > limit)
            return false;
    for (const TrackInfo& t : m.tracks)
        if (uint64_t{t.start} + t.length > limit)
            return false;
    return m.profile != profile::kNone && m.capacity <= limit && m.writtenEnd <= limit;
}

// Every extent kept in the blocks file lies inside it: whole on a medium written in order,
// up to the last block written on a random-access one (whose unwritten blocks are holes).
bool StoreHoldsExtents(const Medium& m) {
    for (const DataExtent& e : m.extents) {
        // On a random-access medium with an extent of 1000 blocks at block 0 and writtenEnd 100,
        // only the first 100 blocks must be in the file. An extent that starts at or after
        // writtenEnd needs no bytes.
        uint64_t blocks = e.blocks;
        if (IsRandomAccess(m.profile))
            blocks = m.writtenEnd > e.lba ? std::min<uint64_t>(blocks, m.writtenEnd - e.lba) : 0;
        const uint64_t bytes = std::min(blocks * StoredBlockSize(e.layout), e.storedBytes);
        if (e.file == m.store && m.store && e.offset + bytes > m.store->Size())
            return false;
    }
    return true;
}

// A state file named through a link is the file the link leads to.
std::string StateFileOf(const std::string& path) {
    // A link that leads nowhere makes realpath fail, and its own path is returned; SaveMediumState
    // then refuses it because a link is not a regular file.
    struct stat st {};
    char real[PATH_MAX];
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path.c_str(), real))
        return real;
    return path;
}

// Looks at the name itself without following links, so a dangling link counts as existing. Any
// lstat failure counts as missing.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Returns false so that a caller can report and leave in one statement; a null error just drops
// the message.
bool Fail(std::string* error, const std::string& what) {
    if (error)
        *error = what;
    return false;
}

// An empty value must be left out altogether: a key without a field would be refused by
// ParseScalar on loading.
void WriteIfSet(std::ostringstream& out, const char* key, const std::string& value) {
    if (!value.empty())
        out << key << ' ' << value << '\n';
}

// Writes the high half of each byte first, as Hex reads it: 0x4f becomes "4f".
std::string HexOf(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Copies every block the medium holds outside `store` into it.
bool MoveIntoStore(Medium& m, const std::shared_ptr<ImageFile>& store, std::string* error) {
    if (m.store == store)
        return true;
    // The extents are packed one after another from offset 0, so `end` is both the next extent's
    // place and, after the loop, the size of the new store.
    uint64_t end = 0;
    std::vector<uint8_t> buffer(1 << 20);
    for (DataExtent& e : m.extents) {
        // Bytes past the end of the source file read as zeros: the new file leaves them holes.
        const uint64_t held = e.file->Size() > e.offset ? e.file->Size() - e.offset : 0;
        // The copy stops at the smallest of the extent's full size, its storedBytes and what the
        // source file holds.
        const uint64_t bytes =
            std::min({uint64_t{e.blocks} * StoredBlockSize(e.layout), e.storedBytes, held});
        for (uint64_t done = 0; done < bytes;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), bytes - done));
            if (!e.file->ReadAt(e.offset + done, buffer.data(), n) ||
                !store->WriteAt(end + done, buffer.data(), n))
                return Fail(error, "cannot copy the medium's blocks");
            done += n;
        }
        // The next extent starts after this one's full size, not after the bytes copied. With 10
        // blocks of 2048 bytes and only 15000 held, 15000 are copied but the next offset is 20480,
        // so blocks in the gap can still be written in place.
        e.file = store;
        e.offset = end;
        end += uint64_t{e.blocks} * StoredBlockSize(e.layout);
    }
    m.store = store;
    m.storeEnd = end;
    // Sets the full length even when the last extent ends in a hole; otherwise StoreHoldsExtents
    // could find the file too short on the next load.
    return store->Truncate(end) || Fail(error, "cannot size the blocks file");
}

}  // namespace

// Loading and saving pass a path whose links are already resolved, so a state file reached through
// a link and by its own name share one blocks file.
std::string BlocksPathOf(const std::string& statePath) {
    return statePath + ".blocks";
}

// Leaves out the end line, which SaveMediumState adds and LoadMediumState removes;
// ParseMediumState would refuse it as an unknown key. Byte-sized values are turned into int
// because a stream would print them as characters.
std::string MediumStateText(const Medium& m) {
    std::ostringstream out;
    out << kMagic << '\n';
    out << "profile " << m.profile << "\nerasable " << int{m.erasable} << "\nstatus "
        << int(m.status) << "\nlast-session " << int(m.lastSession) << "\ndisc-type "
        << int{m.discType} << "\ncapacity " << m.capacity << "\nphysical-capacity "
        << m.physicalCapacity << "\nwritten-end " << m.writtenEnd << "\ncapacity-type "
        << int(m.capacityType) << '\n';
    if (m.atip) {
        const CdAtip& a = *m.atip;
        out << "atip";
        for (uint8_t v :
             {a.leadInStart[0], a.leadInStart[1], a.leadInStart[2], a.lastLeadOut[0],
              a.lastLeadOut[1], a.lastLeadOut[2], uint8_t{a.rewritable}, a.subType, a.writingPower})
            out << ' ' << int{v};
        out << '\n';
    }
    if (!m.opcSpeedsKBps.empty()) {
        out << "opc";
        for (uint16_t s : m.opcSpeedsKBps)
            out << ' ' << s;
        out << '\n';
    }
    out << "dvd " << int{m.bookType} << ' ' << int{m.layerType} << ' ' << int{m.layers} << ' '
        << m.layer0Blocks << '\n';
    // The line needs both fields, so an identifier standing alone is not saved.
    if (!m.manufacturerId.empty() && !m.mediaTypeId.empty())
        out << "media-id " << m.manufacturerId << ' ' << m.mediaTypeId << '\n';
    WriteIfSet(out, "mcn", m.mcn);
    WriteIfSet(out, "cd-text", HexOf(m.cdText));
    for (const FormatDescriptor& f : m.formats)
        out << "format " << int{f.type} << ' ' << f.blocks << ' ' << f.parameter << '\n';
    for (const SessionInfo& s : m.sessions)
        out << "session " << int{s.number} << ' ' << int{s.firstTrack} << ' ' << int{s.lastTrack}
            << ' ' << s.leadOut << ' ' << int{s.discType} << '\n';
    for (const TrackInfo& t : m.tracks) {
        out << "track " << int{t.number} << ' ' << int{t.session} << ' ' << t.start << ' '
            << t.length << ' ' << t.pregap << ' ' << int(t.mode) << ' ' << int{t.control} << ' '
            << int{t.open};
        if (!t.isrc.empty())
            out << ' ' << t.isrc;
        out << '\n';
        // Index lines come directly after their track, since ParseIndex must find the track
        // already read.
        for (uint32_t first : t.indexes)
            out << "index " << int{t.number} << ' ' << first << '\n';
    }
    for (const DataExtent& e : m.extents)
        out << "extent " << e.lba << ' ' << e.blocks << ' ' << e.offset << ' ' << int(e.layout)
            << ' ' << e.storedBytes << '\n';
    return out.str();
}

// Gives back a medium only if every line and the final cross-check pass; a half-filled one is
// never returned.
std::shared_ptr<Medium> ParseMediumState(std::string_view text, std::shared_ptr<ImageFile> store,
                                         std::string* error) {
    if (text.size() > kMaxTextFileBytes) {
        Fail(error, "state file too large");
        return nullptr;
    }
    auto m = std::make_shared<Medium>();
    m->store = std::move(store);
    // Appending starts behind whatever the store already holds, so new blocks cannot land on bytes
    // that a parsed extent refers to.
    m->storeEnd = m->store ? m->store->Size() : 0;
    m->description = "medium from a state file";
    LineReader lines(text);
    std::string_view raw;
    bool sawMagic = false;
    while (lines.Next(&raw)) {
        const std::string_view line = TrimBlanks(raw);
        const std::string where = "line " + std::to_string(lines.Number()) + ": ";
        // This test comes before the one for empty lines, so even a blank line ahead of the first
        // line makes the file invalid.
        if (!sawMagic) {
            if (line != kMagic) {
                Fail(error, where + "not a medium state file");
                return nullptr;
            }
            sawMagic = true;
            continue;
        }
        // Allows 73744 characters, enough for the longest cd-text value with its key and a few
        // blanks. The untrimmed line is measured, so padding counts.
        if (raw.size() > kMaxCdTextBytes * 2 + 16) {
            Fail(error, where + "line too long");
            return nullptr;
        }
        if (line.empty())
            continue;
        // A line that is not empty after trimming holds at least one field, so front() exists. The
        // key is a view into the text, not into the vector, and stays valid after the erase.
        Fields f = Split(line);
        const std::string_view key = f.front();
        f.erase(f.begin());
        if (!ParseLine(key, f, *m)) {
            Fail(error, where + "bad statement '" + std::string(key.substr(0, 32)) + "'");
            return nullptr;
        }
    }
    if (!sawMagic || !Consistent(*m)) {
        Fail(error, sawMagic ? "tracks and sessions do not agree" : "empty state file");
        return nullptr;
    }
    return m;
}

// The error names the file that is at fault: the state file for a bad line, the blocks file for
// missing or short data.
std::shared_ptr<Medium> LoadMediumState(const std::string& named, std::string* error) {
    const std::string path = StateFileOf(named);
    std::string text;
    if (!ReadTextFile(path, &text, error))
        return nullptr;
    if (!text.ends_with(kEndLine)) {
        Fail(error, path + ": the state file is cut short (no end line)");
        return nullptr;
    }
    text.resize(text.size() - kEndLine.size());
    // A missing blocks file is made only for a medium that has none to read from it.
    const std::string blocks = BlocksPathOf(path);
    // This first parse has no store and serves only to see whether the medium names extents. The
    // check has to come before OpenStore, because an empty file made there would hide that the
    // blocks are gone.
    if (!Exists(blocks)) {
        auto bare = ParseMediumState(text, nullptr, error);
        if (bare && !bare->extents.empty()) {
            Fail(error, blocks + ": the medium's blocks file is missing");
            return nullptr;
        }
    }
    auto store = ImageFile::OpenStore(blocks, error);
    if (!store)
        return nullptr;
    auto m = ParseMediumState(text, std::move(store), error);
    if (!m && error)
        *error = path + ": " + *error;
    // Compares the extents with the real file size, which the text alone cannot show.
    if (m && !StoreHoldsExtents(*m)) {
        Fail(error, blocks + ": the blocks file is shorter than the medium's blocks");
        return nullptr;
    }
    return m;
}

// Changes `m` as well as the files: when its blocks live elsewhere, its store and extents point to
// the new blocks file afterwards, even if writing the state text then fails.
bool SaveMediumState(Medium& m, const std::string& named, std::string* error) {
    const std::string path = StateFileOf(named);
    // Only a state file is replaced: never a device, pipe or folder of that name.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return Fail(error, path + ": not a regular file; not replaced");
    const std::string blocks = BlocksPathOf(path);
    // A medium already backed by this very blocks file is left in place; unlinking it here would
    // take away the name of the file in use.
    if (!m.store || m.store->Path() != blocks) {
        ::unlink(blocks.c_str());  // a fresh file: old blocks must not show through holes
        auto store = ImageFile::OpenStore(blocks, error);
        if (!store || !MoveIntoStore(m, store, error))
            return false;
    }
    // A new temporary file: nothing standing at some fixed name is written through.
    platform::ReplacingFile out(path);
    if (!out.Create())
        return Fail(error, path + ": cannot create a temporary file");
    // Built only after the move, since MoveIntoStore gives the extents the offsets that the text
    // records.
    const std::string text = MediumStateText(m) + std::string(kEndLine);
    bool written = true;
    // write may take only part of the text, so the loop goes on from what was accepted. An
    // interrupted call is repeated with nothing added, while a result of zero ends the loop as a
    // failure.
    for (size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(out.Fd(), text.data() + done, text.size() - done);
        written = n > 0 || (n < 0 && errno == EINTR);
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    if (!written)
        return Fail(error, path + ": write failed");
    if (!out.Commit())
        return Fail(error, path + ": cannot replace");
    return true;
}

}  // namespace platform::emulator
