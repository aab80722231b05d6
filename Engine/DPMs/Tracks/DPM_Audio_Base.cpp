#include "Engine/DPMs/Tracks/DPM_Audio_Base.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/BlocksThatFit.h"
#include "Platform/Media/AudioDecoder.h"

namespace {

constexpr uint32_t kBlockBytes = 2352;
constexpr uint32_t kRate = 44100;
constexpr uint32_t kMinimumBlocks = 300;

uint32_t BlocksOf(uint32_t frames, uint32_t rate) {
    const uint64_t frames44 = rate == kRate ? frames : uint64_t{frames} * kRate / rate;
    const uint64_t blocks = (frames44 * 4 + kBlockBytes - 1) / kBlockBytes;
    return static_cast<uint32_t>(std::clamp<uint64_t>(blocks, kMinimumBlocks, UINT32_MAX));
}

// Truncated toward zero and clamped; a sample that is not a number becomes silence.
int16_t Scaled(int16_t sample, float gain) {
    const float v = static_cast<float>(sample) * gain;
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32768.0f)
        return -32768;
    return v == v ? static_cast<int16_t>(v) : 0;
}

// Big-endian samples in, scaled little-endian samples out.
void ApplyGain(uint8_t* bytes, size_t count, float gain) {
    for (size_t i = 0; i + 1 < count; i += 2) {
        const auto sample = static_cast<int16_t>(byteorder::LoadBE16(bytes + i));
        byteorder::StoreLE<uint16_t>(bytes + i, static_cast<uint16_t>(Scaled(sample, gain)));
    }
}

}  // namespace

void DPM_Audio_Base::DecoderCloser::operator()(MP3Reader* decoder) const {
    CloseMP3(decoder);
    termAudio(decoder);
}

DPM_Audio_Base::DPM_Audio_Base(const char* path, float gain)
    : path_(path != nullptr ? path : ""), gain_(gain) {
    blockSize_ = kBlockBytes;
    Init();
}

DPM_Audio_Base::~DPM_Audio_Base() {
    Term();
}

int DPM_Audio_Base::Init() {
    if (path_.empty())
        return engine_error::kAudioNoSourcePath;
    decoder_.reset(initAudio(path_.c_str()));
    source_ = std::make_unique<TrackSourceFile>(path_);
    return engine_error::kNone;
}

void DPM_Audio_Base::Term() {
    decoder_.reset();
    source_.reset();
}

uint32_t DPM_Audio_Base::PrepareAll(uint16_t* blockSize, DPM_ProgressProc, void*) {
    if (blockSize == nullptr)
        return 0;
    *blockSize = kBlockBytes;
    const uint32_t rate = GetMP3TrackRate(decoder_.get());
    // A file that did not open has rate 0: the plan must not burn it as silence.
    totalBlocks_ = rate == 0 ? 0 : BlocksOf(GetMP3FrameCount(decoder_.get()), rate);
    remaining_ = totalBlocks_;
    return totalBlocks_;
}

int DPM_Audio_Base::NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                               uint32_t* blocksDelivered) {
    if (buffer == nullptr || blocksDelivered == nullptr)
        return engine_error::kBadArgument;
    *blocksDelivered = 0;
    const uint32_t count =
        std::min({blockCount, remaining_, BlocksThatFit(bufferBytes, kBlockBytes)});
    if (count == 0)
        return engine_error::kNone;
    auto* out = static_cast<uint8_t*>(buffer);
    const bool unity = gain_ == 1.0f;
    int bytes = 0;
    // At unity the decoder gives little-endian samples itself; a gain works on big-endian ones.
    if (GetNextCDDABlock(decoder_.get(), static_cast<int>(count), reinterpret_cast<char*>(out),
                         &bytes, unity ? 1 : 0) != 0) {
        engine::DiagLine("audio track: %s cannot be read on", path_.c_str());
        return engine_error::kSourceFileNotFound;
    }
    const size_t got = static_cast<size_t>(std::max(bytes, 0));
    // Nothing more decoded: silence up to the prepared length.
    const uint32_t delivered =
        got == 0 ? count : static_cast<uint32_t>((got + kBlockBytes - 1) / kBlockBytes);
    std::memset(out + got, 0, size_t{delivered} * kBlockBytes - got);
    if (!unity)
        ApplyGain(out, got, gain_);
    remaining_ -= delivered;
    *blocksDelivered = delivered;
    // Its length was fixed from the file when it was opened: one written to meanwhile is cut,
    // one cut short ends in silence.
    if (remaining_ == 0 && source_)
        ReportSourceChange(*source_);
    return engine_error::kNone;
}
