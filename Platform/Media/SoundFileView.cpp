/*
 * Gives FFmpeg a read-only view of a local sound file that may stop before the file does.
 * SoundEndByHeader walks the chunks of a WAVE or AIFF file to find where its sound ends; Open
 * takes such an end, cuts it to the file's size and ties Read and Seek to an AVIO context. Both
 * callbacks work on the same position_ and end_, so the library takes end_ for the file's size.
 */
#include "Platform/Media/SoundFileView.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string_view>

#include "Base/ByteOrder.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace platform::media {
namespace {

constexpr int kIoBufferBytes = 32768;
// A header holds a handful of chunks before its sound; past these it is not read as one.
constexpr int kChunksBeforeSound = 256;

struct Form {
    bool riff;         // little-endian sizes, chunks "fmt " and "data"
    const char* format;
    const char* sound;
};

std::optional<Form> FormOf(const char head[12]) {
    const std::string_view id(head, 4);
    const std::string_view kind(head + 8, 4);
    if (id == "RIFF" && kind == "WAVE")
        return Form{true, "fmt ", "data"};
    if (id == "FORM" && (kind == "AIFF" || kind == "AIFC"))
        return Form{false, "COMM", "SSND"};
    return std::nullopt;  // RF64 and BW64 keep the sound's length elsewhere
}

bool NamedInLetters(const unsigned char* id) {
    return std::all_of(id, id + 4, [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

}  // namespace

// Answers an end only when both the format and the sound chunk were found with a known size.
// *damaged is set only for a RIFF file whose chunk id is unreadable before its format chunk.
std::optional<int64_t> SoundEndByHeader(const std::string& path, bool* damaged) {
    if (damaged != nullptr)
        *damaged = false;
    std::ifstream file(path, std::ios::binary);
    char head[12] = {};
    if (!file.read(head, sizeof head))
        return std::nullopt;
    const std::optional<Form> form = FormOf(head);
    if (!form)
        return std::nullopt;
    int64_t at = sizeof head;
    std::optional<int64_t> formatEnd;
    std::optional<int64_t> soundEnd;
    for (int i = 0; i < kChunksBeforeSound && !(formatEnd && soundEnd); ++i) {
        unsigned char chunk[8] = {};
        if (!file.seekg(at) || !file.read(reinterpret_cast<char*>(chunk), sizeof chunk))
            return std::nullopt;  // the library tells what ends early
        if (!NamedInLetters(chunk)) {
            // Damaged: the library would read it eight bytes a step to its bound.
            if (damaged != nullptr && form->riff && !formatEnd)
                *damaged = true;
            return std::nullopt;
        }
        const std::string_view id(reinterpret_cast<const char*>(chunk), 4);
        const uint32_t size = form->riff ? byteorder::LoadLE<uint32_t>(chunk + 4)
                                         : byteorder::LoadBE<uint32_t>(chunk + 4);
        // Chunks are padded to even length: one at 12 with size 17 ends at 12 + 8 + 17 + 1 = 38.
        // The 64-bit sum holds even the largest 32-bit size.
        const int64_t end = at + 8 + size + (size & 1);
        if (id == form->format) {
            formatEnd = end;
        } else if (id == form->sound) {
            // A stream being written says 0 or the most there is: its end is not known.
            if (size == 0 || size == UINT32_MAX)
                return std::nullopt;
            soundEnd = end;
        }
        at = end;
    }
    if (!formatEnd || !soundEnd)
        return std::nullopt;
    // The two chunks may come in either order, and the view has to take in both.
    return std::max(*formatEnd, *soundEnd);
}

std::unique_ptr<SoundFileView> SoundFileView::Open(const std::string& path,
                                                   std::optional<int64_t> soundEnd) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer; the fstat below then turns away
    // whatever is no regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const int64_t size = st.st_size;
    // The view owns the descriptor from here, so the returns below close it through the
    // destructor. A header may claim more than the file holds, hence the smaller of the two ends.
    std::unique_ptr<SoundFileView> view(
        new SoundFileView(fd, std::min(size, soundEnd.value_or(size))));
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (buffer == nullptr)
        return nullptr;
    view->io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, view.get(), &SoundFileView::Read,
                                   nullptr, &SoundFileView::Seek);
    if (view->io_ == nullptr) {
        // No context took the buffer over, so it is freed by hand.
        av_free(buffer);
        return nullptr;
    }
    return view;
}

SoundFileView::~SoundFileView() {
    if (io_ != nullptr) {
        // The library may have put another buffer in place of the one from Open, so the context's
        // current one is freed; avio_context_free does not do it.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    ::close(fd_);
}

int SoundFileView::Read(void* self, uint8_t* buffer, int size) {
    auto* view = static_cast<SoundFileView*>(self);
    if (view->interrupt_.callback != nullptr && view->interrupt_.callback(view->interrupt_.opaque))
        return AVERROR_EXIT;
    // Zero or negative once the position is at or past end_, which Seek allows.
    const int64_t wanted = std::min<int64_t>(size, view->end_ - view->position_);
    if (wanted <= 0)
        return AVERROR_EOF;
    for (;;) {
        // pread leaves the descriptor's own offset alone: position_ is the only one that counts,
        // and Seek needs no system call.
        const ssize_t got = ::pread(view->fd_, buffer, static_cast<size_t>(wanted), view->position_);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return AVERROR(errno);
        if (got == 0)
            return AVERROR_EOF;  // shrunk since it was opened
        view->position_ += got;
        return static_cast<int>(got);
    }
}

int64_t SoundFileView::Seek(void* self, int64_t offset, int whence) {
    auto* view = static_cast<SoundFileView*>(self);
    // AVSEEK_FORCE is a flag added to `whence`; it has to go before the comparisons below.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return view->end_;
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = view->position_;
    else if (whence == SEEK_END)
        base = view->end_;
    else if (whence != SEEK_SET)
        return AVERROR(EINVAL);
    // Refuses a place before the start. `base` is not negative, so negating it cannot overflow.
    if (offset < -base)
        return AVERROR(EINVAL);
    view->position_ = base + offset;
    return view->position_;
}

}  // namespace platform::media
