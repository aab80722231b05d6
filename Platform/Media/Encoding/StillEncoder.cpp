/*
 * Turns one picture into a short program stream held in memory, trying coarser quantisers until it
 * fits the caller's limit. The picture is converted to YUV once, and that frame is shared by all
 * tries. Each try opens a fresh encoder and muxer, sends the frame repeatedly, flushes, writes the
 * trailer and only then takes the bytes out of the muxer. FFmpeg error codes travel back through
 * the error pointers and return values and become a status at the end of the try.
 */
#include "Platform/Media/Encoding/StillEncoder.h"

#include <algorithm>
#include <new>

#include "Platform/Media/FFmpegHandles.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace platform::media {
namespace {

using ScalerPtr = std::unique_ptr<SwsContext, PlainFree<SwsContext, sws_freeContext>>;

constexpr int kFramesPerSecond = 25;
constexpr int kBufferBits = 224 * 1024 * 8;  // the Super Video CD decoder buffer
// Finest first; each try costs one encoding, and most pages fit the first.
constexpr int kQuantisers[] = {3, 5, 8, 13, 21, 31};

struct Attempt {
    StillStatus status = StillStatus::kFailed;
    std::vector<uint8_t> stream;
};

// Running out of memory is the one cause kept apart; a missing encoder, for instance, becomes
// kFailed.
StillStatus FromError(int error) {
    return error == AVERROR(ENOMEM) ? StillStatus::kNoMemory : StillStatus::kFailed;
}

// The picture once in YUV 4:2:0; every frame of the still shares it.
FramePtr ConvertPicture(const StillPicture& picture) {
    FramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = picture.width;
    frame->height = picture.height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    // Source and target have the same size, so only the pixel format changes. The accurate and
    // bit-exact flags keep the result from varying with the processor's optimised routines.
    ScalerPtr scaler(sws_getContext(picture.width, picture.height, AV_PIX_FMT_BGRA, picture.width,
                                    picture.height, AV_PIX_FMT_YUV420P,
                                    SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr,
                                    nullptr));
    if (!scaler)
        return nullptr;
    const uint8_t* source[1] = {picture.bgra};
    const int sourceStride[1] = {picture.stride};
    // The scaler returns the number of rows it wrote; fewer than the full height counts as
    // failure.
    if (sws_scale(scaler.get(), source, sourceStride, 0, picture.height, frame->data,
                  frame->linesize) != picture.height)
        return nullptr;
    return frame;
}

// Returns null with the cause in *error. The quantiser is fixed when the encoder opens, so another
// quantiser needs another encoder.
CodecPtr OpenEncoder(StillStandard standard, const StillPicture& picture, int frames, int quantiser,
                     int* error) {
    const AVCodec* codec = avcodec_find_encoder(
        standard == StillStandard::kVideoCD ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MPEG2VIDEO);
    CodecPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context) {
        *error = codec ? AVERROR(ENOMEM) : AVERROR_ENCODER_NOT_FOUND;
        return nullptr;
    }
    AVCodecContext* c = context.get();
    c->width = picture.width;
    c->height = picture.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so the frame index serves directly as its timestamp.
    c->time_base = {1, kFramesPerSecond};
    c->framerate = {kFramesPerSecond, 1};
    // 704 x 12 / 11 = 768, and 768 : 576 is 4 : 3.
    c->sample_aspect_ratio = {12, 11};  // 4:3 on a 704-pixel PAL line
    c->gop_size = frames;
    c->max_b_frames = 0;
    // QSCALE selects a constant quantiser instead of a target bit rate. The quality is given in
    // lambda units, FF_QP2LAMBDA (118) to a step, so quantiser 3 becomes 354.
    c->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
    c->global_quality = FF_QP2LAMBDA * quantiser;
    // With one thread the stream does not depend on how many cores the machine has.
    c->thread_count = 1;
    if (standard == StillStandard::kSuperVideoCD)
        av_opt_set_int(c->priv_data, "scan_offset", 1, 0);
    *error = avcodec_open2(c, codec, nullptr);
    return *error < 0 ? nullptr : std::move(context);
}

MemoryMuxerPtr OpenMuxer(StillStandard standard, const AVCodecContext* encoder, int* error) {
    AVFormatContext* raw = nullptr;
    *error = avformat_alloc_output_context2(
        &raw, nullptr, standard == StillStandard::kVideoCD ? "vcd" : "svcd", nullptr);
    // Owned from here on, so each early return below frees the muxer together with any buffer
    // already opened.
    MemoryMuxerPtr muxer(raw);
    if (*error < 0)
        return nullptr;
    muxer->packet_size = kStillPackBytes;
    muxer->flags |= AVFMT_FLAG_BITEXACT;
    AVStream* stream = avformat_new_stream(muxer.get(), nullptr);
    // A null stream leaves *error at the earlier success value, so the memory error has to be set
    // by hand.
    if (!stream || (*error = avio_open_dyn_buf(&muxer->pb)) < 0) {
        *error = stream ? *error : AVERROR(ENOMEM);
        return nullptr;
    }
    // This is only a wish: writing the header may replace the stream's time base, which is why
    // Drain rescales to the value it finds afterwards.
    stream->time_base = encoder->time_base;
    if ((*error = avcodec_parameters_from_context(stream->codecpar, encoder)) < 0)
        return nullptr;
    // The muxer sizes its buffer bound from these; with a fixed quantiser the encoder gives none.
    auto* cpb = reinterpret_cast<AVCPBProperties*>(
        av_stream_new_side_data(stream, AV_PKT_DATA_CPB_PROPERTIES, sizeof(AVCPBProperties)));
    if (!cpb) {
        *error = AVERROR(ENOMEM);
        return nullptr;
    }
    *cpb = AVCPBProperties{};
    // The field counts bits, as kBufferBits does: 224 x 1024 x 8 = 1835008. It must be set before
    // the header is written, when the muxer reads it.
    cpb->buffer_size = kBufferBits;
    *error = avformat_write_header(muxer.get(), nullptr);
    return *error < 0 ? nullptr : std::move(muxer);
}

// Moves every packet the encoder has ready into the muxer.
int Drain(AVCodecContext* encoder, AVFormatContext* muxer, AVPacket* packet) {
    for (;;) {
        int result = avcodec_receive_packet(encoder, packet);
        // EAGAIN means the encoder wants another frame, EOF that it is empty after the flush; both
        // end the draining normally.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return 0;
        if (result < 0)
            return result;
        // From 1/25 to a 1/90000 time base, for example, timestamp 1 becomes 3600.
        av_packet_rescale_ts(packet, encoder->time_base, muxer->streams[0]->time_base);
        packet->stream_index = 0;
        // The muxer takes over the packet's data and leaves the packet blank, so the same one can
        // be filled again.
        if ((result = av_interleaved_write_frame(muxer, packet)) < 0)
            return result;
    }
}

int EncodeFrames(AVCodecContext* encoder, AVFormatContext* muxer, AVFrame* frame, int frames) {
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return AVERROR(ENOMEM);
    // One round more than there are frames: for 3 frames the timestamps 0, 1 and 2 are sent, then
    // the null.
    for (int i = 0; i <= frames; ++i) {
        AVFrame* next = i < frames ? frame : nullptr;  // null flushes the encoder
        if (next) {
            next->pts = i;
            // With a constant quantiser the encoder takes the quality from each frame. It must be
            // set anew on every try, because the shared frame still carries the previous try's
            // value.
            next->quality = encoder->global_quality;
            next->pict_type = AV_PICTURE_TYPE_NONE;
        }
        int result = avcodec_send_frame(encoder, next);
        if (result < 0 || (result = Drain(encoder, muxer, packet.get())) < 0)
            return result;
    }
    // The trailer writes out what the muxer still holds back, so the stream is complete only after
    // it.
    return av_write_trailer(muxer);
}

std::vector<uint8_t> TakeStream(AVFormatContext* muxer) {
    uint8_t* bytes = nullptr;
    const int size = avio_close_dyn_buf(muxer->pb, &bytes);
    // Closing the buffer has freed the I/O context; a pointer left here would make
    // MemoryMuxerFreer close it again.
    muxer->pb = nullptr;
    std::vector<uint8_t> stream;
    try {
        stream.assign(bytes, bytes + std::max(size, 0));
    } catch (const std::bad_alloc&) {
        // An empty result is how EncodeOnce recognises that the copy failed, and it reports
        // kNoMemory.
        stream.clear();
    }
    av_free(bytes);
    return stream;
}

Attempt EncodeOnce(const StillPicture& picture, AVFrame* yuv, StillStandard standard, int frames,
                   int quantiser) {
    int error = 0;
    CodecPtr encoder = OpenEncoder(standard, picture, frames, quantiser, &error);
    // Without an encoder the muxer stays null and error keeps the encoder's cause for the return
    // below.
    MemoryMuxerPtr muxer = encoder ? OpenMuxer(standard, encoder.get(), &error) : nullptr;
    if (!muxer || (error = EncodeFrames(encoder.get(), muxer.get(), yuv, frames)) < 0)
        return {FromError(error), {}};
    Attempt attempt{StillStatus::kOk, TakeStream(muxer.get())};
    if (attempt.stream.empty())
        attempt.status = StillStatus::kNoMemory;
    return attempt;
}

}  // namespace

EncodedStill EncodeStillPicture(const StillPicture& picture, StillStandard standard, int frames,
                                size_t maxBytes) {
    // A row of 704 pixels needs a stride of at least 2816 bytes; padding beyond that is accepted,
    // a negative stride is not.
    if (!picture.bgra || picture.width <= 0 || picture.height <= 0 ||
        picture.stride < picture.width * 4 || frames <= 0)
        return {StillStatus::kFailed, {}};
    FramePtr yuv = ConvertPicture(picture);
    if (!yuv)
        return {StillStatus::kFailed, {}};
    // If quantiser 3 gives 120000 bytes and 5 gives 90000, a limit of 100000 returns the second.
    // An error ends the search at once, since only size is a reason to go coarser.
    for (int quantiser : kQuantisers) {
        Attempt attempt = EncodeOnce(picture, yuv.get(), standard, frames, quantiser);
        if (attempt.status != StillStatus::kOk)
            return {attempt.status, {}};
        if (attempt.stream.size() <= maxBytes)
            return {StillStatus::kOk, std::move(attempt.stream)};
    }
    return {StillStatus::kTooLarge, {}};
}

}  // namespace platform::media
