#pragma once
// The MP3 encoder window each project window owns; it encodes nothing yet.

namespace gui {

class BaseLayoutWinCtlr;

class Mp3EncoderWindowController {
  public:
    explicit Mp3EncoderWindowController(BaseLayoutWinCtlr& owner) : owner_(owner) {}
    BaseLayoutWinCtlr& owner() const { return owner_; }
    // Whether an encoding runs (its worker reports to the owner).
    bool isEncoding() const { return false; }

  private:
    BaseLayoutWinCtlr& owner_;
};

}  // namespace gui
