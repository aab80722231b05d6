/*
 * Tells from blocks 16 to 31 of a session whether it holds a file system, and takes its name and
 * date from there. One pass notes the descriptors, and they are used only after it, because UDF
 * goes before Joliet and Joliet before plain ISO 9660 for the name.
 */
#include "Engine/Sessions/SessionDescription.h"

#include <cstring>
#include <string>

#include "Engine/Sessions/SessionText.h"
#include "Engine/Sessions/UdfSessionReader.h"

namespace engine::sessions {

namespace {

constexpr uint32_t kDescriptorsFrom = 16;
constexpr uint32_t kLookBlocks = 16;
constexpr size_t kVolumeId = 40;
constexpr size_t kVolumeIdBytes = 32;
constexpr size_t kCreationDate = 813;
constexpr size_t kJolietNameOut = 33;
constexpr size_t kUdfNameOut = 256;

bool Says(const uint8_t* block, const char* id) {
    return std::memcmp(block + 1, id, 5) == 0;
}

void SetName(TNC_ISO9660Session* session, const std::string& name) {
    const std::string trimmed = WithoutTrailingBlanks(name);
    // One byte is kept for the closing NUL; a longer name is cut.
    const size_t n = std::min(trimmed.size(), sizeof session->volumeName - 1);
    std::memcpy(session->volumeName, trimmed.data(), n);
    session->volumeName[n] = '\0';
}

std::string JolietName(const uint8_t* descriptor) {
    Converter converter = MakeUtf8Converter();
    if (!converter)
        return "Untitled";
    return FromUcs2BE(converter.get(), descriptor + kVolumeId, kVolumeIdBytes / 2, kJolietNameOut);
}

void DescribeUdf(BlockSource& source, uint32_t start, TNC_ISO9660Session* session) {
    const auto set = FindFileSet(source, start);
    // Without a file set the session keeps its UDF flag and the date already taken from the
    // primary descriptor.
    if (!set)
        return;
    session->udfPartitionStart = set->partitionStart;
    const uint8_t* id = set->descriptor.data() + kFileSetVolumeId;
    // The identifier's last byte holds its length.
    const size_t length =
        std::min<size_t>(id[kFileSetVolumeIdBytes - 1], kFileSetVolumeIdBytes - 1);
    Converter converter = MakeUtf8Converter();
    if (converter)
        SetName(session, FromDString(converter.get(), id, length, kUdfNameOut));
    session->creationDate = UdfTimestamp(set->descriptor.data() + kFileSetRecordingDate);
}

}  // namespace

bool DescribeSession(BlockSource& source, uint32_t start, TNC_ISO9660Session* session) {
    Bytes area(size_t{kLookBlocks} * kBlockBytes);
    // The first block alone decides: it is an ISO 9660 descriptor, or BEA01 where UDF stands by
    // itself.
    if (!source.Read(start + kDescriptorsFrom, kLookBlocks, area.data()) ||
        !(Says(area.data(), "CD001") || Says(area.data(), "BEA01")))
        return false;
    const uint8_t* primary = nullptr;
    const uint8_t* supplementary = nullptr;
    // The pass does not stop at the ISO 9660 terminator, since on a bridge disc BEA01 comes after
    // it.
    for (size_t at = 0; at < area.size(); at += kBlockBytes) {
        const uint8_t* block = &area[at];
        if (Says(block, "CD001") && block[0] == 1)
            primary = block;
        else if (Says(block, "CD001") && block[0] == 2)
            supplementary = block;
        else if (Says(block, "BEA01")) {
            session->flags |= kTNC_SessionUDF;
            break;
        }
    }
    // Set first as a fallback; DescribeUdf overwrites it when it finds a file set.
    if (primary)
        session->creationDate = DigitsDate(primary + kCreationDate);
    if (session->flags & kTNC_SessionUDF) {
        DescribeUdf(source, start, session);
    } else if (supplementary) {
        session->flags |= kTNC_SessionNamed;
        SetName(session, JolietName(supplementary));
    } else if (primary) {
        session->flags |= kTNC_SessionNamed;
        // Going through c_str() ends the name at the first NUL of the 32-byte field.
        SetName(session,
                std::string(reinterpret_cast<const char*>(primary + kVolumeId), kVolumeIdBytes)
                    .c_str());
    }
    return true;
}

}  // namespace engine::sessions
