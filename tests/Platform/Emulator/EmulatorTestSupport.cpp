#include "EmulatorTestSupport.h"

namespace emulatortest {

namespace {

Answer Run(platform::drive::ScsiTransport& transport, std::initializer_list<uint8_t> cdb,
           std::vector<uint8_t> buffer, platform::drive::Direction direction) {
    std::vector<uint8_t> block(cdb);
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
        buffer.resize(a.result.transferred);
        a.data = std::move(buffer);
    }
    return a;
}

}  // namespace

Answer Send(platform::drive::ScsiTransport& transport, std::initializer_list<uint8_t> cdb,
            uint32_t byteCount, platform::drive::Direction direction) {
    return Run(transport, cdb, std::vector<uint8_t>(byteCount, 0xEE), direction);
}

Answer SendData(platform::drive::ScsiTransport& transport, std::initializer_list<uint8_t> cdb,
                std::vector<uint8_t> data) {
    return Run(transport, cdb, std::move(data), platform::drive::Direction::ToDevice);
}

TestDrive::TestDrive(platform::emulator::RecorderModel model)
    : recorder(platform::emulator::EmulatedRecorder::Create(std::move(model))),
      channel(recorder->Open()) {}

void TestDrive::Load(std::shared_ptr<platform::emulator::Medium> medium) {
    recorder->Insert(std::move(medium));
    Send(*channel, {0x00});
}

}  // namespace emulatortest
