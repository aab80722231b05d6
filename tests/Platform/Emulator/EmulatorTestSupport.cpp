/*
 * Builds SCSI command blocks for tests and passes them to a drive's transport. The command helpers
 * go through Send or SendData, and both end in Run, the one place that calls Execute. The
 * information queries pick fields out of the raw answer and hand back a default struct when the
 * command fails or the answer is too short. Nothing is kept between calls, so the order of
 * commands (load, write page, writes, closes) is up to the test.
 */
#include "EmulatorTestSupport.h"

#include <algorithm>

namespace emulatortest {

namespace {

Answer Run(platform::drive::ScsiTransport& transport, std::initializer_list<uint8_t> cdb,
           std::vector<uint8_t> buffer, platform::drive::Direction direction) {
    // The request only points at `block` and `buffer`, so both have to live until Execute returns.
    std::vector<uint8_t> block(cdb);
    // A test may write just {0x00}, which goes out as twelve bytes, the rest zero. Blocks of 6, 10
    // or 12 bytes keep their length.
    if (block.size() < 6)
        block.resize(12, 0);  // the 12-byte block of an ATAPI drive
    const auto byteCount = static_cast<uint32_t>(buffer.size());
    platform::drive::CommandRequest request;
    request.cdb = block.data();
    request.cdbLength = static_cast<uint8_t>(block.size());
    request.direction = direction;
    request.buffer = byteCount ? buffer.data() : nullptr;
    request.byteCount = byteCount;
    Answer a;
    a.result = transport.Execute(request);
    if (direction == platform::drive::Direction::FromDevice) {
        // Cut to what the drive reports as transferred, so a test can check `data.size()`. For
        // commands that send data, `data` stays empty.
        buffer.resize(a.result.transferred);
        a.data = std::move(buffer);
    }
    return a;
}

}  // namespace

Answer Send(platform::drive::ScsiTransport& transport, std::initializer_list<uint8_t> cdb,
            uint32_t byteCount, platform::drive::Direction direction) {
    // The fill is not zero, so a byte the drive counts as transferred but never sets can be told
    // from a real zero.
    return Run(transport, cdb, std::vector<uint8_t>(byteCount, 0xEE), direction);
}

Answer SendData(platform::drive::ScsiTransport& transport, std::initializer_list<uint8_t> cdb,
                std::vector<uint8_t> data) {
    return Run(transport, cdb, std::move(data), platform::drive::Direction::ToDevice);
}

// `channel` is opened from `recorder`, which works because the struct declares `recorder` first.
TestDrive::TestDrive(platform::emulator::RecorderModel model)
    : recorder(platform::emulator::EmulatedRecorder::Create(std::move(model))),
      channel(recorder->Open()) {}

void TestDrive::Load(std::shared_ptr<platform::emulator::Medium> medium) {
    recorder->Insert(std::move(medium));
    // The answer is dropped because a unit attention is expected here. Without this command the
    // test's own first command would get it.
    Send(*channel, {0x00});
}

WritePage AudioSessionAtOncePage() {
    WritePage page;
    page.writeType = 2;
    page.trackMode = 0;
    page.blockType = 0;
    page.multiSession = 0;
    return page;
}

Answer SendCueSheet(platform::drive::ScsiTransport& transport, const std::vector<uint8_t>& cue) {
    const auto n = static_cast<uint32_t>(cue.size());
    // The length field counts bytes, not cue entries: three 8-byte entries give 24.
    return SendData(transport, {0x5D, 0, 0, 0, 0, 0, B(n, 16), B(n, 8), B(n, 0), 0}, cue);
}

Answer SelectWritePage(platform::drive::ScsiTransport& transport, const WritePage& page,
                       std::optional<uint32_t> packetSize) {
    // The 60 bytes are an 8-byte mode parameter header and the 52-byte page, so `list[8 + n]`
    // below is byte n of the page.
    auto list = Send(transport, {0x5A, 0, 0x05, 0, 0, 0, 0, 0, 60, 0}, 60).data;
    if (list.size() < 60)
        return Answer{};
    // The mode data length that MODE SENSE fills in is reserved in MODE SELECT and has to go back
    // as zero.
    list[0] = list[1] = 0;
    // Only bit 6 survives from the drive's value. With it set, the default page gives 0x41, or
    // 0x51 with `testWrite`.
    list[8 + 2] =
        static_cast<uint8_t>((list[8 + 2] & 0x40) | (page.testWrite ? 0x10 : 0) | page.writeType);
    list[8 + 3] = static_cast<uint8_t>(page.multiSession << 6 | page.trackMode);
    list[8 + 4] = page.blockType;
    list[8 + 8] = page.sessionFormat;
    list[8 + 14] = B(page.audioPause, 8);
    list[8 + 15] = B(page.audioPause, 0);
    if (packetSize)
        for (int i = 0; i < 4; ++i)
            list[8 + 10 + i] = B(*packetSize, 24 - 8 * i);
    return SendData(transport, {0x55, 0x10, 0, 0, 0, 0, 0, 0, 60, 0}, std::move(list));
}

Answer Write(platform::drive::ScsiTransport& transport, uint32_t lba,
             const std::vector<uint8_t>& data, uint32_t blockBytes) {
    // `data` has to be whole blocks, since the division drops a remainder from the count but the
    // bytes would still be sent.
    const auto count = static_cast<uint32_t>(data.size() / blockBytes);
    return SendData(
        transport,
        {0x2A, 0, B(lba, 24), B(lba, 16), B(lba, 8), B(lba, 0), 0, B(count, 8), B(count, 0), 0},
        data);
}

Answer WriteInChunks(platform::drive::ScsiTransport& transport, uint32_t lba,
                     const std::vector<uint8_t>& data, uint32_t blockBytes, uint32_t perWrite) {
    // The 64 KiB cap wins over `perWrite` for large blocks: 65536 / 2352 is 27, so 32 audio blocks
    // become 27. `perWrite` has to be at least 1 and `blockBytes` at most 65536, or the step is 0
    // and the loop does not advance.
    const size_t step = size_t{std::min(perWrite, 65536 / blockBytes)} * blockBytes;
    Answer last;
    // Empty data sends no WRITE and has to count as success.
    last.result.kind = platform::drive::ResultKind::Good;
    for (size_t at = 0; at < data.size(); at += step) {
        const size_t n = std::min(step, data.size() - at);
        const std::vector<uint8_t> part(data.begin() + static_cast<long>(at),
                                        data.begin() + static_cast<long>(at + n));
        last = Write(transport, lba + static_cast<uint32_t>(at / blockBytes), part, blockBytes);
        if (!last.Good())
            return last;
    }
    return last;
}

Answer Close(platform::drive::ScsiTransport& transport, uint8_t function, uint16_t number,
             bool immediate) {
    return Send(transport, {0x5B, static_cast<uint8_t>(immediate ? 1 : 0), function, 0,
                            B(number, 8), B(number, 0), 0, 0, 0, 0});
}

TrackAnswer TrackInformation(platform::drive::ScsiTransport& transport, uint32_t track) {
    auto a = Send(transport,
                  {0x52, 1, B(track, 24), B(track, 16), B(track, 8), B(track, 0), 0, 0, 48, 0}, 48);
    TrackAnswer t;
    // The last field read, `size`, ends at byte 27, hence the 28.
    if (!a.Good() || a.data.size() < 28)
        return t;
    t.start = Be32(a.data, 8);
    t.nextWritable = Be32(a.data, 12);
    t.free = Be32(a.data, 16);
    t.size = Be32(a.data, 24);
    t.blank = a.data[6] & 0x40;
    return t;
}

DiscAnswer DiscInformation(platform::drive::ScsiTransport& transport) {
    auto a = Send(transport, {0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, 34);
    DiscAnswer d;
    if (!a.Good() || a.data.size() < 7)
        return d;
    d.status = a.data[2] & 3;
    // The shift binds tighter than the mask, so bits 2 and 3 are taken: 0x05 gives status 1 and
    // last session state 1.
    d.lastSession = a.data[2] >> 2 & 3;
    d.sessions = a.data[4];
    d.firstInLast = a.data[5];
    d.lastInLast = a.data[6];
    return d;
}

}  // namespace emulatortest
