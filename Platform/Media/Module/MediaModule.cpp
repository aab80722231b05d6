// The media module: audio decoding (FFmpeg), menu stills drawn (cairo, pango) and encoded
// (FFmpeg), MP3 encoding (LAME), loaded by programs on their first such job. Only the table is
// exported.

#include "Platform/Media/AudioDecoder.h"
#include "Platform/Media/Drawing/CairoStillCanvas.h"
#include "Platform/Media/MediaCalls.h"
#include "Platform/Media/Mp3Encoder.h"

extern "C" __attribute__((visibility("default"))) const platform::media::MediaCalls*
qm_media_module_calls() {
    using namespace platform::media;
    static const MediaCalls calls{
        kMediaCallsVersion,     initAudio,          termAudio,        CloseMP3,
        GetMP3FrameCount,       GetMP3TrackRate,    GetNextCDDABlock, isEndOfFile,
        CairoStillCanvas::Make, EncodeStillPicture, mp3EncOpen,       mp3EncGetSupportedFormatList,
        mp3EncSetOutputFormat,  mp3EncGetFormat,    mp3EncEncode,     mp3EncClose};
    return &calls;
}
