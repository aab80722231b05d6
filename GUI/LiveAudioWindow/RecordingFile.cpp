/*
 * Hands audio blocks from one producer thread to one writer thread without a lock, then completes
 * the file once the producer has stopped. Both indices only grow while a file is open: the
 * producer advances one, the writer the other, and their difference is the number of blocks
 * waiting. Each commit releases the semaphore once, and finish() releases it once more so that an
 * idle writer wakes, sees the stop flag and can be joined.
 */
#include "GUI/LiveAudioWindow/RecordingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Engine/Audio/AudioFileHeaders.h"

namespace liveaudio {

RecordingFile::RecordingFile() : slots_(std::make_unique<Slot[]>(kSlots)) {}

RecordingFile::~RecordingFile() {
    if (isOpen())
        finish();
}

bool RecordingFile::open(const QString& path) {
    error_.clear();
    const QByteArray local = path.toLocal8Bit();
    fd_ = platform::UniqueFd(
        ::open(local.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd_.IsOpen()) {
        error_ = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    path_ = path;
    const uint8_t zeros[kHeaderBytes] = {};
    if (!WriteAll(zeros, sizeof zeros) || ::fsync(fd_.Get()) != 0) {
        error_ = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        fd_.Reset();
        return false;
    }
    written_ = 0;
    filled_ = 0;
    dropped_ = 0;
    failed_ = false;
    stopping_ = false;
    // Started last, when the counters are already reset. Assigning over a thread that is still
    // joinable terminates the program, so an open file must be finished before it is opened again.
    writer_ = std::thread([this] { WriterLoop(); });
    return true;
}

uint8_t* RecordingFile::slotToFill() {
    const uint64_t filled = filled_.load(std::memory_order_relaxed);
    // With 1024 slots committed and none written the ring is full. The acquire load pairs with the
    // writer's release, so a slot is reused only after its bytes have been written out.
    if (filled - written_.load(std::memory_order_acquire) >= kSlots)
        return nullptr;
    return slots_[filled % kSlots].bytes;
}

void RecordingFile::commit(size_t frames) {
    const uint64_t filled = filled_.load(std::memory_order_relaxed);
    slots_[filled % kSlots].frames = frames;
    // The release store publishes the slot's bytes and frame count before the writer can see the
    // new index.
    filled_.store(filled + 1, std::memory_order_release);
    ready_.release();
}

void RecordingFile::WriterLoop() {
    for (;;) {
        ready_.acquire();
        const uint64_t upTo = filled_.load(std::memory_order_acquire);
        for (uint64_t next = written_.load(std::memory_order_relaxed); next < upTo; ++next) {
            const Slot& slot = slots_[next % kSlots];
            // After a failed write the remaining slots are still counted as taken, so the ring
            // drains and finish() does not wait forever.
            if (!failed_ && !WriteAll(slot.bytes, slot.frames * 4)) {
                writeErrno_ = errno;
                failed_ = true;
            }
            written_.store(next + 1, std::memory_order_release);
        }
        if (stopping_.load(std::memory_order_acquire) &&
            written_.load(std::memory_order_relaxed) == filled_.load(std::memory_order_acquire))
            return;
    }
}

bool RecordingFile::WriteAll(const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd_.Get(), data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;  // nothing written, and no cause given
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

uint64_t RecordingFile::finish() {
    if (!isOpen())
        return 0;
    stopping_.store(true, std::memory_order_release);
    ready_.release();
    writer_.join();
    const int fd = fd_.Get();
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // The header is given the size as 32 bits, so a larger file counts as failed.
    bool ok = !failed_ && size >= static_cast<off_t>(kHeaderBytes) && size <= UINT32_MAX;
    if (ok) {
        AiffHeader header;
        FillAiffHeader(&header, static_cast<uint32_t>(size));
        ok = ::pwrite(fd, header.bytes, AiffHeader::kBytes, 0) ==
                 static_cast<ssize_t>(AiffHeader::kBytes) &&
             ::fsync(fd) == 0;
    }
    if (!ok && error_.isEmpty()) {
        // errno belongs to each thread, which is why the writer saved its own.
        const int cause = failed_ ? writeErrno_.load() : errno;
        error_ = QStringLiteral("%1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(cause)));
    }
    fd_.Reset();
    return ok ? static_cast<uint64_t>(size) : 0;
}

}  // namespace liveaudio
