/*
 * Turns the raw bytes of a disc's table of contents into the query command for a CDDB server.
 * getAudioTOC walks the descriptors once and yields the track addresses, the offsets text and the
 * lead-out time; cddb_discid then hashes the addresses, and QueryLine joins the pieces. The
 * functions share no state, so results pass only through arguments and return values.
 */
#include "GUI/CDDB/DiscId.h"

#include <bitset>
#include <cstdio>

#include "Base/ByteOrder.h"

namespace gui::cddb {
namespace {

constexpr size_t kOffsetsCapacity = 32768;
constexpr int kHeaderBytes = 4;
constexpr int kDescriptorBytes = 11;
constexpr uint8_t kLeadOutPoint = 0xA2;

}  // namespace

int MSFToFrames(int minutes, int seconds, int frames) {
    return minutes * 4500 + seconds * 75 + frames;
}

int cddb_sum(int n) {
    int sum = 0;
    for (; n > 0; n /= 10)
        sum += n % 10;
    return sum;
}

// Needs the lead-out at cdtoc[tracks]. Two tracks at 0:02 and 3:02 with the lead-out at 5:02 start
// at seconds 2 and 182, whose digit sums 2 and 11 give 13; the length is 302 - 2 = 300, so the id
// is 0x0D012C02.
uint32_t cddb_discid(const CdToc& cdtoc, int tracks) {
    int n = 0;
    for (int i = 0; i < tracks; ++i)
        n += cddb_sum(cdtoc[i].minutes * 60 + cdtoc[i].seconds);
    const auto seconds = [](const TocAddress& a) {
        return static_cast<uint32_t>(a.minutes * 60 + a.seconds);
    };
    const uint32_t t = seconds(cdtoc[tracks]) - seconds(cdtoc[0]);
    return (static_cast<uint32_t>(n % 255) << 24) | (t << 8) | static_cast<uint32_t>(tracks);
}

void OutStr(std::string& buffer, std::string_view text) {
    if (!text.empty() && text.size() < kOffsetsCapacity - 1 - buffer.size())
        buffer.append(text);
}

void OutStrAppendNum(std::string& buffer, bool blank, long number) {
    if (blank)
        OutStr(buffer, " ");
    OutStr(buffer, std::to_string(number));
}

int getAudioTOC(const uint8_t* toc, int tocLength, CdToc& cdtoc, std::string& offsets,
                int* leadOutSeconds) {
    cdtoc = {};
    offsets.clear();
    *leadOutSeconds = 0;
    if (toc == nullptr || tocLength < kHeaderBytes)
        return 0;
    const int declared = (byteorder::LoadBE16(toc) - 2) / kDescriptorBytes;
    // The declared length may exceed the bytes supplied; taking the smaller count keeps the loop
    // inside the buffer.
    const int count = std::min(declared, (tocLength - kHeaderBytes) / kDescriptorBytes);
    int tracks = 0;
    bool failed = count <= 0;
    bool leadOutSeen = false;
    TocAddress leadOut;
    std::bitset<100> seen;
    for (int i = 0; i < count && !failed; ++i) {
        const uint8_t* d = toc + kHeaderBytes + i * kDescriptorBytes;
        const int adr = d[1] >> 4;
        const uint8_t point = d[3];
        const TocAddress address{d[8], d[9], d[10]};
        if (point == kLeadOutPoint) {
            leadOut = address;
            leadOutSeen = true;
            *leadOutSeconds = MSFToFrames(address.minutes, address.seconds, address.frames) / 75;
        } else if (point >= 1 && point <= 99) {
            if (adr != 1) {
                failed = true;
            } else if (!seen[point]) {
                // Counting a POINT once caps `tracks` at 99, which keeps the lead-out's index
                // below inside the 100 entries.
                seen[point] = true;
                // Starts at 0:02:00 and 3:02:00 give "150 13650".
                OutStrAppendNum(offsets, point != 1,
                                MSFToFrames(address.minutes, address.seconds, address.frames));
                cdtoc[point - 1] = address;
                ++tracks;
            }
        }
    }
    if (failed || !leadOutSeen)
        offsets.clear();
    cdtoc[tracks] = leadOutSeen ? leadOut : TocAddress{};
    return tracks;
}

std::string QueryLine(const uint8_t* toc, int tocLength) {
    CdToc cdtoc;
    std::string offsets;
    int seconds = 0;
    const int tracks = getAudioTOC(toc, tocLength, cdtoc, offsets, &seconds);
    char id[16];
    // A 32-bit value has at most 8 hex digits, so 16 bytes hold it with its terminator.
    std::snprintf(id, sizeof id, "%x", cddb_discid(cdtoc, tracks));
    return "cddb query " + std::string(id) + " " + std::to_string(tracks) + " " + offsets + " " +
           std::to_string(seconds) + "\n\r";
}

}  // namespace gui::cddb
