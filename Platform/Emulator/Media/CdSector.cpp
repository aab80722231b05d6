/*
 * Computes the check data and addresses that surround user data on a CD. For a sector, the caller
 * writes sync and header first, then the data, and calls CompleteMode1 or CompleteMode2Xa last,
 * because EDC and parity cover what is already there. Both rest on lookup tables that are built
 * once, on first use. The Q functions are separate from this: each fills the first ten bytes of a
 * frame and closes it with an inverted CRC over them.
 */
#include "Platform/Emulator/Media/CdSector.h"

#include <cstring>

#include "Base/ByteOrder.h"

namespace platform::emulator::cd {

namespace {

// The Reed-Solomon product code of ECMA-130 over GF(2^8) with polynomial x^8+x^4+x^3+x^2+1.
struct Tables {
    std::array<uint8_t, 256> forward{};
    std::array<uint8_t, 256> backward{};
    std::array<uint32_t, 256> edc{};

    Tables() {
        for (uint32_t i = 0; i < 256; ++i) {
            // Doubling in the field: a bit shifted out of the byte is folded back with 11Dh, so
            // 80h becomes 100h ^ 11Dh = 1Dh.
            const uint32_t doubled = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
            forward[i] = static_cast<uint8_t>(doubled);
            // i ^ doubled is i times 3, so this table divides by 3, which ParityPass needs to
            // solve for its first parity byte.
            backward[i ^ doubled] = static_cast<uint8_t>(i);
            uint32_t e = i;
            for (int k = 0; k < 8; ++k)
                e = (e >> 1) ^ ((e & 1) ? 0xD8018001u : 0);
            edc[i] = e;
        }
    }
};

// A function-local static is initialised once, even when several threads make the first call.
const Tables& T() {
    static const Tables tables;
    return tables;
}

constexpr size_t kHeader = 12;
constexpr size_t kPParity = 0x81C;
constexpr size_t kQParity = 0x8C8;

// One parity pass (P: 86 columns of 24 bytes; Q: 52 diagonals of 43 bytes) over the bytes
// from the header on.
void ParityPass(const uint8_t* src, size_t majorCount, size_t minorCount, size_t majorMult,
                size_t minorInc, uint8_t* dest) {
    const size_t size = majorCount * minorCount;
    for (size_t major = 0; major < majorCount; ++major) {
        // Majors go in pairs because the code treats the even and odd bytes of the 16-bit words
        // apart. For Q, major 3 starts at 86 + 1 = 87.
        size_t index = (major >> 1) * majorMult + (major & 1);
        uint8_t a = 0, b = 0;
        for (size_t minor = 0; minor < minorCount; ++minor) {
            const uint8_t value = src[index];
            index += minorInc;
            // The Q diagonals run off the end and go on at the front: 2200 + 88 = 2288 becomes
            // 2288 - 2236 = 52. P columns never read past the end.
            if (index >= size)
                index -= size;
            a ^= value;
            b ^= value;
            a = T().forward[a];
        }
        // `a` now holds the weighted sum and `b` the plain XOR; together they give the two parity
        // bytes, stored one row apart.
        a = T().backward[T().forward[a] ^ b];
        dest[major] = a;
        dest[major + majorCount] = a ^ b;
    }
}

void WriteParity(uint8_t* sector) {
    // P must come first: Q runs over 52 * 43 = 2236 bytes, which are the 2064 bytes P covers plus
    // the 172 bytes of P parity.
    ParityPass(sector + kHeader, 86, 24, 2, 86, sector + kPParity);
    ParityPass(sector + kHeader, 52, 43, 86, 88, sector + kQParity);
}

// Starts from zero and returns the plain remainder; callers store it inverted.
uint16_t Crc16(const uint8_t* data, size_t length) {
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int k = 0; k < 8; ++k)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

void PutBcdMsf(uint8_t* at, Msf msf) {
    at[0] = ToBcd(msf.m);
    at[1] = ToBcd(msf.s);
    at[2] = ToBcd(msf.f);
}

}  // namespace

Msf LbaToMsf(uint32_t lba) {
    const uint32_t t = lba + kMsfOffset;
    return Msf{static_cast<uint8_t>(t / 4500), static_cast<uint8_t>(t / 75 % 60),
               static_cast<uint8_t>(t % 75)};
}

// 59 becomes 59h. Two digits are all that fit, so the value must not exceed 99.
uint8_t ToBcd(uint8_t value) {
    return static_cast<uint8_t>((value / 10) << 4 | (value % 10));
}

void WriteSyncAndHeader(uint8_t* sector, uint32_t lba, uint8_t mode) {
    sector[0] = 0x00;
    std::memset(sector + 1, 0xFF, 10);
    sector[11] = 0x00;
    PutBcdMsf(sector + 12, LbaToMsf(lba));
    sector[15] = mode;
}

// Bits go in lowest first, with a zero start value and no final inversion, so a run of zeros has
// an EDC of 0.
uint32_t Edc(const uint8_t* data, size_t length) {
    uint32_t edc = 0;
    for (size_t i = 0; i < length; ++i)
        edc = (edc >> 8) ^ T().edc[(edc ^ data[i]) & 0xFF];
    return edc;
}

void CompleteMode1(uint8_t* sector) {
    // The order matters: the parity also covers the EDC and the eight zero bytes after it.
    byteorder::StoreLE32(sector + 0x810, Edc(sector, 0x810));
    std::memset(sector + 0x814, 0, 8);
    WriteParity(sector);
}

bool IsForm2(const uint8_t* sector) {
    return (sector[18] & 0x20) != 0;
}

void CompleteMode2Xa(uint8_t* sector) {
    if (IsForm2(sector)) {
        // Covers sub-header and data, 8 + 2324 bytes, but not sync or header. Form 2 has no
        // parity, so the sector is done.
        byteorder::StoreLE32(sector + 0x92C, Edc(sector + 16, 0x91C));
        return;
    }
    byteorder::StoreLE32(sector + 0x818, Edc(sector + 16, 0x808));
    // Form 1 parity is computed with a zero header.
    uint8_t header[4];
    // The real header is set aside for the parity pass and put back after it, so the sector keeps
    // its address.
    std::memcpy(header, sector + kHeader, 4);
    std::memset(sector + kHeader, 0, 4);
    WriteParity(sector);
    std::memcpy(sector + kHeader, header, 4);
}

namespace {

// Bits written from the most significant one on.
class QBits {
  public:
    explicit QBits(std::array<uint8_t, 12>& q) : q_(q) {}
    // Only sets bits, so the array must start out zeroed.
    void Put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i, ++at_)
            if ((value >> i) & 1)
                q_[at_ / 8] |= static_cast<uint8_t>(0x80 >> (at_ % 8));
    }

  private:
    std::array<uint8_t, 12>& q_;
    size_t at_ = 8;  // after control and ADR
};

// ISRC letters and digits in six bits: '0'..'9' 00h..09h, 'A'..'Z' 11h..2Ah.
uint32_t IsrcCode(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<uint32_t>(c - '0');
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint32_t>(c - 'A' + 0x11);
    return 0;
}

// A missing or invalid digit counts as 0, so the digits after it keep their places.
uint32_t Digit(const std::string& text, size_t i) {
    return i < text.size() && text[i] >= '0' && text[i] <= '9'
               ? static_cast<uint32_t>(text[i] - '0')
               : 0;
}

std::array<uint8_t, 12> Finish(std::array<uint8_t, 12> q, uint8_t control, uint8_t adr,
                               uint32_t absoluteLba) {
    q[0] = static_cast<uint8_t>(control << 4 | adr);
    // Byte 9 is filled before the CRC, which covers bytes 0 to 9.
    q[9] = ToBcd(LbaToMsf(absoluteLba).f);
    byteorder::StoreBE16(&q[10], static_cast<uint16_t>(~Crc16(q.data(), 10)));
    return q;
}

}  // namespace

std::array<uint8_t, 12> QCatalogue(uint8_t control, const std::string& mcn, uint32_t absoluteLba) {
    std::array<uint8_t, 12> q{};
    QBits bits(q);
    for (size_t i = 0; i < 13; ++i)
        bits.Put(Digit(mcn, i), 4);
    return Finish(q, control, 2, absoluteLba);
}

std::array<uint8_t, 12> QIsrc(uint8_t control, const std::string& isrc, uint32_t absoluteLba) {
    std::array<uint8_t, 12> q{};
    QBits bits(q);
    for (size_t i = 0; i < 5; ++i)
        bits.Put(i < isrc.size() ? IsrcCode(isrc[i]) : 0, 6);
    // Five characters of six bits make 30; two zero bits fill them up to 32 before the seven
    // digits of four bits each.
    bits.Put(0, 2);
    for (size_t i = 5; i < 12; ++i)
        bits.Put(Digit(isrc, i), 4);
    return Finish(q, control, 3, absoluteLba);
}

std::array<uint8_t, 12> QSubchannel(const QPosition& p) {
    std::array<uint8_t, 12> q{};
    q[0] = static_cast<uint8_t>(p.control << 4 | 0x01);
    q[1] = ToBcd(p.track);
    q[2] = ToBcd(p.index);
    // The relative time has no 150-block offset, unlike the absolute one: 1000 blocks are
    // 00:13:25. Byte 6 between the two stays zero.
    const uint32_t rel = p.relative;
    PutBcdMsf(&q[3], Msf{static_cast<uint8_t>(rel / 4500), static_cast<uint8_t>(rel / 75 % 60),
                         static_cast<uint8_t>(rel % 75)});
    PutBcdMsf(&q[7], LbaToMsf(p.absoluteLba));
    byteorder::StoreBE16(&q[10], static_cast<uint16_t>(~Crc16(q.data(), 10)));
    return q;
}

}  // namespace platform::emulator::cd
