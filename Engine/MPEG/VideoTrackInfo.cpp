#include "Engine/MPEG/VideoTrackInfo.h"

#include <cstdlib>

void VideoTrackInfo_Release(void* record) {
    if (record == nullptr)
        return;
    std::free(static_cast<VideoTrackInfo*>(record)->mpegInfo.iFrameIndex);
    std::free(record);
}
