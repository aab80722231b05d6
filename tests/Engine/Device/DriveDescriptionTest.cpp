#include <gtest/gtest.h>

#include <string>

#include "Engine/Device/DriveDescription.h"

namespace {

using engine::device::CacheSizeFromModeSense;
using engine::device::DescribeDrive;
using platform::drive::DriveIdentity;

DriveIdentity Make(std::string vendor, std::string model, std::string revision,
                   std::string interconnect) {
    DriveIdentity identity;
    identity.id = "x";
    identity.vendor = std::move(vendor);
    identity.model = std::move(model);
    identity.revision = std::move(revision);
    identity.interconnect = std::move(interconnect);
    return identity;
}

TEST(DriveDescriptionTest, DescriptorRules) {
    struct Case {
        DriveIdentity identity;
        bool authoring;
        const char* vendor;
        const char* model;
        const char* rev;
        const char* interface;
        bool scsiAttached;
        uint16_t rw;
    } cases[] = {
        {Make("VENDORNAME9", "A MODEL NAME LONGER", "1.02b", "ATAPI"), true, "VENDORNA",
         "A MODEL NAME LON", "1.02", "ATAPI", false, 2},
        {Make("V", "M", "R", "SCSI"), true, "V", "M", "R", "SCSI", true, 2},
        {Make("V", "M", "R", "SCSI Parallel Interface"), true, "V", "M", "R", "SCSI", true, 2},
        {Make("V", "M", "R", "USB2"), true, "V", "M", "R", "USB2", false, 2},
        {Make("V", "M", "R", "USB"), true, "V", "M", "R", "USB", false, 2},
        {Make("V", "M", "R", "A very long interconnect"), true, "V", "M", "R", "A very long int",
         false, 2},
        {Make("V\x01", "M\xE9", "R", "FireWire"), false, "V?", "M?", "R", "FireWire", false, 1},
    };
    for (const Case& c : cases) {
        auto d = DescribeDrive(c.identity, 42, c.authoring);
        SCOPED_TRACE(c.identity.model);
        EXPECT_EQ(d.device.ref, 42u);
        EXPECT_STREQ(d.device.vendor, c.vendor);
        EXPECT_STREQ(d.device.model, c.model);
        EXPECT_STREQ(d.device.rev, c.rev);
        EXPECT_STREQ(d.device.interface, c.interface);
        EXPECT_EQ(d.scsiAttached, c.scsiAttached);
        EXPECT_EQ(d.device.RWCapability, c.rw);
        EXPECT_EQ(d.device.cacheSizeInKB, 0u);
    }
}

// A MODE SENSE(10) answer: 8-byte header, `blockDescriptors` bytes, then the page.
std::vector<uint8_t> ModeAnswer(uint8_t blockDescriptors, uint8_t pageCode, uint16_t bufferKb) {
    std::vector<uint8_t> answer(8 + blockDescriptors + 32, 0);
    answer[7] = blockDescriptors;
    const size_t page = 8 + blockDescriptors;
    answer[page] = pageCode;
    answer[page + 12] = static_cast<uint8_t>(bufferKb >> 8);
    answer[page + 13] = static_cast<uint8_t>(bufferKb);
    return answer;
}

TEST(DriveDescriptionTest, CacheSizeFromCapabilitiesPage) {
    auto plain = ModeAnswer(0, 0x2A, 2048);
    EXPECT_EQ(CacheSizeFromModeSense(plain.data(), plain.size()), 2048u);
    auto withDescriptor = ModeAnswer(8, 0xAA, 4096);  // PS bit set: only the low six bits count
    EXPECT_EQ(CacheSizeFromModeSense(withDescriptor.data(), withDescriptor.size()), 4096u);
    auto otherPage = ModeAnswer(0, 0x05, 2048);
    EXPECT_EQ(CacheSizeFromModeSense(otherPage.data(), otherPage.size()), 0u);
    EXPECT_EQ(CacheSizeFromModeSense(plain.data(), 8 + 13), 0u);  // answer stops inside the field
    auto farDescriptor = ModeAnswer(0, 0x2A, 1);
    farDescriptor[7] = 0xFF;  // descriptors claimed beyond the answer
    EXPECT_EQ(CacheSizeFromModeSense(farDescriptor.data(), farDescriptor.size()), 0u);
    EXPECT_EQ(CacheSizeFromModeSense(nullptr, 0), 0u);
}

}  // namespace
