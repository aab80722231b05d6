/*
 * Answers a block driver's questions about an emulated drive's disc (its kind, full TOC, size and
 * sectors) by sending SCSI commands over a transport the node owns. Fixed questions go through Ask
 * and sector reads through ReadRuns; both end in Send, which retries and judges the result. No
 * answer is kept between calls, so each one reflects the disc in the drive at that moment.
 */
#include "Platform/Emulator/Registry/EmulatedMediumNode.h"

#include <algorithm>
#include <initializer_list>

#include "Base/ByteOrder.h"

namespace platform::emulator {
namespace {

using drive::CommandRequest;
using drive::CommandResult;
using drive::Direction;
using drive::ResultKind;

constexpr uint32_t kBlockBytes = 2048;
constexpr uint32_t kRawBytes = 2352;
constexpr uint8_t kUnitAttention = 0x06;

class EmulatedMediumNode final : public drive::MediumNode {
  public:
    explicit EmulatedMediumNode(std::unique_ptr<drive::ScsiTransport> channel)
        : channel_(std::move(channel)) {}

    // Uses the current-profile field, bytes 6 and 7 of the GET CONFIGURATION header. A failed
    // command and a profile that is neither CD nor DVD both give None.
    drive::MediumKind Kind() override {
        uint8_t header[8] = {};
        if (!Ask({0x46, 0x01, 0, 0, 0, 0, 0, 0, sizeof header, 0}, header, sizeof header))
            return drive::MediumKind::None;
        const uint16_t current = byteorder::LoadBE16(header + 6);
        if (profile::IsDvd(current))
            return drive::MediumKind::Dvd;
        return profile::IsCd(current) ? drive::MediumKind::Cd : drive::MediumKind::None;
    }

    std::vector<uint8_t> FullToc() override {
        if (Kind() != drive::MediumKind::Cd)
            return {};
        uint8_t header[4] = {};
        if (!Ask({0x43, 0x02, 0x02, 0, 0, 0, 0, 0, sizeof header, 0}, header, sizeof header))
            return {};
        // The length field does not count its own two bytes: a field of 46 means 48 bytes in all.
        // The cap keeps the sum within the CDB's 16-bit allocation length.
        const uint32_t length = std::min<uint32_t>(byteorder::LoadBE16(header) + 2u, 0xFFFF);
        std::vector<uint8_t> toc(length);
        uint32_t got = 0;
        if (!Ask({0x43, 0x02, 0x02, 0, 0, 0, 0, static_cast<uint8_t>(length >> 8),
                  static_cast<uint8_t>(length), 0},
                 toc.data(), length, &got))
            return {};
        toc.resize(got);
        return toc;
    }

    uint64_t SizeBytes() override {
        uint8_t answer[8] = {};
        if (!Ask({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, answer, sizeof answer))
            return 0;
        // READ CAPACITY gives the address of the last block, hence the + 1: last block 999 with
        // 2048-byte blocks makes 2,048,000 bytes. Widening first keeps an address of 0xFFFFFFFF
        // from wrapping to zero.
        return (uint64_t{byteorder::LoadBE32(answer)} + 1) * byteorder::LoadBE32(answer + 4);
    }

    // All or nothing for the caller, though on false the blocks before the bad one are already in
    // `out`.
    bool ReadBlocks(uint32_t lba, uint32_t count, uint8_t* out) override {
        return ReadRuns(lba, count, kBlockBytes, out, [](uint32_t at, uint32_t n, uint8_t* cdb) {
                   cdb[0] = 0x28;
                   byteorder::StoreBE32(cdb + 2, at);
                   byteorder::StoreBE16(cdb + 7, static_cast<uint16_t>(n));
               }) == count;
    }

    // Unlike ReadBlocks, a short count is a usable answer: that many leading sectors are valid in
    // `out`.
    uint32_t ReadRawSectors(uint32_t lba, uint32_t count, uint8_t* out) override {
        return ReadRuns(lba, count, kRawBytes, out, [](uint32_t at, uint32_t n, uint8_t* cdb) {
            cdb[0] = 0xBE;  // any sector type, everything but the sub-channel
            byteorder::StoreBE32(cdb + 2, at);
            byteorder::StoreBE24(cdb + 6, n);
            cdb[9] = 0xF8;
        });
    }

  private:
    // One command; a pending unit attention (the medium changed) is answered once.
    bool Ask(std::initializer_list<uint8_t> bytes, uint8_t* data, uint32_t size,
             uint32_t* got = nullptr) {
        uint8_t cdb[12] = {};
        std::copy(bytes.begin(), bytes.end(), cdb);
        return Send(cdb, static_cast<uint8_t>(bytes.size()), data, size, got);
    }

    bool Send(const uint8_t* cdb, uint8_t length, uint8_t* data, uint32_t size,
              uint32_t* got = nullptr) {
        const CommandRequest request{cdb, length, Direction::FromDevice, data, size, 0};
        CommandResult result;
        for (int attempt = 0; attempt < 2; ++attempt) {
            result = channel_->Execute(request);
            if (result.kind != ResultKind::CheckCondition || result.senseKey != kUnitAttention)
                break;
        }
        if (got != nullptr)
            *got = result.transferred;
        // A good status with fewer bytes than asked counts as failure, so callers must request the
        // exact size; `got` is set either way.
        return result.kind == ResultKind::Good && result.transferred == size;
    }

    // Blocks in runs the drive transfers at once: the number read before the first that
    // cannot be (a failed run is read again sector by sector to find it).
    template <typename Build>
    uint32_t ReadRuns(uint32_t lba, uint32_t count, uint32_t unit, uint8_t* out, Build build) {
        // With a 65536-byte limit this gives 32 data blocks or 27 raw sectors. The minimum of 1
        // matters because a run of zero blocks would never advance `done`.
        uint32_t perRun = std::max<uint32_t>(1, channel_->MaxTransferBytes() / unit);
        uint32_t done = 0;
        while (done < count) {
            const uint32_t n = std::min(count - done, perRun);
            uint8_t cdb[12] = {};
            build(lba + done, n, cdb);
            const uint8_t length = cdb[0] == 0x28 ? 10 : 12;
            if (!Send(cdb, length, out + size_t{done} * unit, n * unit)) {
                if (n == 1)
                    break;
                // Stays at 1 for the rest of the call. Reading 40 blocks from 1990 with block 2000
                // bad: the run of 32 fails, 1990 to 1999 then succeed singly, 2000 fails, and the
                // result is 10.
                perRun = 1;
                continue;
            }
            done += n;
        }
        return done;
    }

    std::unique_ptr<drive::ScsiTransport> channel_;
};

}  // namespace

std::unique_ptr<drive::MediumNode> OpenEmulatedMediumNode(EmulatedRecorder& recorder) {
    auto channel = recorder.Open();
    if (!channel)
        return nullptr;
    return std::make_unique<EmulatedMediumNode>(std::move(channel));
}

}  // namespace platform::emulator
