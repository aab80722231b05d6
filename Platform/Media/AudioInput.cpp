#include "Platform/Media/AudioInput.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string_view>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"

extern "C" {
#include <libavutil/log.h>
}

namespace platform::media {

namespace {

// Demuxers of plain audio containers; none of them follows references to other files.
constexpr const char* kAudioDemuxers = "mp3,aac,mov,mp4,m4a,aiff,wav,w64,au,caf,flac,ogg";

void QuietLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An absolute path cannot be read as a protocol prefix ("concat:", "http:").
std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? std::string() : absolute.string();
}

// What the probe may read to find the streams; the library's defaults of today, stated so that
// another build of it cannot widen them.
constexpr const char* kProbeBytes = "5000000";
constexpr const char* kProbeMicroseconds = "5000000";
constexpr const char* kFormatProbeBytes = "1048576";

FormatPtr OpenRestricted(const std::string& absolute, SoundFileView& view, InputBound* bound) {
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr)
        return nullptr;
    raw->pb = view.io();
    raw->interrupt_callback = {&InputBound::Interrupt, bound};
    view.setInterrupt(raw->interrupt_callback);
    bound->Watch(raw);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kAudioDemuxers, 0);
    av_dict_set(&options, "probesize", kProbeBytes, 0);
    av_dict_set(&options, "analyzeduration", kProbeMicroseconds, 0);
    av_dict_set(&options, "formatprobesize", kFormatProbeBytes, 0);
    // The library frees the context when it cannot open the file.
    const int result = avformat_open_input(&raw, absolute.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0)
        return nullptr;
    return FormatPtr(raw);
}

}  // namespace

int64_t InputBound::BytesRead() const {
    return format_ != nullptr && format_->pb != nullptr ? format_->pb->bytes_read : 0;
}

void InputBound::Restart(int64_t bound) {
    mark_ = BytesRead();
    bound_ = bound;
}

int InputBound::Interrupt(void* self) {
    auto* bound = static_cast<InputBound*>(self);
    if (bound->BytesRead() - bound->mark_ > bound->bound_)
        bound->reached_ = true;
    return bound->reached_ ? 1 : 0;
}

int AudioInput::ReadPacket(AVPacket* packet) {
    const int result = av_read_frame(format.get(), packet);
    // What the library hands out once stopped is what it scanned in vain, flushed: no packet.
    if (bound->Reached()) {
        if (result >= 0)
            av_packet_unref(packet);
        return AVERROR_EOF;
    }
    if (result >= 0)
        bound->Restart(kInputWithoutPacketBound);
    return result;
}

AudioInput OpenAudioInput(const std::string& path) {
    QuietLibraryLog();
    const std::string absolute = path.empty() ? std::string() : AbsolutePath(path);
    if (absolute.empty() || !IsRegularFile(absolute)) {
        engine::DiagLine("audio: %s is not a local regular file", path.c_str());
        return {};
    }
    bool damaged = false;
    const std::optional<int64_t> soundEnd = SoundEndByHeader(absolute, &damaged);
    if (damaged) {
        engine::DiagLine("audio: %s: a RIFF file of unnamed chunks", path.c_str());
        return {};
    }
    auto view = SoundFileView::Open(absolute, soundEnd);
    if (view == nullptr) {
        engine::DiagLine("audio: %s cannot be opened", path.c_str());
        return {};
    }
    auto bound = std::make_unique<InputBound>(kProbeInputBound);
    FormatPtr format = OpenRestricted(absolute, *view, bound.get());
    if (format == nullptr) {
        engine::DiagLine("audio: %s is not an audio file we read", path.c_str());
        return {};
    }
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        engine::DiagLine("audio: %s: its streams cannot be read", path.c_str());
        return {};
    }
    // The streams' description was pieced together from what the probe read before it gave
    // up: the file is damaged, whatever a header says.
    if (bound->Reached()) {
        engine::DiagLine("audio: %s: no sound in its first %lld MB", path.c_str(),
                         static_cast<long long>(kProbeInputBound >> 20));
        return {};
    }
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0) {
        engine::DiagLine("audio: %s holds no audio stream", path.c_str());
        return {};
    }
    bound->Restart(kInputWithoutPacketBound);
    return {std::move(bound), std::move(view), std::move(format), stream};
}

namespace {

uint32_t ClampFrames(int64_t frames) {
    return static_cast<uint32_t>(std::clamp<int64_t>(frames, 0, UINT32_MAX));
}

// Samples of a fixed size: a length taken from the file's size and the bit rate is exact.
bool IsPlainPcm(const AVStream& stream) {
    const AVCodecID codec = stream.codecpar->codec_id;
    return codec >= AV_CODEC_ID_PCM_S16LE && codec < AV_CODEC_ID_ADPCM_IMA_QT &&
           av_get_bits_per_sample(codec) > 0;
}

bool DurationKnown(const AVFormatContext& format, const AVStream& stream) {
    return stream.duration != AV_NOPTS_VALUE && stream.duration > 0 &&
           (format.duration_estimation_method != AVFMT_DURATION_FROM_BITRATE ||
            IsPlainPcm(stream));
}

bool IsLossless(const AVStream& stream) {
    const AVCodecDescriptor* codec = avcodec_descriptor_get(stream.codecpar->codec_id);
    return codec != nullptr && (codec->props & AV_CODEC_PROP_LOSSLESS);
}

// Samples a packet's decoder drops: encoder delay at the start, padding at the end.
int64_t SkippedSamples(const AVPacket& packet) {
    size_t size = 0;
    const uint8_t* skip = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (skip == nullptr || size < 8)
        return 0;
    return int64_t{byteorder::LoadLE<uint32_t>(skip)} + byteorder::LoadLE<uint32_t>(skip + 4);
}

// A pass over the packets without decoding: what each decodes to less what the decoder drops.
// Codecs of fixed frame size decode every packet whole, even the last one, whose duration
// the container may have cut.
int64_t CountByPackets(const std::string& path, int sampleRate) {
    AudioInput input = OpenAudioInput(path);
    if (input.format == nullptr)
        return 0;
    const AVStream& stream = *input.format->streams[input.stream];
    PacketPtr packet(av_packet_alloc());
    if (packet == nullptr)
        return 0;
    const int frameSize = stream.codecpar->frame_size;
    int64_t duration = 0;
    int64_t longest = 0;  // of the packets before the last
    int64_t last = 0;
    int64_t frames = 0;
    int64_t skipped = 0;
    CorruptRun corrupt;
    for (;;) {
        const int result = input.ReadPacket(packet.get());
        if (result < 0) {
            if (corrupt.Skip(result))
                continue;
            break;
        }
        corrupt.Reset();
        if (packet->stream_index == input.stream) {
            const int64_t lasts = std::max<int64_t>(packet->duration, 0);
            longest = std::max(longest, last);
            last = lasts;
            duration += lasts;
            frames += frameSize;
            skipped += SkippedSamples(*packet);
        }
        av_packet_unref(packet.get());
    }
    // The last packet's duration is what the last page's granule tells, which damage can
    // make hours: no longer than the longest before it.
    if (longest > 0 && last > longest)
        duration -= last - longest;
    // A lossless codec's last packet is short: its duration, not the frame size, counts.
    if (frameSize > 0 && !IsLossless(stream))
        return frames - skipped;
    return av_rescale_q(duration, stream.time_base, AVRational{1, sampleRate}) - skipped;
}

// More samples per byte of file than any codec packs, even of silence: a header claiming more
// is damaged, and the packets are counted instead.
constexpr int64_t kMostFramesPerByte = 16384;

bool DurationFitsFile(const std::string& path, const AVStream& stream, int sampleRate) {
    std::error_code error;
    const uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error)
        return false;
    const int64_t frames =
        av_rescale_q(stream.duration, stream.time_base, AVRational{1, sampleRate});
    return frames / kMostFramesPerByte <= static_cast<int64_t>(bytes);
}

}  // namespace

uint32_t SourceFrameCount(const std::string& path, const AudioInput& input, int sampleRate) {
    if (sampleRate <= 0)
        return 0;
    const AVStream& stream = *input.format->streams[input.stream];
    const bool known = DurationKnown(*input.format, stream) &&
                       DurationFitsFile(path, stream, sampleRate);
    if (known && (IsLossless(stream) || stream.codecpar->frame_size <= 0))
        return ClampFrames(
            av_rescale_q(stream.duration, stream.time_base, AVRational{1, sampleRate}));
    return ClampFrames(CountByPackets(path, sampleRate));
}

}  // namespace platform::media
