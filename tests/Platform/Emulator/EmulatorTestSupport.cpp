#include "EmulatorTestSupport.h"

namespace emulatortest {

Answer Send(platform::drive::ScsiTransport& transport, std::initializer_list<uint8_t> cdb,
            uint32_t byteCount, platform::drive::Direction direction) {
    std::vector<uint8_t> block(cdb);
    if (block.size() < 6)
        block.resize(12, 0);  // the 12-byte block of an ATAPI drive
    std::vector<uint8_t> buffer(byteCount, 0xEE);
    platform::drive::CommandRequest request;
    request.cdb = block.data();
    request.cdbLength = static_cast<uint8_t>(block.size());
    request.direction = direction;
    request.buffer = byteCount ? buffer.data() : nullptr;
    request.byteCount = byteCount;
    Answer a;
    a.result = transport.Execute(request);
    buffer.resize(a.result.transferred);
    a.data = std::move(buffer);
    return a;
}

TestDrive::TestDrive(platform::emulator::RecorderModel model)
    : recorder(platform::emulator::EmulatedRecorder::Create(std::move(model))),
      channel(recorder->Open()) {}

void TestDrive::Load(std::shared_ptr<platform::emulator::Medium> medium) {
    recorder->Insert(std::move(medium));
    Send(*channel, {0x00});
}

}  // namespace emulatortest
