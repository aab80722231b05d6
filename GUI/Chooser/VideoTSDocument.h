#pragma once
// A data disc document that can be turned into a DVD-Video disc (the chooser's VIDEO_TS item).

namespace gui {

class VideoTSDocument {
  public:
    virtual ~VideoTSDocument() = default;
    virtual void setAsVideoTSDoc() = 0;
};

}  // namespace gui
