#pragma once
// FFmpeg objects of the still encoder, owned through their own free functions.

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace platform::media::encoding {

struct CodecFreer {
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerFreer {
    void operator()(SwsContext* p) const { sws_freeContext(p); }
};
// A muxer writing into a dynamic memory buffer: the buffer goes with it.
struct MemoryMuxerFreer {
    void operator()(AVFormatContext* p) const {
        if (p->pb) {
            uint8_t* bytes = nullptr;
            avio_close_dyn_buf(p->pb, &bytes);
            av_free(bytes);
        }
        avformat_free_context(p);
    }
};

using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFreer>;
using MemoryMuxerPtr = std::unique_ptr<AVFormatContext, MemoryMuxerFreer>;

}  // namespace platform::media::encoding
