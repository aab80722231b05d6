/*
 * Converts the image header between its in-memory record and the fixed little-endian file form.
 * One set of field templates, driven by Store or Load, holds every offset except those of the two
 * counts, so both directions agree. The counts are handled apart because they decide how many
 * entries the templates visit. Decoding therefore checks them before it fills any entry, then
 * checks the sessions' track ranges. Two helpers turn a track's zero-ended index array into a
 * vector and back.
 */
#include "Engine/DiscImage/QRZFormat.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"

namespace {

constexpr size_t kCatalogueNumberAt = 14;
constexpr size_t kSessionCountAt = 1196;
// The tables are packed: 99 sessions of 90 bytes from 1198 end at 10108, exactly where the track
// count sits.
constexpr size_t kSessionsAt = 1198;
constexpr size_t kSessionBytes = 90;
constexpr size_t kTrackCountAt = 10108;
constexpr size_t kTracksAt = 10110;
constexpr size_t kTrackBytes = 842;
// 98 four-byte entries from 328 end at 720, where the start address follows; a longer list would
// overwrite it.
constexpr size_t kIndexesAt = 328;  // inside a track entry
constexpr size_t kCDTextOffsetAt = 93508;
constexpr size_t kCDTextSizeAt = 93512;

// One field list serves both directions: Store writes the file form, Load reads it.
struct Store {
    uint8_t* base;
    Store At(size_t offset) const { return {base + offset}; }
    // The field's own type sets how many bytes are stored, so changing a type in the record
    // changes the file form.
    template <typename T>
    void operator()(size_t offset, const T& value) const {
        byteorder::StoreLE<T>(base + offset, value);
    }
    // Overload resolution prefers this form for byte arrays, which are copied as they stand,
    // without byte-order conversion.
    template <size_t N>
    void operator()(size_t offset, const uint8_t (&bytes)[N]) const {
        std::memcpy(base + offset, bytes, N);
    }
};

struct Load {
    const uint8_t* base;
    Load At(size_t offset) const { return {base + offset}; }
    template <typename T>
    void operator()(size_t offset, T& value) const {
        value = byteorder::LoadLE<T>(base + offset);
    }
    template <size_t N>
    void operator()(size_t offset, uint8_t (&bytes)[N]) const {
        std::memcpy(bytes, base + offset, N);
    }
};

template <typename Io, typename Session>
void SessionFields(const Io& io, Session& s) {
    io(0, s.firstTrack);
    io(2, s.trackCount);
    io(4, s.discAtOnce);
    io(8, s.reserved8);
    io(12, s.sessionFormat);
    io(14, s.finalize);
    io(18, s.startAddress);
}

template <typename Io, typename Track>
void TrackFields(const Io& io, Track& t) {
    io(0, t.trackNumber);
    io(4, t.modeCode);
    io(6, t.reserved6);
    io(282, t.blockSize);
    io(286, t.dataOffset32);
    io(290, t.dataSize32);
    io(294, t.reserved294);
    io(298, t.reserved298);
    io(302, t.textCode);
    io(316, t.reserved316);
    io(324, t.preGap);
    for (size_t k = 0; k < kQRZIndexes; ++k)
        io(kIndexesAt + k * 4, t.indexes[k]);
    io(720, t.startAddress);
    io(724, t.dataSize);
    io(732, t.dataOffset);
}

// Everything but the counts; entries are visited up to the counts already in `h`.
template <typename Io, typename Header>
void HeaderFields(const Io& io, Header& h) {
    io(0, h.magic);
    io(10, h.createdTime);
    io(kCatalogueNumberAt, h.catalogueNumber);
    // Both counts must already be set in `h` and be at most kQRZMaxEntries, or these loops run
    // past the arrays.
    for (size_t i = 0; i < h.sessionCount; ++i)
        SessionFields(io.At(kSessionsAt + i * kSessionBytes), h.sessions[i]);
    for (size_t i = 0; i < h.trackCount; ++i)
        TrackFields(io.At(kTracksAt + i * kTrackBytes), h.tracks[i]);
    io(kCDTextOffsetAt, h.cdTextOffset);
    io(kCDTextSizeAt, h.cdTextSize);
}

// A counted session must name tracks inside the image (an empty one may follow the last).
bool SessionsNameTheirTracks(const QRZHeader& h) {
    for (size_t i = 0; i < h.sessionCount; ++i) {
        const QRZSESSION& s = h.sessions[i];
        // With 4 tracks, first 3 and count 2 gives 3 - 1 + 2 = 4 and passes, as does an empty
        // session at 5. Zero is tested first because 0 - 1u wraps, and adding a count of 1 would
        // bring it back to 0.
        if (s.firstTrack == 0 || s.firstTrack - 1u + s.trackCount > h.trackCount)
            return false;
    }
    return true;
}

}  // namespace

std::vector<uint32_t> QRZLaterIndexes(const QRZTRACK& track, uint32_t blocks) {
    std::vector<uint32_t> starts;
    for (const uint32_t start : track.indexes) {
        // Stops instead of skipping, since an entry's place in the list gives its index number. In
        // 1000 blocks, 100, 250, 200 yields 100 and 250.
        if (start == 0 || start >= blocks || (!starts.empty() && start <= starts.back()))
            break;
        starts.push_back(start);
    }
    return starts;
}

void SetQRZLaterIndexes(QRZTRACK& track, const std::vector<uint32_t>& starts) {
    // Clearing first removes a longer earlier list and leaves the 0 that ends a shorter new one.
    std::fill(std::begin(track.indexes), std::end(track.indexes), 0u);
    std::copy_n(starts.begin(), std::min(starts.size(), kQRZIndexes), track.indexes);
}

void EncodeQRZHeader(const QRZHeader& header, uint8_t* out) {
    std::memset(out, 0, kQRZHeaderBytes);
    const Store store{out};
    store(kSessionCountAt, header.sessionCount);
    store(kTrackCountAt, header.trackCount);
    HeaderFields(store, header);
}

int DecodeQRZHeader(const uint8_t* bytes, QRZHeader* header) {
    if (byteorder::LoadLE32(bytes) != kQRZMagic)
        return engine_error::kImageBadMagic;
    const uint16_t sessions = byteorder::LoadLE16(bytes + kSessionCountAt);
    const uint16_t tracks = byteorder::LoadLE16(bytes + kTrackCountAt);
    // Checked before either count reaches the record, because they bound the writes into its
    // 99-entry arrays.
    if (sessions > kQRZMaxEntries || tracks > kQRZMaxEntries) {
        engine::DiagLine("image file: %u sessions and %u tracks; the header holds at most %u",
                         sessions, tracks, kQRZMaxEntries);
        return engine_error::kImageBadMagic;
    }
    *header = QRZHeader{};
    header->sessionCount = sessions;
    header->trackCount = tracks;
    HeaderFields(Load{bytes}, *header);
    // A failure here leaves `*header` already filled; the earlier failures leave it untouched.
    if (!SessionsNameTheirTracks(*header)) {
        engine::DiagLine("image file: a session names tracks beyond the %u of the image", tracks);
        return engine_error::kImageBadMagic;
    }
    return engine_error::kNone;
}
