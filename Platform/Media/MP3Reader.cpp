/*
 * Decodes one audio stream to 44,100 Hz 16-bit stereo. Convert asks FillFrames for whole blocks;
 * FillFrames first drains the resampler, and only when that gives nothing does Feed fetch a
 * decoded frame or, if the decoder wants input, send it one more packet. The end of the source
 * passes through in stages: sentEnd when the file has ended, flushing when the decoder has,
 * endOfFile_ when the resampler is empty too. An error that is not skipped is kept in State and
 * ends the source for good.
 */
#include "Platform/Media/MP3Reader.h"

#include <climits>
#include <utility>

#include "Base/Diagnostics.h"
#include "Platform/Media/AudioInput.h"
#include "Platform/Media/FFmpegHandles.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

using namespace platform::media;

namespace {

using ResamplerPtr = std::unique_ptr<SwrContext, ClearingFree<SwrContext, swr_free>>;

constexpr int kBlockBytes = 2352;
// A sample frame is 4 bytes (two channels of 16 bits), so a block holds 2352 / 4 = 588 of them.
constexpr int kFramesPerBlock = kBlockBytes / 4;
constexpr int kOutRate = 44100;

// swr_convert drains what it holds when handed no samples but a non-null input; a null input
// would flush the resampler mid-stream instead.
// (The library reads one pointer per input channel, at most 64.)
const uint8_t* kNoInput[64] = {};

// `count` is in bytes, not samples; an odd last byte would stay as it is.
void SwapSamples(uint8_t* bytes, size_t count) {
    for (size_t i = 0; i + 1 < count; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

// Answers null on any failure. A layout that names no channel order, or fails the library's check,
// is replaced by the default for its channel count: two channels become plain stereo.
ResamplerPtr MakeResampler(const AVChannelLayout& layout, AVSampleFormat format, int rate) {
    AVChannelLayout in{};
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&layout) == 0)
        av_channel_layout_default(&in, layout.nb_channels);
    else if (av_channel_layout_copy(&in, &layout) < 0)
        return nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* raw = nullptr;
    const int made = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, kOutRate, &in, format,
                                         rate, 0, nullptr);
    const int channels = in.nb_channels;
    // The channel count is read first because this clears the layout; releasing it here covers the
    // returns below.
    av_channel_layout_uninit(&in);
    // Owned before `made` is tested, so each return below frees a half-made context.
    ResamplerPtr resampler(raw);
    if (made < 0 || resampler == nullptr)
        return nullptr;
    // Mono goes to both channels at full level; the library's default mix is 3 dB down.
    static const double kUnity[2] = {1.0, 1.0};
    // The matrix has to be set before swr_init. With one input channel the stride is 1, and each
    // output channel takes 1.0 times the mono sample.
    if (channels == 1 && swr_set_matrix(raw, kUnity, 1) < 0)
        return nullptr;
    if (swr_init(raw) < 0)
        return nullptr;
    return resampler;
}

// No real audio comes faster than this; a forged rate (a billion a second in a few header
// bytes) would make the resampler's filter take gigabytes.
constexpr int kMaxSourceRate = 768000;

bool PlausibleRate(int rate) {
    return rate > 0 && rate <= kMaxSourceRate;
}

bool SameInput(const AVFrame& frame, const AVChannelLayout& layout, int format, int rate) {
    return frame.format == format && frame.sample_rate == rate &&
           av_channel_layout_compare(&frame.ch_layout, &layout) == 0;
}

}  // namespace

// Exists only for a source that opened and is not yet closed: a null state_ is what Valid()
// reports and what makes Convert deliver nothing.
struct MP3Reader::State {
    AudioInput input;
    CodecPtr codec;
    PacketPtr packet{av_packet_alloc()};
    FramePtr frame{av_frame_alloc()};
    ResamplerPtr resampler;
    // What the resampler was made for: it is made again when the decoded frames change.
    AVChannelLayout inLayout{};
    int inFormat = AV_SAMPLE_FMT_NONE;
    int inRate = 0;
    bool sentEnd = false;   // the decoder was told the source ended
    bool flushing = false;  // the decoder has ended; the resampler gives out what it holds
    // The error that ended the source, 0 until then; Convert answers it again instead of reading
    // on.
    int failure = 0;
    // Decides whether a bad packet or frame may be passed over; a packet read or a frame decoded
    // without error resets it.
    CorruptRun corrupt;

    ~State() { av_channel_layout_uninit(&inLayout); }
    bool Open(const char* path);
    bool Resample(const AVFrame& decoded);
    int SendNextPacket();
};

bool MP3Reader::State::Open(const char* path) {
    input = OpenAudioInput(path != nullptr ? path : "");
    if (input.format == nullptr || packet == nullptr || frame == nullptr)
        return false;
    const AVCodecParameters& params = *input.format->streams[input.stream]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(params.codec_id);
    codec.reset(decoder != nullptr ? avcodec_alloc_context3(decoder) : nullptr);
    if (codec == nullptr || avcodec_parameters_to_context(codec.get(), &params) < 0) {
        engine::DiagLine("audio: %s: no decoder for its audio stream", path);
        return false;
    }
    // The decoder needs the stream's time base to make sense of packet timestamps, so it is set
    // before avcodec_open2.
    codec->pkt_timebase = input.format->streams[input.stream]->time_base;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0 || !PlausibleRate(params.sample_rate)) {
        engine::DiagLine("audio: %s: its audio stream cannot be decoded", path);
        return false;
    }
    return true;
}

// Keeps the resampler while decoded frames keep their format, rate and layout, and makes one for
// the first frame and after each change. The rate is checked again because a frame may differ from
// what the header said.
bool MP3Reader::State::Resample(const AVFrame& decoded) {
    if (resampler != nullptr && SameInput(decoded, inLayout, inFormat, inRate))
        return true;
    if (!PlausibleRate(decoded.sample_rate))
        return false;
    resampler = MakeResampler(decoded.ch_layout, static_cast<AVSampleFormat>(decoded.format),
                              decoded.sample_rate);
    av_channel_layout_uninit(&inLayout);
    if (resampler == nullptr || av_channel_layout_copy(&inLayout, &decoded.ch_layout) < 0)
        return false;
    inFormat = decoded.format;
    inRate = decoded.sample_rate;
    return true;
}

// 0, or the library's error when the source cannot be read on. Corrupt packets are dropped.
int MP3Reader::State::SendNextPacket() {
    for (;;) {
        const int read = input.ReadPacket(packet.get());
        if (read == AVERROR_EOF) {
            sentEnd = true;
            // A null packet starts draining: the decoder gives out the frames it still holds, then
            // AVERROR_EOF.
            return avcodec_send_packet(codec.get(), nullptr);
        }
        if (read < 0) {
            if (corrupt.Skip(read))
                continue;
            return read;
        }
        corrupt.Reset();
        int sent = 0;
        // A packet of another stream leaves `sent` at 0 and is dropped; FillFrames sees nothing
        // written and comes round again.
        if (packet->stream_index == input.stream)
            sent = avcodec_send_packet(codec.get(), packet.get());
        av_packet_unref(packet.get());
        if (sent == 0 || corrupt.Skip(sent))
            return 0;
        return sent;
    }
}

MP3Reader::MP3Reader(const char* path) {
    auto state = std::make_unique<State>();
    if (!state->Open(path))
        return;
    timeScale_ = static_cast<uint32_t>(
        state->input.format->streams[state->input.stream]->codecpar->sample_rate);
    length_ = SourceFrameCount(path, state->input, static_cast<int>(timeScale_));
    // Set last, so a source that fails to open leaves state_ null and the length and rate at 0.
    state_ = std::move(state);
}

MP3Reader::~MP3Reader() = default;

// Only state_ goes; length, rate and the end flag stay readable.
void MP3Reader::Close() {
    state_.reset();
}

// Puts the next decoded samples into the resampler, writing what fits at `out`.
int MP3Reader::Feed(uint8_t* out, int room, int* written) {
    State& s = *state_;
    const int received = avcodec_receive_frame(s.codec.get(), s.frame.get());
    if (received == AVERROR(EAGAIN) && !s.sentEnd)
        return s.SendNextPacket();
    // EAGAIN after the end was sent counts as the decoder's end too: there is no more input to
    // give it, and the loop in FillFrames would not finish.
    if (received == AVERROR_EOF || received == AVERROR(EAGAIN)) {
        s.flushing = true;
        return 0;
    }
    if (received < 0)
        return s.corrupt.Skip(received) ? 0 : received;
    s.corrupt.Reset();
    // Stands for a failed Resample, which answers only false and has no library error to pass on.
    int converted = AVERROR(ENOMEM);
    // At most `room` frames are written. If a decoded frame yields 1,152 and 588 fit, the
    // resampler holds the rest for FillFrames to drain on a later pass.
    if (s.Resample(*s.frame))
        converted =
            swr_convert(s.resampler.get(), &out, room,
                        const_cast<const uint8_t**>(s.frame->extended_data), s.frame->nb_samples);
    av_frame_unref(s.frame.get());
    if (converted < 0)
        return converted;
    *written = converted;
    return 0;
}

// Adds to *produced until `frames` are there or the source ends; after an error it still counts
// what was written before.
int MP3Reader::FillFrames(uint8_t* out, int frames, int* produced) {
    State& s = *state_;
    while (*produced < frames && !endOfFile_) {
        uint8_t* at = out + static_cast<size_t>(*produced) * 4;
        const int room = frames - *produced;
        int written = 0;
        if (s.resampler != nullptr) {
            written = swr_convert(s.resampler.get(), &at, room, s.flushing ? nullptr : kNoInput, 0);
            if (written < 0)
                return written;
        }
        // Flushing gave nothing more, so this is the true end; a source that never yielded a
        // frame, and so has no resampler, ends here too.
        if (written == 0 && s.flushing) {
            endOfFile_ = true;
            break;
        }
        if (written == 0) {
            const int fed = Feed(at, room, &written);
            if (fed < 0)
                return fed;
        }
        *produced += written;
    }
    return 0;
}

int MP3Reader::Convert(int blocks, uint8_t* buffer, int* bytes, bool littleEndian) {
    if (bytes != nullptr)
        *bytes = 0;
    if (blocks <= 0 || buffer == nullptr || state_ == nullptr)
        return 0;
    if (state_->failure != 0)
        return state_->failure;
    // The cap keeps the byte count within int: at most 913,045 blocks, or 2,147,481,840 bytes.
    const int frames = std::min(blocks, INT_MAX / kBlockBytes) * kFramesPerBlock;
    int produced = 0;
    const int result = FillFrames(buffer, frames, &produced);
    if (result != 0) {
        // The source cannot be read on: it has ended, with the error.
        state_->failure = result;
        endOfFile_ = true;
    }
    // The resampler writes host-order samples, so on a little-endian host the swap makes them
    // big-endian. It covers samples delivered before an error as well.
    if (!littleEndian)
        SwapSamples(buffer, static_cast<size_t>(produced) * 4);
    // Less than asked for only at the end or on an error, and then perhaps not whole blocks: 100
    // frames give 400 bytes.
    if (bytes != nullptr)
        *bytes = produced * 4;
    return result;
}
