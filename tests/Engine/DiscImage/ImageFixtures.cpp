/*
 * Writes small disc images through CDImageFile and damages them one place at a time. Track numbers
 * and start addresses run on over the whole plan, so the offsets in the damage table follow from
 * the block counts alone. WriteDamagedImage writes one fixed layout, then applies a table entry as
 * a little-endian patch or a cut. DiagnosticsCapture gathers what the engine logs meanwhile, for
 * comparison with the entry's reason. A failed ASSERT returns only from the helper it stands in,
 * so the caller runs on.
 */
#include "tests/Engine/DiscImage/ImageFixtures.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Base/ByteOrder.h"
#include "Engine/CDText/RawCDText.h"

namespace qrztest {

// Fills plain packs first, stamps their CRCs, then converts the whole run to the raw form. Bytes 1
// and 3 of each pack stay zero from the vector's initialisation.
std::string RawCDText(size_t packs) {
    std::vector<uint8_t> bytes(packs * ::cdtext::kPackBytes);
    for (size_t i = 0; i < packs; ++i) {
        uint8_t* pack = bytes.data() + i * ::cdtext::kPackBytes;
        pack[0] = 0x80;
        // The sequence number is one byte, so it starts again at 0 with pack 256.
        pack[2] = static_cast<uint8_t>(i);
        // The letters shift by one per pack: byte 4 is 'E' in pack 0 and 'F' in pack 1, so
        // neighbouring packs differ.
        for (size_t b = 4; b < 16; ++b)
            pack[b] = static_cast<uint8_t>('A' + (i + b) % 26);
    }
    // The CRCs must be stamped after the last text byte is set and before the conversion, which
    // carries them into the raw packs.
    StampCDTextCRCs(bytes.data(), packs);
    std::string raw(packs * ::cdtext::kRawPackBytes, '\0');
    ConvertToRawCDTextData(bytes.data(), bytes.size(), reinterpret_cast<uint8_t*>(raw.data()),
                           raw.size());
    return raw;
}

// Each byte is the low 8 bits of a sum. In track 1 with 2048-byte blocks, the first byte of block
// 1 is at i = 2048 and gives 37 + 11 + 4 = 52. The i % 7 part runs on over block borders. With no
// blocks the loop never divides, and the result is empty.
std::vector<uint8_t> TrackBlocks(uint16_t track, uint32_t blocks, uint32_t blockSize) {
    std::vector<uint8_t> bytes(size_t{blocks} * blockSize);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(track * 37 + i / blockSize * 11 + i % 7);
    return bytes;
}

namespace {

// Follows the order open, session, track, data, close track, close session, CD-Text, close. It
// returns void because the ASSERT macros need that.
void WriteImageWithText(const std::filesystem::path& path,
                        const std::vector<std::vector<TrackPlan>>& sessions,
                        const std::string& cdText) {
    CDImageFile image(false);
    ASSERT_EQ(image.Open(path.c_str(), true), 0);
    // Both counters live outside the session loop, so a second session goes on with the next track
    // number and address instead of starting over.
    uint16_t number = 0;
    uint32_t address = 0;
    for (const auto& tracks : sessions) {
        QRZSESSION session;
        session.discAtOnce = 1;
        session.reserved8 = 1;
        session.sessionFormat = 1;
        ASSERT_EQ(image.NewSession(&session), 0);
        for (const TrackPlan& plan : tracks) {
            QRZTRACK track;
            track.modeCode = plan.modeCode;
            track.blockSize = plan.blockSize;
            // Takes the address before this track's blocks are added, so tracks of 4 and 3 blocks
            // start at 0 and 4.
            track.startAddress = address;
            address += plan.blocks;
            ASSERT_EQ(image.NewTrack(&track), 0);
            const auto data = TrackBlocks(++number, plan.blocks, plan.blockSize);
            // A plan may hold an empty track: it is opened and closed without a write.
            if (plan.blocks > 0) {
                ASSERT_EQ(image.WriteData(data.data(), plan.blocks), 0);
            }
            ASSERT_EQ(image.CloseTrack(), 0);
        }
        ASSERT_EQ(image.CloseSession(), 0);
    }
    if (!cdText.empty()) {
        ASSERT_EQ(image.WriteCDTextRawData(cdText.data(), cdText.size()), 0);
    }
    ASSERT_EQ(image.Close(), 0);
}

}  // namespace

void WriteImage(const std::filesystem::path& path,
                const std::vector<std::vector<TrackPlan>>& sessions) {
    WriteImageWithText(path, sessions, {});
}

// Changes bytes in place and leaves the file's other bytes alone. The width may be at most 8, the
// size of the buffer.
void PatchLE(const std::filesystem::path& path, uint64_t offset, uint64_t value, int width) {
    uint8_t bytes[8];
    byteorder::StoreLE64(bytes, value);
    // Opening for both in and out keeps the contents; out alone would truncate the file. A file
    // that can't be opened leaves the stream failed, which the final ASSERT reports.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    // The low-order bytes come first, so a width of 4 writes the low half of the value.
    file.write(reinterpret_cast<const char*>(bytes), width);
    ASSERT_TRUE(file.good());
}

// The values and reasons are tied to the layout in WriteDamagedImage: track 2 starts at block 4,
// its data at 93774 + 4 * 2048 = 101966, and the CD-Text at 109022. A change to that layout means
// new numbers here.
const std::vector<DamagedImage>& DamagedImages() {
    constexpr uint64_t kBlockSize = 282, kDataSize32 = 290, kStart = 720, kDataSize = 724,
                       kDataOffset = 732;
    // Built on the first call and kept until the program ends, so the returned reference and
    // pointers to entries stay valid.
    static const std::vector<DamagedImage> cases = {
        {"block size 1", 1, kBlockSize, 1, 4,
         "track 1 is of mode 1, which has no blocks of 1 bytes"},
        {"block size 0", 1, kBlockSize, 0, 4,
         "track 1 is of mode 1, which has no blocks of 0 bytes"},
        {"Mode 1 in blocks of 2336", 1, kBlockSize, 2336, 4,
         "track 1 is of mode 1, which has no blocks of 2336 bytes"},
        {"raw blocks with sub-channel", 1, kBlockSize, 2448, 4,
         "track 1 is of mode 1, which has no blocks of 2448 bytes"},
        {"audio in blocks of 2048", 2, kBlockSize, 2048, 4,
         "track 2 is of mode 0, which has no blocks of 2048 bytes"},
        {"unknown mode", 2, 4, 2, 2, "track 2 is of mode 2, which has no blocks of 2352 bytes"},
        {"two tracks at one address", 2, kStart, 0, 4,
         "track 2 starts at 0, before the end of the track before it (4)"},
        {"overlapping tracks", 2, kStart, 3, 4,
         "track 2 starts at 3, before the end of the track before it (4)"},
        {"2^64-4096 bytes", 1, kDataSize, ~uint64_t{0} - 4095, 8,
         "track 1 claims 9007199254740990 blocks of 2048 bytes"},
        {"4,294,967,295 blocks", 1, kDataSize, uint64_t{0xFFFFFFFF} * 2048, 8,
         "track 1 claims 4294967295 blocks of 2048 bytes"},
        {"32-bit size beyond the end", 2, kDataSize32, 0xFFFFFFFF, 4,
         "track 2 claims 1826091 blocks of 2352 bytes"},
        {"data inside the header", 1, kDataOffset, 100, 8,
         "track 1 claims 4 blocks of 2048 bytes at offset 100"},
        {"data offset near 2^64", 2, kDataOffset, ~uint64_t{0} - 100, 8,
         "track 2 claims 3 blocks of 2352 bytes at offset 18446744073709551515"},
        {"data past the end", 2, kDataOffset, uint64_t{1} << 40, 8,
         "track 2 claims 3 blocks of 2352 bytes at offset 1099511627776"},
        {"ends beyond any disc", 2, kStart, 0xFFFFFFFE, 4, "track 2 ends beyond any disc"},
        {"cut to its header", 0, kHeaderBytes, 0, 0, "track 1 claims 4 blocks"},
        {"cut inside the last track", 0, kHeaderBytes + 4 * 2048 + 2 * 2352, 0, 0,
         "track 2 claims 3 blocks"},
        {"data a byte short of whole blocks", 1, kDataSize, 4 * 2048 - 1, 8,
         "track 1 holds 8191 bytes, not a whole number of 2048-byte blocks"},
        {"32-bit size a part block past whole blocks", 2, kDataSize32, 3 * 2352 + 100, 4,
         "track 2 holds 7156 bytes, not a whole number of 2352-byte blocks"},
        {"data overlapping the track before", 2, kDataOffset, kHeaderBytes + 3 * 2048, 8,
         "the data of track 2 (from byte 99918) overlaps that of track 1 (bytes 93774 to "
         "101966)"},
        {"two tracks' data at one offset", 2, kDataOffset, kHeaderBytes, 8,
         "the data of track 2 (from byte 93774) overlaps that of track 1 (bytes 93774 to "
         "101966)"},
        // The CD-Text block: where the header puts it, its size and its packs.
        {"CD-Text inside the header", 0, 93508, 1000, 4,
         "its CD-Text (96 bytes at offset 1000) begins inside the header"},
        {"CD-Text past the end of the file", 0, 93508, kDamagedImageCDTextAt + 96, 4,
         "its CD-Text (96 bytes at offset 109118) lies beyond the end of the 109118-byte file"},
        {"CD-Text size past the end of the file", 0, 93512, 0xFFFFFFF0, 4,
         "its CD-Text (4294967280 bytes at offset 109022) lies beyond the end"},
        {"CD-Text not a whole number of packs", 0, 93512, 90, 4,
         "its CD-Text is 90 bytes, not a whole number of up to 2048 packs of 24"},
        {"CD-Text over a track's data", 0, 93508, kHeaderBytes + 4 * 2048, 4,
         "its CD-Text (bytes 101966 to 102062) overlaps the data of track 2"},
        {"CD-Text not six-bit symbols", 0, kDamagedImageCDTextAt + 30, 0xFF, 1,
         "pack 2 of its CD-Text is not six-bit symbols"},
        {"CD-Text pack with a wrong CRC", 0, kDamagedImageCDTextAt + 3 * 24 + 5, 0x2A, 1,
         "pack 4 of its CD-Text fails its CRC"},
    };
    return cases;
}

// The file name is fixed, so a second call with the same directory replaces the earlier image.
std::filesystem::path WriteDamagedImage(const std::filesystem::path& dir,
                                        const DamagedImage& damage) {
    const std::filesystem::path path = dir / "damaged.qrz";
    WriteImageWithText(path, {{{1, 2048, 4}, {0, 2352, 3}}}, RawCDText(kDamagedImageCDTextPacks));
    // Width 0 has to be tested first, because the cuts also have track 0 and would otherwise be
    // taken for patches from the start of the file. For a track entry the offset is computed:
    // field 720 of track 2 is at 10110 + 842 + 720 = 11672.
    if (damage.width == 0)
        std::filesystem::resize_file(path, damage.field);
    else if (damage.track == 0)
        PatchLE(path, damage.field, damage.value, damage.width);
    else
        PatchLE(path, TrackField(damage.track, damage.field), damage.value, damage.width);
    return path;
}

// file_ is declared before sink_, so it is already set when sink_ receives it. It is null if no
// temporary file could be made.
DiagnosticsCapture::DiagnosticsCapture() : file_(std::tmpfile()), sink_(file_) {}

DiagnosticsCapture::~DiagnosticsCapture() {
    if (file_ != nullptr)
        std::fclose(file_);
}

// Returns all that was logged since construction, not just what is new since the last call.
std::string DiagnosticsCapture::Text() const {
    if (file_ == nullptr)
        return {};
    // A stream that was just written must be flushed or repositioned before it is read.
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char chunk[512];
    // Ends on a short count of 0, at end of file or on an error; 1200 bytes arrive as 512, 512 and
    // 176.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;)
        text.append(chunk, n);
    std::fseek(file_, 0, SEEK_END);  // later lines go after these
    return text;
}

}  // namespace qrztest
