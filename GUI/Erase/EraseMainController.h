#pragma once
// One erase with its own progress window: a BLANK on CD-RW and DVD-RW, zero blocks written by
// the burn engine on DVD+RW and DVD-RAM. A one-second timer shows the elapsed time and asks
// every tenth tick whether the drive is done; a sheet reports the end. A run owns itself from
// its start until its completion sheet (or its failure alert) is answered.

#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

#include "Base/SenseData.h"
#include "Engine/Burn/BurnTypes.h"
#include "GUI/Services/DiskRequests.h"
#include "GUI/Services/ElapsedTime.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"

struct BP_RuntimeSharedData;
struct GDT_DiscInfo;

namespace gui {

// What the drive's disc information says of a BLANK under way.
enum class BlankProgress {
    Running,      // not ready yet, or not answering
    Done,         // ready with a blank, erasable disc
    EndedWritten  // ready, but the disc is not blank: the BLANK did not finish its work
};
// `code` is GDT_GetMMCDiscInfo's answer for `info`, 64 bytes filled with 01h before the call.
BlankProgress judgeBlankProgress(int16_t code, const uint8_t* info);

class EraseMainController final : public platform::kit::WindowController {
  public:
    EraseMainController();
    ~EraseMainController() override;

    // Starts one erase of `deviceRef`; `window` is the erase dialog, which shows "Can't Erase"
    // when the erase cannot start. The run is handed to the running list first.
    static EraseMainController* start(uint32_t deviceRef, bool quick,
                                      platform::kit::Window* window);
    void startEraseQEraseWindow(uint32_t deviceRef, bool quick, platform::kit::Window* window);

    bool erasableMediaInDrive() const;
    // The zero blocks an engine erase writes: 10000 for a quick one, the whole disc of the
    // record (free and used blocks) for a full one.
    static uint32_t engineEraseBlocksFor(bool quick, const GDT_DiscInfo* disc);
    void startEraseTimer();
    void stopEraseTimer();
    void eraseProgressFunction();
    void eraseCompleteOK();

    // Runs alive, oldest first; quitting releases them.
    static int liveRuns();
    static bool isRunning(const EraseMainController* run);
    static void releaseAll();

    // The run as the tests see it.
    uint32_t deviceRef() const { return deviceRef_; }
    bool erasingDVDRW() const { return erasingDVDRW_; }
    uint32_t engineEraseBlocks() const { return engineEraseBlocks_; }
    int timeToNextQuery() const { return timeToNextQuery_; }
    bool timerRunning() const { return eraseTimer_ != nullptr; }

  private:
    void PlaceProgressWindow(platform::kit::Window* below);
    // The run once the disc is unmounted, or its end when it could not be.
    void ContinueAfterUnmount(DiskAnswer answer, platform::kit::Window* dialog);
    bool StartEngineErase(bool quick, platform::kit::Window* dialog);
    bool StartBlank(bool quick);
    bool EngineEraseDone();
    BlankProgress AskDrive();
    void Complete();
    // Ends a run whose drive answered with an error or without the disc blank.
    void EndFailed(bool showCantErase, int16_t code, const MMC_SenseData* sense);
    void StartFailed(platform::kit::Window* dialog);
    void CloseProgressWindow();
    void ShowCantErase(platform::kit::Window* window);
    void SetDriveStatus(uint16_t status);
    void Release();

    uint32_t deviceRef_ = 0;
    bool quick_ = true;
    QPointer<platform::kit::Timer> eraseTimer_;
    std::unique_ptr<ElapsedTime> eraseTotalTime_;
    double eraseSeconds_ = 0;
    double currentSeconds_ = 0;
    int timeToNextQuery_ = 1;
    bool erasingDVDRW_ = false;
    BP_RuntimeSharedData* runTimeSharedData_ = nullptr;
    BPRef BPRef_ = 0;
    uint32_t engineEraseBlocks_ = 0;
    int16_t resultCode_ = 0;
    MMC_SenseData sense_{};
    bool m_traffic = false;
    bool counted_ = false;  // this run is in numberOfDrivesErasing
};

}  // namespace gui
