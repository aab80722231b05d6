#include "Engine/DPMs/ISO9660/VolumeDescriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Engine/DPMs/ISO9660/DirectoryRecord.h"

namespace iso9660 {
namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string Text(const std::vector<uint8_t>& s, size_t offset, size_t n) {
    return std::string(reinterpret_cast<const char*>(s.data()) + offset, n);
}

class Descriptor : public testing::Test {
  protected:
    Descriptor() {
        rootRecord_.assign(34, 0x22);
        f_.systemId = Bytes(system_);
        f_.volumeId = Bytes(volume_);
        f_.volumeSpaceSize = 1021;
        f_.pathTableBytes = 10;
        f_.typeL = 1018;
        f_.typeM = 1019;
        f_.rootRecord = rootRecord_;
        f_.created.tm_year = 126;
        f_.created.tm_mon = 11;
        f_.created.tm_mday = 12;
        f_.created.tm_gmtoff = -5 * 3600;
        f_.modified = f_.created;
    }
    std::string system_ = "APPLE COMPUTER, INC., TYPE:0001";
    std::string volume_ = std::string(40, 'V');
    std::vector<uint8_t> rootRecord_;
    VolumeDescriptorFields f_;
    std::vector<uint8_t> sector_ = std::vector<uint8_t>(kSectorBytes, 0xEE);
};

TEST_F(Descriptor, PrimaryLayout) {
    WritePrimaryDescriptor(f_, sector_.data());
    EXPECT_EQ(sector_[0], 1);
    EXPECT_EQ(Text(sector_, 1, 5), "CD001");
    EXPECT_EQ(sector_[6], 1);
    EXPECT_EQ(sector_[7], 0);
    EXPECT_EQ(Text(sector_, 8, 32), system_ + " ");
    // A 40-character title keeps 31 characters and one space.
    EXPECT_EQ(Text(sector_, 40, 32), std::string(31, 'V') + " ");
    EXPECT_EQ(sector_[72], 0);
    EXPECT_EQ(byteorder::LoadLE32(&sector_[80]), 1021u);
    EXPECT_EQ(byteorder::LoadBE32(&sector_[84]), 1021u);
    EXPECT_EQ(sector_[88], 0);
    EXPECT_EQ(byteorder::LoadLE16(&sector_[120]), 1);
    EXPECT_EQ(byteorder::LoadBE16(&sector_[130]), 2048);
    EXPECT_EQ(byteorder::LoadLE32(&sector_[132]), 10u);
    EXPECT_EQ(byteorder::LoadLE32(&sector_[140]), 1018u);
    EXPECT_EQ(byteorder::LoadLE32(&sector_[144]), 0u);
    EXPECT_EQ(byteorder::LoadBE32(&sector_[148]), 1019u);
    EXPECT_EQ(sector_[156], 0x22);
    EXPECT_EQ(sector_[189], 0x22);
    EXPECT_EQ(Text(sector_, 190, 623), std::string(623, ' '));
    EXPECT_EQ(Text(sector_, 813, 16), "2026121200000000");
    EXPECT_EQ(sector_[829], 0xEC);
    EXPECT_EQ(Text(sector_, 847, 16), "1900010000000000");
    EXPECT_EQ(sector_[863], 0);
    EXPECT_EQ(sector_[881], 1);
    EXPECT_EQ(sector_[1024], 0);
    EXPECT_EQ(sector_[2047], 0);
}

TEST_F(Descriptor, XAMarkAndEmptySystemId) {
    f_.xa = true;
    f_.systemId = {};
    WritePrimaryDescriptor(f_, sector_.data());
    EXPECT_EQ(Text(sector_, 1024, 8), "CD-XA001");
    EXPECT_EQ(Text(sector_, 8, 32), std::string(32, ' '));
}

TEST_F(Descriptor, JolietLayout) {
    const std::vector<uint8_t> ucs2Volume = {0, 'D', 0, 'i', 0, 's', 0, 'c'};
    f_.volumeId = ucs2Volume;
    f_.systemId = {};
    WriteJolietDescriptor(f_, sector_.data());
    EXPECT_EQ(sector_[0], 2);
    EXPECT_EQ(sector_[7], 0);
    EXPECT_EQ(Text(sector_, 40, 8), std::string("\0D\0i\0s\0c", 8));
    for (size_t i = 48; i < 72; i += 2) {
        EXPECT_EQ(sector_[i], 0) << i;
        EXPECT_EQ(sector_[i + 1], 0x20) << i;
    }
    EXPECT_EQ(sector_[88], 0x25);
    EXPECT_EQ(sector_[89], 0x2F);
    EXPECT_EQ(sector_[90], 0x40);
    for (size_t id = 0; id < 3; ++id) {
        const size_t at = 702 + 37 * id;
        for (size_t i = 0; i < 36; i += 2) {
            EXPECT_EQ(sector_[at + i], 0);
            EXPECT_EQ(sector_[at + i + 1], 0x20);
        }
        EXPECT_EQ(sector_[at + 36], 0);
    }
}

TEST_F(Descriptor, Terminator) {
    WriteTerminator(sector_.data());
    EXPECT_EQ(sector_[0], 255);
    EXPECT_EQ(Text(sector_, 1, 5), "CD001");
    EXPECT_EQ(sector_[6], 1);
    EXPECT_EQ(std::vector<uint8_t>(sector_.begin() + 7, sector_.end()),
              std::vector<uint8_t>(kSectorBytes - 7, 0));
}

}  // namespace
}  // namespace iso9660
