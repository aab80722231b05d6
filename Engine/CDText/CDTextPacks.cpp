/*
 * Builds the CD-Text of one disc as a single block of packs. CreateCDTextData gathers the texts of
 * disc and tracks, settles one character set for them, lays the strings down type by type in a
 * CDTextPackStream, adds three size packs and converts the result to raw symbols. The stream
 * carries the state from string to string, and a pack's CRC is stamped when it closes. The size
 * packs must come last, since they record the pack counts and the final sequence number.
 */
#include "Engine/CDText/CDTextPacks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "Engine/Burn/AudioTrackInfo.h"
#include "Engine/CDText/CDTextCharset.h"

namespace {

using namespace cdtext;

constexpr size_t kTextFieldBytes = 160;
constexpr size_t kTypeCount = 5;  // title, performer, songwriter, composer, arranger

// Closes the previous pack first, because CloseCDTextPack finds the open pack by its place at the
// end of the vector. Byte 3 tells how many characters of the string went into earlier packs,
// capped at 15: a 30-character title that starts a pack continues with 12, then 15.
void BeginPack(CDTextPackStream& s, uint8_t track, uint8_t type) {
    CloseCDTextPack(&s);
    const size_t at = s.packs.size();
    s.packs.resize(at + kPackBytes, 0);
    s.packs[at] = type;
    s.packs[at + 1] = track;
    s.packs[at + 2] = s.sequence++;
    s.packs[at + 3] = static_cast<uint8_t>(std::min<uint32_t>(s.characters, 15));
    s.position = 0;
    s.open = true;
    ++s.textPacks;
}

// The bytes of one string, its NUL included; the number of packs begun.
uint32_t AppendBytes(CDTextPackStream& s, uint8_t track, uint8_t type, const char* bytes,
                     size_t length) {
    uint32_t begun = 0;
    for (size_t i = 0; i < length && !s.full; ++i) {
        // The position runs on from one string to the next. After "Hello" and its NUL it is 6, so
        // the next string of the type goes on in the same pack, which keeps the track number of
        // the string that began it.
        if (s.position % kTextBytesPerPack == 0) {
            // 253 text packs leave sequence numbers 253 to 255 for the three size packs. Once
            // full, the loop takes no more bytes of this or later strings.
            if (s.textPacks == kMaxTextPacks) {
                s.full = true;
                break;
            }
            BeginPack(s, track, type);
            ++begun;
        }
        s.packs[s.packs.size() - kPackBytes + 4 + s.position] = static_cast<uint8_t>(bytes[i]);
        ++s.position;
        ++s.characters;
    }
    s.characters = 0;
    return begun;
}

// One entry's strings of every type: the disc's or a track's.
using EntryTexts = std::array<std::string, kTypeCount>;

EntryTexts TextsOf(const char* const fields[kTypeCount]) {
    EntryTexts texts;
    for (size_t t = 0; t < kTypeCount; ++t)
        if (fields[t] != nullptr)
            texts[t].assign(fields[t], strnlen(fields[t], kTextFieldBytes));
    return texts;
}

// Entry 0 is the disc; a track node without a record has no entry.
std::vector<EntryTexts> CollectEntries(FS_List* list, const char* const disc[kTypeCount],
                                       uint16_t trackOffset, uint32_t* trackEntries) {
    std::vector<EntryTexts> entries{TextsOf(disc)};
    const uint32_t listed = list ? list->SizeOfList() : 0;
    *trackEntries = listed + trackOffset;
    for (uint32_t i = 0; i < *trackEntries; ++i) {
        // With an offset of 1 the first listed track becomes entry 2, and its strings carry track
        // number 2.
        if (i < trackOffset) {
            entries.push_back(EntryTexts{"-", "-", "-", "-", "-"});
            continue;
        }
        const FS_Node* node = list->NodeAtIdx(static_cast<uint32_t>(i - trackOffset));
        const auto* info = node ? static_cast<const AudioTrackInfo*>(node->UsrData()) : nullptr;
        if (info == nullptr)
            continue;
        const char* fields[kTypeCount] = {info->cdTextTitle, info->cdTextPerformer,
                                          info->cdTextSongwriter, info->cdTextComposer,
                                          info->cdTextArranger};
        entries.push_back(TextsOf(fields));
    }
    return entries;
}

// ASCII stays ISO 646; anything else turns the whole block into ISO 8859-1.
bool ConvertToLatin1(std::vector<EntryTexts>& entries) {
    // One text beyond ASCII converts all entries, since the size packs name a single character
    // code for the block.
    bool latin1 = false;
    for (const auto& entry : entries)
        for (const auto& text : entry)
            latin1 = latin1 || !IsAscii(text);
    if (latin1)
        for (auto& entry : entries)
            for (auto& text : entry)
                text = ToLatin1(text);
    return latin1;
}

// The strings of one type. An empty string between two texts still takes its NUL, so that
// the texts after it keep their track numbers.
uint32_t AppendType(CDTextPackStream& s, const std::vector<EntryTexts>& entries, size_t type) {
    // entries.size() stands for no text at all, and the loop below then writes nothing. With texts
    // at entries 1 and 3 of 0 to 4, entry 2 gets a lone NUL, while 0 and 4 get nothing.
    size_t last = entries.size();
    for (size_t e = 0; e < entries.size(); ++e)
        if (!entries[e][type].empty())
            last = e;
    uint32_t begun = 0;
    bool started = false;
    for (size_t e = 0; e < entries.size() && last != entries.size() && e <= last; ++e) {
        const std::string& text = entries[e][type];
        const auto track = static_cast<uint8_t>(e);
        if (!text.empty()) {
            begun +=
                PrepareCDTextPackData(&s, track, static_cast<uint8_t>(0x80 + type), text.c_str());
            started = true;
        } else if (started) {
            // Length 1 sends the NUL of the empty literal; PrepareCDTextPackData would drop an
            // empty text.
            begun += AppendBytes(s, track, static_cast<uint8_t>(0x80 + type), "", 1);
        }
    }
    return begun;
}

// The three packs hold one 36-byte record, 12 bytes in each: pack counts by type from byte 4, last
// sequence numbers from byte 20, languages from byte 28. The 0x8F count thus falls on byte 19, the
// eighth text byte of the second pack.
void AppendSizePacks(CDTextPackStream& s, uint8_t characterCode, uint32_t trackEntries,
                     const std::array<uint32_t, kTypeCount>& counts, uint8_t language) {
    CloseCDTextPack(&s);
    const size_t at = s.packs.size();
    s.packs.resize(at + 3 * kPackBytes, 0);
    uint8_t* p = s.packs.data() + at;
    for (uint8_t i = 0; i < 3; ++i) {
        p[i * kPackBytes] = kTypeSize;
        p[i * kPackBytes + 1] = i;
        p[i * kPackBytes + 2] = static_cast<uint8_t>(s.sequence + i);
    }
    uint8_t* info0 = p + 4;
    info0[0] = characterCode;
    info0[1] = 1;
    info0[2] = static_cast<uint8_t>(std::min<uint32_t>(trackEntries, 99));
    for (size_t t = 0; t < kTypeCount; ++t)
        info0[4 + t] = static_cast<uint8_t>(counts[t]);
    uint8_t* info1 = p + kPackBytes + 4;
    info1[7] = 3;                                     // packs of type 0x8F
    info1[8] = static_cast<uint8_t>(s.sequence + 2);  // last sequence number of block 0
    p[2 * kPackBytes + 4 + 4] = language;
    s.sequence = static_cast<uint8_t>(s.sequence + 3);
    StampCDTextCRCs(p, 3);
}

}  // namespace

// Setting the position to 12 makes AppendBytes begin a pack with its next byte. A second call
// finds nothing open and changes nothing.
void CloseCDTextPack(CDTextPackStream* stream) {
    if (!stream->open)
        return;
    StampCDTextCRCs(stream->packs.data() + stream->packs.size() - kPackBytes, 1);
    stream->open = false;
    stream->position = kTextBytesPerPack;
}

uint32_t PrepareCDTextPackData(CDTextPackStream* stream, uint8_t track, uint8_t type,
                               const char* text) {
    if (stream == nullptr || text == nullptr || text[0] == 0)
        return 0;
    return AppendBytes(*stream, track, type, text, std::strlen(text) + 1);
}

std::vector<uint8_t> CreateCDTextData(uint8_t language, FS_List* trackList, const char* title,
                                      const char* performer, const char* songwriter,
                                      const char* composer, const char* arranger,
                                      uint16_t trackOffset) {
    const char* const disc[kTypeCount] = {title, performer, songwriter, composer, arranger};
    uint32_t trackEntries = 0;
    std::vector<EntryTexts> entries = CollectEntries(trackList, disc, trackOffset, &trackEntries);
    if (trackEntries == 0)
        return {};
    const bool latin1 = ConvertToLatin1(entries);
    CDTextPackStream stream;
    std::array<uint32_t, kTypeCount> counts{};
    for (size_t type = 0; type < kTypeCount; ++type) {
        // A pack has one type in its header, so a new type may not continue the previous type's
        // last pack.
        CloseCDTextPack(&stream);
        counts[type] = AppendType(stream, entries, type);
    }
    AppendSizePacks(stream, latin1 ? kCharacterCodeLatin1 : kCharacterCodeAscii, trackEntries,
                    counts, language);
    std::vector<uint8_t> raw(stream.packs.size() / kPackBytes * kRawPackBytes);
    ConvertToRawCDTextData(stream.packs.data(), stream.packs.size(), raw.data(), raw.size());
    return raw;
}
