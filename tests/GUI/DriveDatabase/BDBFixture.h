#pragma once
// Drive databases written by the tests, byte by byte as the file format lays them out.

#include <cstdint>
#include <string>
#include <vector>

namespace bdbfixture {

struct Record {
    std::string vendor;
    std::string model;
    uint8_t first = 1;  // 0 marks the last record
    uint8_t sao = 0;
    uint32_t cdr = 0;
    uint32_t rw = 0;
    uint8_t burnProof = 0;
    uint32_t dvdr = 0;
    uint32_t dvdrw = 0;
    uint16_t overburn = 0;
    uint8_t cdText = 0;
    uint16_t driveType = 0;
};

std::string Header(uint32_t version);
std::string RecordBytes(const Record& record);
std::string Database(uint32_t version, const std::vector<Record>& records);

}  // namespace bdbfixture
