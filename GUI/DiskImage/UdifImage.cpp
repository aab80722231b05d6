#include "GUI/DiskImage/UdifImage.h"

#include <zlib.h>

#include <QVariantMap>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "Base/ByteOrder.h"
#include "Platform/Kit/Core/PropertyList/PropertyList.h"

namespace gui::diskimage {
namespace {

using byteorder::LoadBE32;
using byteorder::LoadBE64;

constexpr uint32_t kKolySignature = 0x6b6f6c79;  // "koly"
constexpr uint32_t kMishSignature = 0x6d697368;  // "mish"
constexpr size_t kMishHeaderBytes = 204;
// The file is searched for trailers in windows of this size, from its end; so many are tried
// at most, each of which may read a property list.
constexpr uint64_t kSearchWindowBytes = 4u << 20;
constexpr int kMostTrailersTried = 16;
constexpr size_t kChunkBytes = 40;
// The end of a file is searched back for its text in windows of this size.
constexpr uint64_t kTextWindowBytes = 1u << 20;

// Field offsets of the trailer.
constexpr size_t kKolyHeaderSize = 8;
constexpr size_t kKolyDataForkOffset = 24;
constexpr size_t kKolyDataForkLength = 32;
constexpr size_t kKolyDataForkChecksum = 80;
constexpr size_t kKolyXmlOffset = 216;
constexpr size_t kKolyXmlLength = 224;
constexpr size_t kKolyMasterChecksum = 352;
constexpr size_t kKolySectorCount = 492;

// Field offsets of a "mish" block.
constexpr size_t kMishFirstSector = 8;
constexpr size_t kMishSectorCount = 16;
constexpr size_t kMishChecksum = 64;
constexpr size_t kMishChunkCount = 200;

const uint8_t* Bytes(const QByteArray& data) {
    return reinterpret_cast<const uint8_t*>(data.constData());
}

UdifChecksum ChecksumAt(const uint8_t* p) {
    // type, size in bits, then up to 128 bytes; a CRC32 is the first word.
    return {LoadBE32(p), LoadBE32(p + 8)};
}

// a + b without wrapping; none when it would.
std::optional<uint64_t> Add(uint64_t a, uint64_t b) {
    if (a > std::numeric_limits<uint64_t>::max() - b)
        return std::nullopt;
    return a + b;
}

std::optional<uint64_t> SectorsToBytes(uint64_t sectors) {
    if (sectors > std::numeric_limits<uint64_t>::max() / kSectorBytes)
        return std::nullopt;
    return sectors * kSectorBytes;
}

bool CarriesData(uint32_t type) {
    const auto t = static_cast<ChunkType>(type);
    return t != ChunkType::kZero && t != ChunkType::kIgnore;
}

bool Decodable(uint32_t type) {
    switch (static_cast<ChunkType>(type)) {
        case ChunkType::kZero:
        case ChunkType::kRaw:
        case ChunkType::kIgnore:
        case ChunkType::kAdc:
        case ChunkType::kZlib:
        case ChunkType::kBzip2:
            return true;
        default:
            return false;
    }
}

// Checks the chunks of one "mish" block; `image` gains the partition.
UdifError ReadChunkTable(const QByteArray& mish, UdifImage& image) {
    constexpr UdifError kLies = UdifError::kBadChunkTable;
    if (static_cast<size_t>(mish.size()) < kMishHeaderBytes)
        return kLies;
    const uint8_t* p = Bytes(mish);
    if (LoadBE32(p) != kMishSignature)
        return kLies;
    UdifPartition partition{LoadBE64(p + kMishFirstSector), LoadBE64(p + kMishSectorCount),
                            ChecksumAt(p + kMishChecksum)};
    const uint64_t expectedFirst =
        image.partitions.empty()
            ? 0
            : image.partitions.back().firstSector + image.partitions.back().sectorCount;
    // The decoder writes the partitions one after the other.
    if (partition.firstSector != expectedFirst)
        return kLies;
    if (partition.sectorCount > image.sectorCount - partition.firstSector)
        return UdifError::kSectorCountMismatch;
    const uint32_t chunks = LoadBE32(p + kMishChunkCount);
    if (chunks > (static_cast<size_t>(mish.size()) - kMishHeaderBytes) / kChunkBytes)
        return kLies;
    const uint64_t forkEnd = image.dataForkOffset + image.dataForkLength;
    uint64_t position = 0;
    for (uint32_t i = 0; i < chunks; ++i) {
        const uint8_t* c = p + kMishHeaderBytes + size_t{i} * kChunkBytes;
        const uint32_t type = LoadBE32(c);
        if (type == static_cast<uint32_t>(ChunkType::kTerminator))
            break;
        if (type == static_cast<uint32_t>(ChunkType::kComment))
            continue;
        const uint64_t sector = LoadBE64(c + 8), count = LoadBE64(c + 16);
        const uint64_t offset = LoadBE64(c + 24), length = LoadBE64(c + 32);
        // The decoder writes the chunks one after the other, so they must follow on.
        if (sector != position)
            return kLies;
        const auto next = Add(position, count);
        const auto bytes = SectorsToBytes(count);
        if (!next || !bytes || *next > partition.sectorCount)
            return kLies;
        position = *next;
        if (CarriesData(type)) {
            const auto start = Add(image.dataForkOffset, offset);
            const auto end = start ? Add(*start, length) : std::nullopt;
            if (!end || *end > forkEnd)
                return kLies;
            if (type == static_cast<uint32_t>(ChunkType::kRaw) && length != *bytes)
                return kLies;
        }
        if (!Decodable(type) && !image.undecodableChunk)
            image.undecodableChunk = type;
    }
    if (position != partition.sectorCount)
        return kLies;
    image.partitions.push_back(partition);
    return UdifError::kNone;
}

// The "Data" of every "blkx" entry; none when the list is not shaped so.
std::optional<std::vector<QByteArray>> BlkxData(const QByteArray& document) {
    const auto plist = platform::kit::PropertyList::read(document);
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant fork = plist->toMap().value(QStringLiteral("resource-fork"));
    if (fork.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant blkx = fork.toMap().value(QStringLiteral("blkx"));
    if (blkx.typeId() != QMetaType::QVariantList || blkx.toList().isEmpty())
        return std::nullopt;
    std::vector<QByteArray> tables;
    for (const QVariant& entry : blkx.toList()) {
        const QVariant data = entry.toMap().value(QStringLiteral("Data"));
        if (entry.typeId() != QMetaType::QVariantMap || data.typeId() != QMetaType::QByteArray)
            return std::nullopt;
        tables.push_back(data.toByteArray());
    }
    return tables;
}

// A trailer's first words: signature, version 4, header size 512. The twelve bytes do not turn
// up in plain data by chance.
const QByteArray& TrailerStart() {
    static const QByteArray start("koly\0\0\0\4\0\0\2\0", 12);
    return start;
}

// A trailer's start anywhere in the last two trailers' room but not at the end: an image cut
// short or with bytes after it.
bool HasMisplacedTrailer(uint64_t fileSize, const ReadRange& read) {
    const uint64_t window = std::min<uint64_t>(fileSize, 2 * kTrailerBytes);
    const auto tail = read(fileSize - window, window);
    return tail && tail->contains(TrailerStart());
}

// The file's text tail: its bytes after the last NUL, at most a property list's worth; none
// when they cannot be read.
std::optional<QByteArray> TextTail(uint64_t fileSize, const ReadRange& read) {
    QByteArray text;
    for (uint64_t end = fileSize;
         end > 0 && static_cast<uint64_t>(text.size()) < kMostPropertyListBytes;) {
        const uint64_t begin = end > kTextWindowBytes ? end - kTextWindowBytes : 0;
        const auto window = read(begin, end - begin);
        if (!window)
            return std::nullopt;
        const qsizetype nul = window->lastIndexOf('\0');
        text.prepend(window->sliced(nul + 1));
        if (nul >= 0)
            break;
        end = begin;
    }
    return text;
}

// A UDIF image stores its property list right before its trailer, and the list holds no NUL:
// a file that ends in such a list's text lost its trailer and maybe more of its end.
bool EndsInPropertyList(uint64_t fileSize, const ReadRange& read) {
    const auto tail = TextTail(fileSize, read);
    return tail && tail->contains("<key>resource-fork</key>");
}

// Calls `found` with the file offset of each trailer start in `bytes` (read at `offset`), the
// last first, until it answers true.
bool EachTrailerStart(const QByteArray& bytes, uint64_t offset,
                      const std::function<bool(uint64_t)>& found) {
    const QByteArray& start = TrailerStart();
    const auto search = [&](const char* from) {
        const auto left = static_cast<size_t>(bytes.constData() + bytes.size() - from);
        return static_cast<const char*>(
            memmem(from, left, start.constData(), static_cast<size_t>(start.size())));
    };
    std::vector<uint64_t> hits;
    for (const char* at = search(bytes.constData()); at != nullptr; at = search(at + 1))
        hits.push_back(offset + static_cast<uint64_t>(at - bytes.constData()));
    return std::any_of(hits.rbegin(), hits.rend(), found);
}

UdifError ReadTrailer(const QByteArray& koly, uint64_t fileSize, UdifImage& image) {
    const uint8_t* p = Bytes(koly);
    if (LoadBE32(p) != kKolySignature)
        return UdifError::kNoTrailer;
    image.sectorCount = LoadBE64(p + kKolySectorCount);
    image.dataForkOffset = LoadBE64(p + kKolyDataForkOffset);
    image.dataForkLength = LoadBE64(p + kKolyDataForkLength);
    image.dataForkChecksum = ChecksumAt(p + kKolyDataForkChecksum);
    image.masterChecksum = ChecksumAt(p + kKolyMasterChecksum);
    const uint64_t body = fileSize - kTrailerBytes;
    const auto forkEnd = Add(image.dataForkOffset, image.dataForkLength);
    if (LoadBE32(p + kKolyHeaderSize) != kTrailerBytes || !forkEnd || *forkEnd > body ||
        image.sectorCount > std::numeric_limits<uint32_t>::max())
        return UdifError::kBadTrailer;
    return UdifError::kNone;
}

}  // namespace

bool UdifImage::hasCrc32() const {
    return dataForkChecksum.type == kChecksumCrc32 || masterChecksum.type == kChecksumCrc32;
}

UdifReadResult ReadUdifImage(uint64_t fileSize, const ReadRange& read) {
    UdifReadResult result;
    std::optional<QByteArray> koly;
    if (fileSize >= kTrailerBytes) {
        koly = read(fileSize - kTrailerBytes, kTrailerBytes);
        if (!koly || static_cast<uint64_t>(koly->size()) != kTrailerBytes)
            return {UdifError::kUnreadable, {}};
    }
    UdifError e = koly ? ReadTrailer(*koly, fileSize, result.image) : UdifError::kNoTrailer;
    if (e == UdifError::kNoTrailer && HasMisplacedTrailer(fileSize, read))
        e = UdifError::kMisplacedTrailer;
    else if (e == UdifError::kNoTrailer && EndsInPropertyList(fileSize, read))
        e = UdifError::kCutInPropertyList;
    if (e != UdifError::kNone)
        return {e, {}};
    const uint8_t* p = Bytes(*koly);
    const uint64_t xmlOffset = LoadBE64(p + kKolyXmlOffset);
    const uint64_t xmlLength = LoadBE64(p + kKolyXmlLength);
    const auto xmlEnd = Add(xmlOffset, xmlLength);
    if (xmlLength == 0 || xmlLength > kMostPropertyListBytes || !xmlEnd ||
        *xmlEnd > fileSize - kTrailerBytes)
        return {UdifError::kPropertyListMissing, {}};
    const auto xml = read(xmlOffset, xmlLength);
    if (!xml)
        return {UdifError::kUnreadable, {}};
    const auto tables = BlkxData(*xml);
    if (!tables)
        return {UdifError::kPropertyListInvalid, {}};
    for (const QByteArray& table : *tables)
        if (UdifError e = ReadChunkTable(table, result.image); e != UdifError::kNone)
            return {e, {}};
    const UdifPartition& last = result.image.partitions.back();
    if (last.firstSector + last.sectorCount != result.image.sectorCount)
        return {UdifError::kSectorCountMismatch, {}};
    return result;
}

const char* UdifErrorText(UdifError error) {
    switch (error) {
        case UdifError::kNone:
            return "a whole UDIF image";
        case UdifError::kNoTrailer:
            return "no UDIF trailer at its end";
        case UdifError::kMisplacedTrailer:
            return "a UDIF trailer that is not at its end: it was cut short, or bytes were added";
        case UdifError::kCutInPropertyList:
            return "no UDIF trailer, and it ends in its property list: it was cut short";
        case UdifError::kBadTrailer:
            return "a UDIF trailer whose sizes or data fork do not fit the file";
        case UdifError::kPropertyListMissing:
            return "no UDIF property list inside the file";
        case UdifError::kPropertyListInvalid:
            return "a UDIF property list that does not parse or has no block tables";
        case UdifError::kBadChunkTable:
            return "a UDIF block table that is short, lies or overlaps";
        case UdifError::kSectorCountMismatch:
            return "UDIF block tables that do not cover the trailer's sector count";
        case UdifError::kUnreadable:
            return "bytes that cannot be read";
    }
    return "an unknown fault";
}

std::optional<uint64_t> FindUdifImageBeforeEnd(uint64_t fileSize, const ReadRange& read) {
    const uint64_t overlap = static_cast<uint64_t>(TrailerStart().size()) - 1;
    std::optional<uint64_t> image;
    int tried = 0;
    const auto whole = [&](uint64_t at) {
        // The trailer at `at` heads nothing but the bytes before it, if it is one at all.
        if (at + kTrailerBytes >= fileSize || ++tried > kMostTrailersTried ||
            ReadUdifImage(at + kTrailerBytes, read).error != UdifError::kNone)
            return false;
        image = at + kTrailerBytes;
        return true;
    };
    for (uint64_t end = fileSize; end > 0;) {
        const uint64_t begin = end > kSearchWindowBytes ? end - kSearchWindowBytes : 0;
        const uint64_t length = std::min(end + overlap, fileSize) - begin;
        const auto window = read(begin, length);
        if (!window)
            return std::nullopt;
        if (EachTrailerStart(*window, begin, whole))
            return image;
        end = begin;
    }
    return std::nullopt;
}

uint32_t Crc32(uint32_t crc, const void* bytes, size_t size) {
    const auto* p = static_cast<const Bytef*>(bytes);
    while (size > 0) {
        const uInt part = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
        crc = static_cast<uint32_t>(crc32(crc, p, part));
        p += part;
        size -= part;
    }
    return crc;
}

uint32_t MasterCrc32(const std::vector<uint32_t>& partitionCrcs) {
    std::vector<uint8_t> bytes(partitionCrcs.size() * 4);
    for (size_t i = 0; i < partitionCrcs.size(); ++i)
        byteorder::StoreBE32(bytes.data() + i * 4, partitionCrcs[i]);
    return Crc32(0, bytes.data(), bytes.size());
}

}  // namespace gui::diskimage
