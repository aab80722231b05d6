#pragma once
// The bytes of an audio file the library is shown: up to where its header says the sound ends
// (a RIFF or AIFF file's format and sound chunks), else the size the file had when opened.
// What lies beyond (zeros after a whole WAV, a file appended to it, what a writer adds while it
// is read) is never read: the library would scan it chunk by chunk, eight bytes a step.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

extern "C" {
#include <libavformat/avio.h>
}

namespace platform::media {

// Where the sound of a RIFF WAVE or AIFF file ends by its header: the end of whichever of its
// format and sound chunks lies last. Nothing for another kind of file, a sound chunk that does
// not say its length (a stream being written), or a header not found in the first chunks.
// `damaged` is set for a RIFF file whose chunks before the format are not named in letters.
std::optional<int64_t> SoundEndByHeader(const std::string& path, bool* damaged = nullptr);

// A file opened for reading through the library's I/O, limited to its first `end` bytes.
class SoundFileView {
  public:
    // The file shown up to `soundEnd` (SoundEndByHeader), or to its size now; null when it is
    // no regular file, cannot be opened or the I/O context cannot be made.
    static std::unique_ptr<SoundFileView> Open(const std::string& path,
                                               std::optional<int64_t> soundEnd);
    ~SoundFileView();
    SoundFileView(const SoundFileView&) = delete;
    SoundFileView& operator=(const SoundFileView&) = delete;

    // The context to hand to the format before it opens; it stays this view's.
    AVIOContext* io() const { return io_; }
    // Asked before every read, as the library asks its own protocols: a read it stops fails.
    void setInterrupt(AVIOInterruptCB interrupt) { interrupt_ = interrupt; }
    int64_t end() const { return end_; }

  private:
    SoundFileView(int fd, int64_t end) : fd_(fd), end_(end) {}
    static int Read(void* self, uint8_t* buffer, int size);
    static int64_t Seek(void* self, int64_t offset, int whence);

    int fd_;
    int64_t end_;
    int64_t position_ = 0;
    AVIOContext* io_ = nullptr;
    AVIOInterruptCB interrupt_{};
};

}  // namespace platform::media
