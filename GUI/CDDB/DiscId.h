#pragma once
// The CDDB disc id and the offsets of a query, from a disc's full table of contents (the
// READ TOC format 2 answer with its 4-byte header).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gui::cddb {

// {minutes, seconds, frames} absolute addresses: track n at n-1, the lead-out after the last.
struct TocAddress {
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
};
using CdToc = std::array<TocAddress, 100>;

int MSFToFrames(int minutes, int seconds, int frames);
int cddb_sum(int n);
uint32_t cddb_discid(const CdToc& cdtoc, int tracks);

// Appends `text` while the offsets text stays below 32,767 bytes; otherwise nothing.
void OutStr(std::string& buffer, std::string_view text);
// A blank first when `blank`, then the number in decimal.
void OutStrAppendNum(std::string& buffer, bool blank, long number);

// Fills `cdtoc`, the offsets text and the lead-out seconds from the descriptors; answers the
// track count. A POINT seen before is ignored, so at most 99 tracks are counted; a track
// descriptor of another ADR than 1, or a TOC without lead-out, empties the offsets text.
int getAudioTOC(const uint8_t* toc, int tocLength, CdToc& cdtoc, std::string& offsets,
                int* leadOutSeconds);

// "cddb query <id> <count> <offsets> <seconds>" and LF CR; a null TOC gives the id 0.
std::string QueryLine(const uint8_t* toc, int tocLength);

}  // namespace gui::cddb
