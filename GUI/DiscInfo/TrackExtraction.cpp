// Saving the selected track of the disc information window to a file: a save panel, a
// free-space check, and a worker that reads the track into the file while a progress sheet
// shows blocks and elapsed time.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <utility>
#include <vector>

#include "Engine/Audio/AudioBMP_Mgr.h"
#include "Engine/Queries/DiscActions.h"
#include "GUI/DiscInfo/DiscInfoController.h"
#include "GUI/DiscInfo/ExtractedFile.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"

namespace gui {

using namespace platform::kit;

namespace {

// The label shows whole seconds, so a tick every fifth of a second keeps it at most about that far
// behind the clock.
constexpr double kExtractTickSeconds = 0.2;
// Size of the read buffer. Requests are rounded down to whole blocks: with 2352-byte blocks,
// 1,048,576 / 2352 gives 445 blocks, or 1,046,640 bytes.
constexpr size_t kPieceBytes = 1048576;
// The size of a raw CD sector. The free-space check counts this much for each block, whatever the
// track's mode.
constexpr uint64_t kCdBlockBytes = 2352;
constexpr uint16_t kAudioTrackMode = 0;

// The cause of a step that failed: its errno, or EIO when it set none (a write of nothing).
int FailureCause() {
    // Gives the right cause only if errno was cleared before the step; otherwise an older error
    // would be reported.
    return errno != 0 ? errno : EIO;
}

// An audio track is saved as AIFF (big-endian samples) under a name ending in ".aif" or
// ".aiff", as WAV under one ending in ".wav" or without an extension. A name asking for any
// other kind (".flac", ".mp3") is not written: WAV data under it would pass for what it is not.
enum class AudioFileKind { kWav, kAiff, kOther };

// Only the part after the last slash counts, so a dot in a folder name is ignored. A dot at
// position 0, as in ".flac", starts a hidden name and is no extension, which gives WAV; "Song.AIF"
// is lower-cased and gives AIFF.
AudioFileKind AudioKindOfName(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 ? name.mid(dot + 1).toLower() : QString();
    if (extension == QLatin1String("aif") || extension == QLatin1String("aiff"))
        return AudioFileKind::kAiff;
    if (extension.isEmpty() || extension == QLatin1String("wav"))
        return AudioFileKind::kWav;
    return AudioFileKind::kOther;
}

// CD-DA samples are little-endian; AIFF's are big-endian.
void SwapSamples(uint8_t* data, size_t bytes) {
    // Exchanges the two bytes of each 16-bit sample, so 12 34 becomes 34 12. An odd last byte
    // would stay as it is.
    for (size_t i = 0; i + 1 < bytes; i += 2)
        std::swap(data[i], data[i + 1]);
}

// Every piece is on the disk before the next read. 0, or the cause of the failure.
int WriteAndFlush(int fd, const uint8_t* data, size_t bytes, off_t at) {
    errno = 0;
    // The sync runs only after a complete write. Clearing errno first makes a failure without a
    // cause come back as EIO.
    return writeFullyAt(fd, data, bytes, at) && ::fdatasync(fd) == 0 ? 0 : FailureCause();
}

}  // namespace

// One extraction: what the worker took at its start, and what it found.
struct TrackExtractionJob {
    uint32_t ref = 0;
    uint16_t track = 0;
    bool audio = false;
    bool aiff = false;  // an audio track saved as AIFF, else WAV
    QByteArray path;
    // Shared with the window: the main thread sets it and the worker polls it, so it outlives
    // whichever side ends first.
    std::shared_ptr<std::atomic<bool>> cancel;
    std::weak_ptr<DiscInfoController*> window;

    // Runs `step` on the main thread, in order, while the window lives.
    void OnMain(std::function<void(DiscInfoController&)> step) const {
        // The closure holds its own copies of the window reference and the step and never refers
        // to the job, which may be gone when it runs. Once the window is gone the step is dropped
        // and the worker goes on.
        performOnMainThread(
            [window = window, step = std::move(step)] {
                if (const auto live = window.lock(); live && *live != nullptr)
                    step(**live);
            },
            false);
    }

    void Run() const;
    // Writes the WAV or AIFF header for `sampleBytes` of samples; 0, or the cause.
    int WriteAudioHeader(int fd, uint64_t sampleBytes) const;
};

// Fills the space that Run left free at the start of the file. Both builders are given the size of
// the whole file, header included: 1,000 blocks of 2352 bytes make 2,352,000 bytes of samples plus
// the header.
int TrackExtractionJob::WriteAudioHeader(int fd, uint64_t sampleBytes) const {
    if (aiff) {
        AiffHeader header{};
        FillAiffHeader(&header, static_cast<uint32_t>(AiffHeader::kBytes + sampleBytes));
        return WriteAndFlush(fd, header.bytes, AiffHeader::kBytes, 0);
    }
    WaveHeader header{};
    AudioBMP_Mgr::createWaveHeader(&header,
                                   static_cast<uint32_t>(WaveHeader::kBytes + sampleBytes));
    return WriteAndFlush(fd, header.bytes, WaveHeader::kBytes, 0);
}

// Body of the worker thread; it reaches the window only through OnMain. A file that cannot be
// opened or a track that cannot be started skips the read loop but still goes through the closing
// steps, so the sheet closes and ExtractionFinished gets its report.
void TrackExtractionJob::Run() const {
    OnMain([](DiscInfoController& c) { c.ExtractionProgress(0, 0); });
    errno = 0;
    // Opened for reading as well as writing because the 2336-to-2048 rewrite later reads the
    // blocks back through the same descriptor.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // Why the file could not be written (an errno); 0 while it could.
    int failure = fd < 0 ? FailureCause() : 0;
    // The status is the read drive's, whichever drive the window shows by then.
    const uint32_t drive = ref;
    // An image file has no drive status, so busy and ready are posted for real drives only.
    const bool real = drive != kImageFileDeviceRef;
    if (real)
        OnMain([drive](DiscInfoController& c) { c.ExtractionStatus(drive, kDriveBusy); });
    VYRUtils::unmountDiskWithRefEject(ref, false);
    uint16_t blockSize = 0;
    uint32_t total = 0;
    GDT_Extraction* handle = GDT_ExtractTrack_Start(ref, track, &blockSize, &total);
    OnMain([total](DiscInfoController& c) { c.ExtractionProgress(0, total); });

    bool form2 = false;
    bool fileSystemHeader = false;
    uint32_t done = 0;
    // A block size of 0 would divide by zero below, and without a handle or a descriptor there is
    // nothing to read from or write to.
    if (handle != nullptr && blockSize != 0 && total != 0 && fd >= 0) {
        std::vector<uint8_t> buffer(kPieceBytes, 0);
        size_t length = buffer.size();
        // Samples start right after the space kept for the header, which is written at the end; a
        // data track starts at byte 0.
        const uint32_t headerBytes = !audio ? 0 : aiff ? AiffHeader::kBytes : WaveHeader::kBytes;
        off_t at = headerBytes;
        for (;;) {
            // `length` is what the last read gave, so the request can shrink but not grow. With
            // 2048-byte blocks the first one asks for 512; if 100 come back, the next asks for
            // 100.
            const uint32_t wanted = static_cast<uint32_t>(length / blockSize);
            uint32_t got = 0;
            GDT_ExtractTrack_Continue(handle, wanted, buffer.data(), static_cast<uint32_t>(length),
                                      &got);
            // A count above what was asked for would send the checks and the write past the end of
            // the buffer.
            got = std::min(got, wanted);
            // Only the first piece can hold the volume's header. Track 1 is not tested because its
            // conversion does not depend on one.
            if (done == 0 && track > 1)
                fileSystemHeader =
                    hasHFSBaseHeader(buffer.data(), blockSize, got, got * uint32_t{blockSize});
            // One Form 2 block anywhere rules out the rewrite to 2048-byte blocks, so the search
            // stops at the first find.
            if (blockSize == kMode2RawBlockBytes && !form2)
                form2 = hasMode2Form2Blocks(buffer.data(), got);
            length = size_t{got} * blockSize;
            // `length` now covers just the blocks received, so stale bytes from an earlier piece
            // are neither swapped nor written.
            if (aiff)
                SwapSamples(buffer.data(), length);
            // A short file must never pass for the track.
            failure = WriteAndFlush(fd, buffer.data(), length, at);
            // Leaves before `done` moves on, so the count covers only blocks that reached the
            // disk.
            if (failure != 0)
                break;
            at += static_cast<off_t>(length);
            done += got;
            OnMain([done, total](DiscInfoController& c) { c.ExtractionProgress(done, total); });
            // The end of the track shows as a read of no blocks; `done` is not compared with
            // `total`. A cancel is noticed only after the current piece is written, so the file
            // ends on a whole block.
            if (got == 0 || cancel->load())
                break;
        }
    }

    if (real)
        OnMain([drive](DiscInfoController& c) { c.ExtractionStatus(drive, kDriveReady); });
    OnMain([done, total](DiscInfoController& c) { c.ExtractionProcessing(done, total); });
    // The rewrite drops everything but the user data, so it needs a track without Form 2 blocks
    // that is either the first or starts a file system of its own. For 1,000 blocks the file goes
    // from 2,336,000 to 2,048,000 bytes.
    if (failure == 0 && blockSize == kMode2RawBlockBytes && !form2 &&
        (track == 1 || fileSystemHeader)) {
        errno = 0;
        if (!convertFileFrom2336To2048(fd))
            failure = FailureCause();
    }
    OnMain([](DiscInfoController& c) { c.ExtractionCloseSheet(); });
    if (handle != nullptr)
        GDT_ExtractTrack_End(handle, true);

    const bool cancelled = cancel->load();
    // Comes last because the sizes in the header follow from `done`, the blocks really written,
    // not from the total announced at the start.
    if (failure == 0 && !cancelled && audio)
        failure = WriteAudioHeader(fd, uint64_t{done} * blockSize);
    if (fd >= 0)
        ::close(fd);
    // A failure in any step, the conversion and the header included, removes the file. A cancel
    // alone does not.
    if (failure != 0)
        ::unlink(path.constData());
    // This only warns; the file stays. Track 1 is flagged for Form 2 blocks alone, a later track
    // also when its first piece showed no file system header.
    const bool invalidIso = !audio && (form2 || (track != 1 && !fileSystemHeader));
    // A local copy, because naming the member in the [=] closure below would capture `this`, and
    // the job may be destroyed before the main thread runs it.
    const bool isAudio = audio;
    OnMain([=](DiscInfoController& c) {
        c.ExtractionFinished(isAudio, invalidIso, failure, cancelled, total);
    });
}

// Proposes a name by the selected track's mode, such as "Track03.wav" for audio track 3, and
// leaves the rest to savePanelDidEnd. The callback uses the raw panel pointer, so savePanel_ must
// keep the panel until the sheet ends.
void DiscInfoController::extractTrack() {
    savePanel_ = std::make_unique<SavePanel>();
    if (selectedTrack_ < 0 || discInfo_ == nullptr)
        return;
    const GDT_OneTrack* entry = SelectedEntry(*discInfo_);
    selectedTrackIsAudio_ = entry != nullptr && entry->mode == kAudioTrackMode;
    savePanel_->setDirectory(QDir::homePath());
    savePanel_->setNameFieldStringValue(QString::asprintf(
        selectedTrackIsAudio_ ? "Track%02d.wav" : "Track%02d.iso", selectedTrack_));
    SavePanel* panel = savePanel_.get();
    panel->beginSheetForDirectory(
        window(), [this, panel](int code) { savePanelDidEnd(code, panel->filename()); });
}

// Matches the track's own number, not its place in the array. The result points into `info` and is
// valid only as long as that is; null when the disc has no such track.
const GDT_OneTrack* DiscInfoController::SelectedEntry(const GDT_DiscInfo& info) const {
    for (uint16_t i = 0; i < info.trackCount; ++i) {
        if (info.tracks[i].trackIdx == selectedTrack_)
            return &info.tracks[i];
    }
    return nullptr;
}

void DiscInfoController::savePanelDidEnd(int returnCode, const QString& path) {
    if (returnCode != kOKButton || path.isEmpty())
        return;
    fileNamePath_ = path;
    const DeviceListManager* drives = updatedDeviceList();
    // A drive another window took meanwhile is not read behind its back.
    const bool ready = drives != nullptr && drives->statusOfDevice(deviceRef_) == kDriveReady;
    discInfo_ = ready ? drives->DDI_getDiscInfo(deviceRef_) : nullptr;
    // The disc may have changed while the panel was up: the track is found by its number.
    const GDT_OneTrack* entry = discInfo_ != nullptr ? SelectedEntry(*discInfo_) : nullptr;
    // Covers a drive that is not ready, a disc without information and a track that is no longer
    // there; the window's fields are set up again instead of raising an alert.
    if (entry == nullptr) {
        setupDiscInfoFields();
        return;
    }
    if (entry->mode == kAudioTrackMode && AudioKindOfName(path) == AudioFileKind::kOther) {
        ShowSheetAlert(GuiKey("Audio Track Name Title"), GuiKey("Audio Track Saved As"));
        return;
    }
    // Widened before multiplying, since 32 bits would overflow above 1,826,091 blocks. A
    // five-minute track of 22,500 blocks needs 52,920,000 bytes.
    const uint64_t needed = uint64_t{entry->length} * kCdBlockBytes;
    if (VYRUtils::freeBytesAtPath(path) < needed) {
        ShowSheetAlert(GuiKey("Not Enough Space"), GuiKey("Not Enough Space In Destination"));
        return;
    }
    StartExtraction(*entry);
}

// Copies all the worker needs into the job on the main thread, so Run reads no member of the
// window. The cancel flag is cleared before the thread starts; a cancel left from the last run
// would otherwise stop this one after its first piece.
void DiscInfoController::StartExtraction(const GDT_OneTrack& entry) {
    raiseProgressWindow();
    cancelExtract_->store(false);
    extracting_ = true;
    auto job = std::make_shared<TrackExtractionJob>();
    job->ref = deviceRef_;
    job->track = static_cast<uint16_t>(selectedTrack_);
    job->audio = entry.mode == kAudioTrackMode;
    job->path = platform::kit::nativePath(fileNamePath_);
    job->aiff = job->audio && AudioKindOfName(fileNamePath_) == AudioFileKind::kAiff;
    job->cancel = cancelExtract_;
    job->window = self_;
    // The closure shares ownership of the job, which keeps it alive until Run returns.
    detachThread([job] { job->Run(); });
    startExtractTimer();
}

// A window that already has a sheet gets no alert, and the message is dropped, not queued. Run
// therefore closes the progress sheet before it reports the result.
void DiscInfoController::ShowSheetAlert(const char* titleKey, const char* messageKey) {
    if (window()->attachedSheet() != nullptr)
        return;
    beep();
    Alert::beginSheet(window(), AlertStyle::Warning, GuiString(titleKey), GuiString(messageKey),
                      {GuiString(GuiKey("OK"))}, {});
}

// Time and counters are reset before the sheet appears, so it does not open with the last run's
// values.
void DiscInfoController::raiseProgressWindow() {
    outlet<QLabel>(QStringLiteral("extractTimeField"))->setText(secondsToTimeString(0));
    ExtractionProgress(0, 0);
    auto* cancel = outlet<QPushButton>(QStringLiteral("extractCancel"));
    cancel->setEnabled(false);
    Sheet::begin(outlet<QDialog>(QStringLiteral("extractTrackPanel")), window(), {});
    cancel->setEnabled(true);
}

// A timer that is already running is left alone, so a second call does not restart the elapsed
// time.
void DiscInfoController::startExtractTimer() {
    if (extractTimer_ != nullptr)
        return;
    extractTotalTime_.restart();
    extractTimer_ = Timer::scheduled(
        kExtractTickSeconds, true, [this](Timer&) { extractProgressFunction(); }, window());
}

void DiscInfoController::stopExtractTimer() {
    if (extractTimer_ != nullptr)
        extractTimer_->invalidate();
    extractTimer_ = nullptr;
}

void DiscInfoController::extractProgressFunction() {
    extractSeconds_ = extractTotalTime_.wholeSeconds();
    extractTime_ = secondsToTimeString(extractSeconds_);
    outlet<QLabel>(QStringLiteral("extractTimeField"))->setText(extractTime_);
}

// Only raises the flag. The sheet stays up until the worker has finished its current piece and
// closes it.
void DiscInfoController::extractCancel() {
    cancelExtract_->store(true);
}

void DiscInfoController::ExtractionStatus(uint32_t drive, uint16_t status) {
    if (DeviceListManager* drives = updatedDeviceList())
        drives->updateStatusStatus(drive, status);
    NotificationCenter::defaultCenter().post(PYQ_DeviceStatusChangedNotification);
}

// A total of 0 shows an empty bar instead of dividing by zero. The product is taken in 64 bits
// because done * 100 overflows 32 bits above 42,949,672 blocks; 12,345 of 67,890 gives 18.
void DiscInfoController::ExtractionProgress(uint32_t done, uint32_t total) {
    auto* bar = outlet<QProgressBar>(QStringLiteral("extractProgressBar"));
    setDoubleValue(bar, total == 0 ? 0.0 : static_cast<double>(uint64_t{done} * 100 / total),
                   100.0);
    outlet<QLabel>(QStringLiteral("extractSectorsField"))
        ->setText(QStringLiteral("%1/%2").arg(done).arg(total));
}

// Reading is over, so the clock stops and Cancel is disabled: the loop that polls the flag has
// ended.
void DiscInfoController::ExtractionProcessing(uint32_t done, uint32_t total) {
    stopExtractTimer();
    outlet<QPushButton>(QStringLiteral("extractCancel"))->setEnabled(false);
    setIndeterminate(outlet<QProgressBar>(QStringLiteral("extractProgressBar")), true);
    outlet<QLabel>(QStringLiteral("extractSectorsField"))
        ->setText(QStringLiteral("%1/%2 - Processing Output Data...").arg(done).arg(total));
}

// Undoes the busy bar and the disabled button that ExtractionProcessing left, so the next run
// finds the sheet in its normal state.
void DiscInfoController::ExtractionCloseSheet() {
    setIndeterminate(outlet<QProgressBar>(QStringLiteral("extractProgressBar")), false);
    if (window()->isMiniaturized())
        window()->deminiaturize();
    Sheet::end(outlet<QDialog>(QStringLiteral("extractTrackPanel")), kOKButton);
    outlet<QPushButton>(QStringLiteral("extractCancel"))->setEnabled(true);
}

// A write failure takes precedence over the ISO warning, as the file is then gone. A cancelled run
// keeps its last count, while a finished one is shown as total/total.
void DiscInfoController::ExtractionFinished(bool audio, bool invalidIso, int failure,
                                            bool cancelled, uint32_t total) {
    extracting_ = false;
    if (failure != 0) {
        const SaveFailureKeys keys = saveFailureKeys(failure);
        ShowSheetAlert(keys.title, keys.message);
    } else {
        if (!cancelled)
            ExtractionProgress(total, total);
        if (!audio && invalidIso)
            ShowSheetAlert(GuiKey("Invalid ISO"), GuiKey("Invalid ISO Msg"));
    }
    outlet<TableView>(QStringLiteral("discInfoLayout"))->clearSelection();
}

}  // namespace gui
