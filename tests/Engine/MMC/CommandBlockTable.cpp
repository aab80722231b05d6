#include "tests/Engine/MMC/CommandBlockTable.h"

#include <gtest/gtest.h>

namespace mmctest {
namespace {

using platform::drive::Direction;
using platform::emulator::LoggedCommand;

// The leading bytes zero-filled to 12, then cut to what the drive receives.
std::vector<uint8_t> Block(std::vector<uint8_t> block, uint8_t length) {
    block.resize(12);
    block.resize(length);
    return block;
}

}  // namespace

const std::vector<BlockCase>& BlockCases() {
    static const std::vector<BlockCase> cases{
        {"TestUnitReady",
         [](deviceRef r, void*, MMC_SenseData* s) { return MMC_TestUnitReady(r, s); },
         {0x00},
         6,
         Direction::None,
         0,
         30000,
         First::Nothing},
        {"FormatUnit",
         [](deviceRef r, void* b, MMC_SenseData* s) { return MMC_FormatUnit(r, b, 12, s); },
         {0x04, 0x11},
         6,
         Direction::ToDevice,
         12,
         100000,
         First::TestUnitReady},
        {"Inquiry",
         [](deviceRef r, void* b, MMC_SenseData* s) { return MMC_Inquiry(r, b, 96, s); },
         {0x12, 0, 0, 0, 96},
         6,
         Direction::FromDevice,
         96,
         30000,
         First::Wait},
        {"Eject",
         [](deviceRef r, void*, MMC_SenseData* s) { return MMC_Eject(r, 1, s); },
         {0x1B, 0x01, 0, 0, 0x02},
         6,
         Direction::None,
         0,
         15000,
         First::Wait},
        {"Load",
         [](deviceRef r, void*, MMC_SenseData* s) { return MMC_Load(r, 0, s); },
         {0x1B, 0x00, 0, 0, 0x03},
         6,
         Direction::None,
         0,
         30000,
         First::Nothing},
        {"StartUnit",
         [](deviceRef r, void*, MMC_SenseData* s) { return MMC_StartUnit(r, 7, s); },
         {0x1B, 0x01, 0, 0, 0x01},
         6,
         Direction::None,
         0,
         30000,
         First::Nothing},
        {"LockDrive",
         [](deviceRef r, void*, MMC_SenseData* s) { return MMC_LockDrive(r, 5, s); },
         {0x1E, 0, 0, 0, 0x01},
         6,
         Direction::None,
         0,
         30000,
         First::Nothing},
        {"ReadFormatCapacities",
         [](deviceRef r, void* b, MMC_SenseData* s) {
             return MMC_ReadFormatCapacities(r, b, 252, s);
         },
         {0x23, 0, 0, 0, 0, 0, 0, 0x00, 0xFC},
         12,
         Direction::FromDevice,
         252,
         30000,
         First::TestUnitReady},
        {"WriteSectors",
         [](deviceRef r, void* b, MMC_SenseData* s) {
             return MMC_WriteSectors(r, 0x12345678, b, 2048, 32, s);
         },
         {0x2A, 0, 0x12, 0x34, 0x56, 0x78, 0, 0x00, 0x20},
         10,
         Direction::ToDevice,
         65536,
         600000,
         First::Nothing},
        {"SynchronizeCache",
         [](deviceRef r, void*, MMC_SenseData* s) { return MMC_SynchronizeCache(r, s); },
         {0x35},
         10,
         Direction::None,
         0,
         0,
         First::Nothing},
        {"GetTOC",
         [](deviceRef r, void* b, MMC_SenseData* s) { return MMC_GetTOC(r, b, 2048, 2, 0, 1, s); },
         {0x43, 0x02, 0x02, 0, 0, 0, 0, 0x08, 0x00},
         10,
         Direction::FromDevice,
         2048,
         30000,
         First::Nothing},
        {"GetTOCFormatBitsOnly",
         [](deviceRef r, void* b, MMC_SenseData* s) { return MMC_GetTOC(r, b, 36, 0xF5, 3, 0, s); },
         {0x43, 0x00, 0x05, 0, 0, 0, 3, 0x00, 36},
         10,
         Direction::FromDevice,
         36,
         30000,
         First::Nothing},
        {"GetConfiguration",
         [](deviceRef r, void* b, MMC_SenseData* s) {
             return MMC_GetConfiguration(r, 2, 0x0107, b, 1024, s);
         },
         {0x46, 0x02, 0x01, 0x07, 0, 0, 0, 0x04, 0x00},
         12,
         Direction::FromDevice,
         1024,
         30000,
         First::TestUnitReady},
        {"GetDiscInfo",
         [](deviceRef r, void* b, MMC_SenseData* s) { return MMC_GetDiscInfo(r, b, 34, s); },
         {0x51, 0, 0, 0, 0, 0, 0, 0, 34},
         10,
         Direction::FromDevice,
         34,
         10000,
         First::Nothing},
        {"GetTrackInfo",
         [](deviceRef r, void* b, MMC_SenseData* s) { return MMC_GetTrackInfo(r, 3, b, 40, s); },
         {0x52, 0x01, 0, 0, 0, 0x03, 0, 0, 40},
         10,
         Direction::FromDevice,
         40,
         30000,
         First::TestUnitReady},
        {"ReserveTrack",
         [](deviceRef r, void*, MMC_SenseData* s) { return MMC_ReserveTrack(r, 0x01020304, s); },
         {0x53, 0, 0, 0, 0, 0x01, 0x02, 0x03, 0x04},
         10,
         Direction::None,
         0,
         300000,
         First::TestUnitReady},
        {"ModeSelect10",
         [](deviceRef r, void* b, MMC_SenseData* s) { return MMC_ModeSelect10(r, 60, b, s); },
         {0x55, 0x10, 0, 0, 0, 0, 0, 0, 60},
         10,
         Direction::ToDevice,
         60,
         30000,
         First::Nothing},
        {"ModeSense10",
         [](deviceRef r, void* b, MMC_SenseData* s) {
             return MMC_ModeSense10(r, 0xEA, 6, 64, b, s);
         },
         {0x5A, 0, 0xAA, 0, 0, 0, 0, 0, 64},
         10,
         Direction::FromDevice,
         64,
         30000,
         First::Nothing},
        {"CloseSessionTrack",
         [](deviceRef r, void*, MMC_SenseData* s) { return MMC_CloseSessionTrack(r, 2, 5, 9, s); },
         {0x5B, 0x01, 0x02, 0, 0, 0x05},
         10,
         Direction::None,
         0,
         0,
         First::Nothing},
        {"GetBufferCaps",
         [](deviceRef r, void* b, MMC_SenseData* s) { return MMC_GetBufferCaps(r, b, 12, s); },
         {0x5C, 0, 0, 0, 0, 0, 0, 0, 12},
         10,
         Direction::FromDevice,
         12,
         30000,
         First::TestUnitReady},
        {"SendCueSheet",
         [](deviceRef r, void* b, MMC_SenseData* s) { return MMC_SendCueSheet(r, b, 0x208, s); },
         {0x5D, 0, 0, 0, 0, 0, 0x00, 0x02, 0x08},
         10,
         Direction::ToDevice,
         0x208,
         30000,
         First::TestUnitReady},
        {"Blank",
         [](deviceRef r, void*, MMC_SenseData* s) { return MMC_Blank(r, 0x11, s); },
         {0xA1, 0x11},
         12,
         Direction::None,
         0,
         30000,
         First::Nothing},
        {"GetPerformance",
         [](deviceRef r, void* b, MMC_SenseData* s) {
             return MMC_GetPerformance(r, b, 328, 0xE4, 0x00010203, 20, 3, s);
         },
         {0xAC, 0x04, 0x00, 0x01, 0x02, 0x03, 0, 0, 0x00, 20, 0x03},
         12,
         Direction::FromDevice,
         328,
         30000,
         First::TestUnitReady},
        {"ReadDVDStructure",
         [](deviceRef r, void* b, MMC_SenseData* s) {
             return MMC_ReadDVDStructure(r, b, 2052, 0x0A0B0C0D, 1, 0x20, 0x40, 0x05, s);
         },
         {0xAD, 0, 0x0A, 0x0B, 0x0C, 0x0D, 0x01, 0x20, 0x08, 0x04, 0x40, 0x05},
         12,
         Direction::FromDevice,
         2052,
         30000,
         First::TestUnitReady},
        {"SetReadWriteSpeed_DVD",
         [](deviceRef r, void*, MMC_SenseData* s) {
             return MMC_SetReadWriteSpeed_DVD(r, 0x18, 0, 2000000, 22160, 5540, s);
         },
         {0xB6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 28},
         12,
         Direction::ToDevice,
         28,
         30000,
         First::TestUnitReady},
        {"SetReadWriteSpeed",
         [](deviceRef r, void*, MMC_SenseData* s) {
             return MMC_SetReadWriteSpeed(r, 0x1234, 0xFFFF, s);
         },
         {0xBB, 0, 0x12, 0x34, 0xFF, 0xFF},
         12,
         Direction::None,
         0,
         30000,
         First::Nothing},
        {"ReadCD",
         [](deviceRef r, void* b, MMC_SenseData* s) {
             return MMC_ReadCD(r, 0x04, 0xF8, 0x00000100, 0x010203, b, 2352, s);
         },
         {0xBE, 0x04, 0, 0, 0x01, 0x00, 0x01, 0x02, 0x03, 0xF8},
         12,
         Direction::FromDevice,
         2352,
         30000,
         First::Nothing},
        {"SendDVDStructure",
         [](deviceRef r, void* b, MMC_SenseData* s) {
             return MMC_SendDVDStructure(r, b, 12, 0x20, 0x07, s);
         },
         {0xBF, 0, 0, 0, 0, 0, 0, 0x20, 0x00, 12, 0, 0x07},
         12,
         Direction::ToDevice,
         12,
         30000,
         First::TestUnitReady},
        {"WriteContinue",
         [](deviceRef r, void* b, MMC_SenseData* s) {
             return MMC_WriteContinue(r, 0x999, b, 2352, 3, s);
         },
         {0xE1, 0, 0, 0, 0, 0, 0x00, 0x00, 0x1B, 0x90},
         12,
         Direction::ToDevice,
         7056,
         30000,
         First::Nothing},
    };
    return cases;
}

void PrintTo(const BlockCase& c, std::ostream* os) {
    *os << c.name;
}

void ExpectSent(const BlockCase& c, bool scsi, const std::vector<LoggedCommand>& log,
                const TimeoutSeen& timeoutSeen) {
    const uint8_t length = scsi ? c.scsiLength : 12;
    const size_t expected = c.first == First::Nothing ? 1 : 2;
    ASSERT_EQ(log.size(), expected);
    if (c.first != First::Nothing) {
        EXPECT_EQ(log[0].cdb, Block({0x00}, scsi ? 6 : 12));
        EXPECT_EQ(log[0].timeoutMs, timeoutSeen(30000));
    }
    const LoggedCommand& command = log.back();
    EXPECT_EQ(command.cdb, Block(c.cdb, length));
    EXPECT_EQ(command.direction, c.direction);
    EXPECT_EQ(command.transferLength, c.bytes);
    EXPECT_EQ(command.timeoutMs, timeoutSeen(c.timeoutMs));
}

}  // namespace mmctest
