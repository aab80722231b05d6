#pragma once
// The erase dialog: a recorder, quick or full erase, one line about the disc, Eject and Start.
// One instance, g_eraseController, made on first use; each Start begins its own erase run.

#include <cstdint>
#include <memory>

#include "Platform/Kit/Widgets/Windows/WindowController.h"

namespace gui {

class EraseMainController;

class EraseController final : public platform::kit::WindowController {
  public:
    EraseController();
    ~EraseController() override;

    void awakeFromNib() override;
    // Takes the drive unless it is 0.
    void setDeviceRef(uint32_t ref);
    uint32_t deviceRef() const { return deviceRef_; }
    bool quickErase() const { return quickErase_; }

    void deviceListDidChange();
    void sourceDriveStatusChange();
    void updateSourceDrive();
    void setEraseMode();
    void startErase(QObject* sender);
    void cancelDialog();
    void ejectDisc();
    void setupDiscStatusField();

    // The erase started last, while it runs; null otherwise.
    EraseMainController* eraseMainController() const;

  private:
    uint32_t deviceRef_ = 0;
    bool quickErase_ = true;
    EraseMainController* eraseMainController_ = nullptr;
};

// The erase dialog, from its first use until quitting.
extern std::unique_ptr<EraseController> g_eraseController;
// Makes the dialog when it does not exist yet.
EraseController& sharedEraseController();

}  // namespace gui
