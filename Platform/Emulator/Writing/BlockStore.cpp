/*
 * Places written blocks in a medium's store and records them as extents, or only hashes them when
 * a digest is set. StoreBlocks overwrites inside an extent, lengthens the one at the end of the
 * store, or starts a new one there; storeEnd marks that free end and must move with each append.
 * PrepareRandomWrites replaces the extents with a single one over the whole capacity, after which
 * writes of 2048-byte blocks within it find their place directly.
 */
#include "Platform/Emulator/Writing/BlockStore.h"

#include <cstring>
#include <vector>

#include "Platform/Emulator/Media/SectorReader.h"

namespace platform::emulator {

namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t Hash(uint64_t h, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i)
        h = (h ^ bytes[i]) * kFnvPrime;
    return h;
}

// Copying avoids an unaligned read. The word has the machine's byte order, so digests compare only
// between machines of the same order.
uint64_t Word(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The same steps over 64-bit words in four lanes side by side (one multiplication chain would
// bound a benchmark's recorder), folded into the digest, then the odd words and bytes. Each
// step is a bijection of its lane and of the fold, so any changed word still changes it.
uint64_t HashWords(uint64_t h, const uint8_t* bytes, size_t n) {
    constexpr size_t kLanes = 4;
    constexpr size_t kStride = kLanes * sizeof(uint64_t);
    size_t i = 0;
    if (n >= kStride) {
        // The lanes start from different values. A 2352-byte block fills 73 strides of 32 bytes
        // and leaves two words for the later loop.
        uint64_t lane[kLanes] = {h, h ^ 1, h ^ 2, h ^ 3};
        for (; i + kStride <= n; i += kStride)
            for (size_t k = 0; k < kLanes; ++k)
                lane[k] = (lane[k] ^ Word(bytes + i + k * sizeof(uint64_t))) * kFnvPrime;
        for (uint64_t value : lane)
            h = (h ^ value) * kFnvPrime;
    }
    for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t))
        h = (h ^ Word(bytes + i)) * kFnvPrime;
    return Hash(h, bytes + i, n - i);
}

bool EnsureStore(Medium& m, std::string* error) {
    if (m.store)
        return true;
    m.store = ImageFile::OpenStore("", error);
    m.storeEnd = 0;
    return m.store != nullptr;
}

// Needs lba at or after the extent's start, as the subtraction is unsigned. For an extent at block
// 100 and offset 4096 with 2048-byte blocks, block 103 lies at 10240.
uint64_t OffsetOf(const DataExtent& e, uint32_t lba) {
    return e.offset + uint64_t{lba - e.lba} * StoredBlockSize(e.layout);
}

// The extent of the store that takes these blocks in place, if any.
DataExtent* Target(Medium& m, uint32_t lba, StoredLayout layout, uint32_t count) {
    for (DataExtent& e : m.extents) {
        if (e.file != m.store || e.layout != layout || lba < e.lba)
            continue;
        const uint32_t relative = lba - e.lba;
        if (relative <= e.blocks && count <= e.blocks - relative)
            return &e;  // overwrite inside
        // Growing is allowed only if the extent's end is also the end of the store; otherwise the
        // added blocks would overwrite the bytes of an extent stored behind it.
        const bool growsAtEnd = relative == e.blocks && OffsetOf(e, lba) == m.storeEnd;
        if (growsAtEnd)
            return &e;
    }
    return nullptr;
}

}  // namespace

void KeepDigestOnly(Medium& m) {
    m.writeDigest = std::make_shared<uint64_t>(kFnvOffset);
}

bool StoreBlocks(Medium& m, uint32_t lba, StoredLayout layout, const uint8_t* data, uint32_t count,
                 std::string* error) {
    if (m.writeDigest) {
        // The address is hashed high byte first, ahead of the data, so the same data written
        // elsewhere changes the digest.
        const uint8_t address[4] = {static_cast<uint8_t>(lba >> 24),
                                    static_cast<uint8_t>(lba >> 16), static_cast<uint8_t>(lba >> 8),
                                    static_cast<uint8_t>(lba)};
        *m.writeDigest = Hash(*m.writeDigest, address, sizeof address);
        *m.writeDigest = HashWords(*m.writeDigest, data, size_t{count} * StoredBlockSize(layout));
        return true;
    }
    if (!EnsureStore(m, error))
        return false;
    DataExtent* e = Target(m, lba, layout, count);
    if (!e) {
        // Starts with no blocks and is lengthened only after the write succeeds, so a failed write
        // never claims blocks that were not stored.
        m.extents.push_back(DataExtent{lba, 0, m.store, m.storeEnd, layout, UINT64_MAX});
        e = &m.extents.back();
    }
    const uint64_t at = OffsetOf(*e, lba);
    const size_t bytes = size_t{count} * StoredBlockSize(layout);
    if (!m.store->WriteAt(at, data, bytes)) {
        if (error)
            *error = "cannot write the medium's store";
        return false;
    }
    // An overwrite inside the extent leaves its length alone; only blocks past its end raise it.
    if (lba - e->lba + count > e->blocks)
        e->blocks = lba - e->lba + count;
    m.storeEnd = std::max(m.storeEnd, at + bytes);
    return true;
}

bool PrepareRandomWrites(Medium& m, std::string* error) {
    if (m.writeDigest)
        return true;
    if (!m.extents.empty() && m.extents.front().file == m.store && m.store &&
        m.extents.front().lba == 0 && m.extents.front().blocks >= m.capacity)
        return true;
    if (!EnsureStore(m, error))
        return false;
    // Begins at the end of the store, so copying does not overwrite old blocks that are still to
    // be read.
    DataExtent whole{0, m.capacity, m.store, m.storeEnd, StoredLayout::User2048, UINT64_MAX};
    // What the medium held so far moves into the new extent.
    std::vector<uint8_t> block(2048);
    // Reads through the old extents, which is why m.extents is replaced only after the whole copy;
    // a failure leaves them as they were.
    const SectorReader reader(m);
    for (const DataExtent& old : m.extents) {
        for (uint32_t i = 0; i < old.blocks && old.lba + i < m.capacity; ++i) {
            if (reader.ReadUser(old.lba + i, 1, block.data()) != ReadStatus::Ok ||
                !m.store->WriteAt(OffsetOf(whole, old.lba + i), block.data(), block.size())) {
                if (error)
                    *error = "cannot move the medium's blocks";
                return false;
            }
        }
    }
    // Reserves the full capacity even where nothing was copied, so later appends stay clear of
    // blocks not yet written.
    m.storeEnd = whole.offset + uint64_t{m.capacity} * 2048;
    m.extents = {whole};
    return true;
}

// The store stays open for the next recording, which starts at offset 0 again. Extents read from
// other files are only forgotten; those files are not touched.
void DropStoredBlocks(Medium& m) {
    m.extents.clear();
    if (m.store)
        m.store->Truncate(0);
    m.storeEnd = 0;
}

}  // namespace platform::emulator
