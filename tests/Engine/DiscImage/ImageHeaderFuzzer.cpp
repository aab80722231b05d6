// Image files come from anywhere: open the bytes as an image, walk every session and track,
// read a few blocks of each and the CD-Text; a header that reads must write back the same, and
// an image that opens has only tracks of a block size their mode has, whose data is all there
// in whole blocks, and CD-Text of whole packs with their CRCs.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Engine/CDText/RawCDText.h"
#include "Engine/DiscImage/CDImageFile.h"
#include "Engine/DiscImage/QRZGeometry.h"

namespace {

void RoundTripHeader(const uint8_t* data) {
    QRZHeader header;
    if (DecodeQRZHeader(data, &header) != 0)
        return;
    std::vector<uint8_t> written(kQRZHeaderBytes);
    EncodeQRZHeader(header, written.data());
    QRZHeader again;
    if (DecodeQRZHeader(written.data(), &again) != 0)
        std::abort();
    std::vector<uint8_t> rewritten(kQRZHeaderBytes);
    EncodeQRZHeader(again, rewritten.data());
    if (written != rewritten)
        std::abort();
}

void WalkImage(CDImageFile& image) {
    uint16_t sessions = 0;
    uint16_t tracks = 0;
    image.CDImageInfo(&sessions, &tracks);
    for (uint16_t s = 0; s <= sessions + 1; ++s) {
        QRZSESSION session;
        image.GetSessionInfo(s, &session);
    }
    std::vector<uint8_t> buffer(4 * 2448);
    for (uint16_t t = 0; t <= tracks + 1; ++t) {
        QRZTRACK track;
        const bool listed = image.GetTrackInfo(t, &track) == 0;
        unsigned long blockSize = 0;
        const uint32_t blocks = image.OpenTrack(t, &blockSize);
        if (listed && !QRZBlockSizeFitsMode(track.modeCode, track.blockSize))
            std::abort();
        const uint64_t bytes = track.dataSize32 != 0 ? track.dataSize32 : track.dataSize;
        if (listed && blocks != bytes / track.blockSize)
            std::abort();  // the check let a track through whose data is not all there
        if (listed && bytes % track.blockSize != 0)
            std::abort();  // nor one that ends in a part block
        if (blocks > 0 && blockSize * 4 > buffer.size())
            std::abort();
        if (blocks > 0)
            image.ReadData(buffer.data(), blocks < 4 ? blocks : 4);
    }
    void* text = nullptr;
    unsigned long size = 0;
    image.GetCDTextRawData(&text, &size);
    // An image that opens holds CD-Text a lead-in can carry, or none.
    if (text != nullptr && !RawCDTextFault(static_cast<const uint8_t*>(text), size).empty())
        std::abort();
    std::free(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::ScopedDiagSink quiet(nullptr);
    if (data == nullptr)
        return 0;
    if (size >= kQRZHeaderBytes)
        RoundTripHeader(data);
    const int fd = memfd_create("image", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        CDImageFile image(false);
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        if (image.Open(path.c_str(), false) == 0)
            WalkImage(image);
    }
    close(fd);
    return 0;
}
