#pragma once
// The copy of CD tracks to disk for one audio track list: one worker thread per drive takes
// that drive's copy jobs in order (jobs handed over while it runs join it), shows "Waiting"
// and "Copying" in the track titles, fills each reserved temporary file (CDTrackFiles.h),
// and rebuilds the track from it, or takes the track out when the copy failed. The drive is
// busy (status 2) while its worker runs. Main thread only, but for the workers themselves.
//
// The workers share their state with the list: once the window closes (or the list goes)
// no further job starts, the running copy ends, work handed back for a list that is gone is
// dropped, and the drive still returns to status 0. The main thread never waits for them.

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Device/DeviceTypes.h"
#include "GUI/AudioWorkers/AudioWorkerHost.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"

namespace platform::kit {
class Timer;
}

namespace gui {

class CDTrackCopyWorkers {
  public:
    // Fills the destination from the source track file; false on failure.
    using CopyFunction =
        std::function<bool(const std::string& source, const std::string& destination)>;

    explicit CDTrackCopyWorkers(AudioWorkerHost& host, CopyFunction copy = {});
    // Stops the poll timer; running workers finish their copy and drop what they hand back.
    ~CDTrackCopyWorkers();
    CDTrackCopyWorkers(const CDTrackCopyWorkers&) = delete;
    CDTrackCopyWorkers& operator=(const CDTrackCopyWorkers&) = delete;

    // Marks the drive busy, announces the start and hands the jobs to the drive's worker.
    void startSwapCDTrackToHDThreadFromDriveRef(const std::vector<CDTrackCopyJob>& jobs,
                                                deviceRef drive);
    // Shows the jobs waiting and gives them to the drive's worker, starting one when none runs.
    void updateAudioSwapThreadListDriveRef(const std::vector<CDTrackCopyJob>& jobs,
                                           deviceRef drive);
    // Once set, no further job starts.
    void setWindowIsClosing(bool closing);
    // The 2-second poll: after a worker ended it posts PYQ_FinishedDraggingCDDBNotification.
    void startWaitForAudioSwapTimer();
    void stopWaitForAudioSwapTimer();
    void audioSwapProgressFunction();

    // The drive whose CD gave the last copy started; 0 before any.
    deviceRef cdRomRef() const { return cdRomRef_; }
    // Whether a worker runs for the drive (the list's entry for it exists).
    bool isSwapping(deviceRef drive) const;
    // Worker threads started so far.
    int workersStarted() const;

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
    QPointer<platform::kit::Timer> waitForAudioSwapTimer_;
    deviceRef cdRomRef_ = 0;
};

// "(<localised state>): <title>" as the list shows a track that waits or is being copied.
QString CopyStateTitle(const char* stateKey, const QString& originalTitle);

// The notification the poll posts once a copy worker ended: the list's CDDB lookup may start.
inline const QString PYQ_FinishedDraggingCDDBNotification =
    QStringLiteral("PYQ_FinishedDraggingCDDBNotification");

}  // namespace gui
