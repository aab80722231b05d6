#pragma once
// FFmpeg objects owned through their own free functions; shared by the audio decoding and the
// still encoder.

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace platform::media {

// Deleters over the library's free functions: those that clear the caller's pointer take its
// address, the others the pointer.
template <typename T, void (*Free)(T**)>
struct ClearingFree {
    void operator()(T* p) const { Free(&p); }
};
template <typename T, void (*Free)(T*)>
struct PlainFree {
    void operator()(T* p) const { Free(p); }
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

using FormatPtr =
    std::unique_ptr<AVFormatContext, ClearingFree<AVFormatContext, avformat_close_input>>;
using CodecPtr =
    std::unique_ptr<AVCodecContext, ClearingFree<AVCodecContext, avcodec_free_context>>;
using PacketPtr = std::unique_ptr<AVPacket, ClearingFree<AVPacket, av_packet_free>>;
using FramePtr = std::unique_ptr<AVFrame, ClearingFree<AVFrame, av_frame_free>>;
using MemoryMuxerPtr = std::unique_ptr<AVFormatContext, MemoryMuxerFreer>;

}  // namespace platform::media
