#pragma once
// The AIFF file of one live recording. The device's I/O thread puts each converted block
// into a slot of a ring of preallocated blocks and goes on at once; a writer thread of the
// file's own appends the slots in order. The file opens with 54 zero bytes; finishing
// drains the ring, writes the AIFF header over them and syncs the file.

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

#include "Base/UniqueFd.h"

namespace liveaudio {

class RecordingFile {
  public:
    static constexpr size_t kBlockFrames = 512;
    static constexpr size_t kBlockBytes = kBlockFrames * 4;  // 16-bit stereo
    static constexpr size_t kHeaderBytes = 54;
    static constexpr size_t kSlots = 1024;  // about twelve seconds of sound

    RecordingFile();
    ~RecordingFile();  // finishes a file still open
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Opens `path` for writing (emptied), writes the 54 zero bytes and starts the writer.
    // False, with error() set, when it cannot.
    bool open(const QString& path);
    bool isOpen() const { return fd_.IsOpen(); }

    // I/O thread: the slot to fill next (kBlockBytes), or null when the writer is behind by
    // the whole ring; then commit() the frames put in it.
    uint8_t* slotToFill();
    void commit(size_t frames);
    // Frames the ring had no room for, and whether a write to the disk failed; both stop
    // the recording.
    uint64_t droppedFrames() const { return dropped_; }
    bool failed() const { return failed_; }
    void noteDropped(size_t frames) { dropped_ += frames; }

    // Main thread, once the I/O has stopped: everything committed is written, then the
    // header for the file's size, and the file is synced and closed. Answers the file's
    // size, 0 when something could not be written (error() says what).
    uint64_t finish();
    const QString& error() const { return error_; }

  private:
    struct Slot {
        size_t frames = 0;
        uint8_t bytes[kBlockBytes];
    };

    void WriterLoop();
    bool WriteAll(const uint8_t* data, size_t size);

    platform::UniqueFd fd_;
    QString path_;
    std::unique_ptr<Slot[]> slots_;
    std::atomic<uint64_t> written_{0};  // slots the writer took (consumer index)
    std::atomic<uint64_t> filled_{0};   // slots committed (producer index)
    std::counting_semaphore<> ready_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> failed_{false};
    std::atomic<int> writeErrno_{0};  // why the writer's write failed
    std::atomic<uint64_t> dropped_{0};
    std::thread writer_;
    QString error_;
};

}  // namespace liveaudio
