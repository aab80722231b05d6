#pragma once
// Reference windows that burn: their Burn runs the base's checks, their start makes the burn
// handle with the window's settings (or answers BP_Burn's failure with a code the test sets),
// and the sheets they end are counted.

#include <QDialog>
#include <QLabel>

#include <atomic>
#include <cstdio>
#include <string_view>
#include <thread>

#include "Engine/Burn/BurnHandle.h"

#include "Platform/Kit/Core/Threads/MainThread.h"

#include "tests/GUI/ProjectWindow/support/ReferenceWindows.h"

namespace projectwindowtest {

template <class Reference>
class Burning : public Reference {
  public:
    void BSstartDiscBurn(QObject* sender) override {
        ++starts;
        if (failStartWith == 0) {
            this->startBurnOfLayout(sender);
            // What the sheet shows as the start returns, before the event loop runs again.
            pollingAtStart = this->burnTimer != nullptr;
            modeAtStart =
                this->template outlet<QLabel>(QStringLiteral("PSburnModeField"))->text();
            if (cancelAtStart)
                this->PSburnCancel(nullptr);
            return;
        }
        gui::BaseLayoutWinCtlr::BSstartDiscBurn(sender);
        this->burnStartFailed(failStartWith, MMC_SenseData{});
    }
    void sheetDidEndReturnCodeContextInfo(QDialog* sheet, int code, void* context) override {
        endedSheets << sheet->objectName();
        Reference::sheetDidEndReturnCodeContextInfo(sheet, code, context);
    }
    // Holds a data pass before its measure while `holdMeasure` is set.
    FS_Tree* sizePassTree(FS_Tree* tree) override {
        measureHeld = true;
        while (holdMeasure.load())
            std::this_thread::yield();
        return Reference::sizePassTree(tree);
    }
    // Holds the measure's plan inside the engine, where it logs its track, while `holdPlan` is
    // set and no stop has reached the handle (BP_Abort).
    int16_t prepareMeasuredBurn(::BPRef ref, uint32_t* blocks, uint32_t* bytes) override {
        BP_RuntimeSharedData& shared = getValidBP_Pack(ref)->shared;
        std::FILE* gate = holdPlan.load() ? OpenPlanGate(shared) : nullptr;
        shared.logFile = gate;
        const int16_t code = Reference::prepareMeasuredBurn(ref, blocks, bytes);
        shared.logFile = nullptr;
        if (gate != nullptr)
            std::fclose(gate);
        planResult = code;
        return code;
    }
    void balanceAudioVolume() override {
        balancedOnMain = platform::kit::isMainThread();
        ++balancings;
    }

    int16_t failStartWith = 0;
    bool cancelAtStart = false;  // Cancel pressed as the start returns
    int starts = 0;
    bool pollingAtStart = false;
    QString modeAtStart;
    std::atomic<bool> holdPlan{false};
    std::atomic<bool> planHeld{false};
    std::atomic<bool> planStopped{false};  // the held plan was let go by a stop
    std::atomic<int16_t> planResult{0};
    std::atomic<bool> holdMeasure{false};
    std::atomic<bool> measureHeld{false};
    std::atomic<int> balancings{0};
    std::atomic<bool> balancedOnMain{false};
    QStringList endedSheets;

  private:
    struct PlanGate {
        Burning* window;
        BP_RuntimeSharedData* shared;
    };
    std::FILE* OpenPlanGate(BP_RuntimeSharedData& shared) {
        gate_ = {this, &shared};
        cookie_io_functions_t io{};
        io.write = [](void* context, const char* text, size_t length) -> ssize_t {
            const auto& gate = *static_cast<PlanGate*>(context);
            if (std::string_view(text, length).find("Append") != std::string_view::npos) {
                gate.window->planHeld = true;
                while (gate.window->holdPlan.load() && !gate.shared->bAbort.load())
                    std::this_thread::yield();
                gate.window->planStopped = gate.shared->bAbort.load();
            }
            return static_cast<ssize_t>(length);
        };
        std::FILE* stream = fopencookie(&gate_, "w", io);
        std::setvbuf(stream, nullptr, _IONBF, 0);
        return stream;
    }
    PlanGate gate_{};
};

using BurningDataWindow = Burning<ReferenceDataWinCtlr>;
using BurningAudioWindow = Burning<ReferenceAudioWinCtlr>;
using BurningMp3Window = Burning<ReferenceMp3WinCtlr>;
using BurningVideoWindow = Burning<ReferenceVCDWinCtlr>;
using BurningCopyWindow = Burning<ReferenceCDCopyWinCtlr>;

}  // namespace projectwindowtest
