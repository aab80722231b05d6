#pragma once
// The project window of a data disc, and of a DVD-Video disc (a data project switched into
// DVD-Video mode): the data outline, the disc's file-system format, the project-file fields
// of a data layout, the checks of the Burn button, a size pass whose burn handle the start
// goes on with, and the engine settings of a data burn.

#include <memory>

#include "GUI/DataWindow/DataBurnRules.h"
#include "GUI/DataWindow/ProjectFileParts.h"
#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"

class LayoutFileIO;

namespace gui {

class DataLayoutCtlr;

// The window layout's name.
inline const QString kDataWindowLayout = QStringLiteral("DataDiscDoc");

class DataWinCtlr : public BaseLayoutWinCtlr {
  public:
    DataWinCtlr();
    // Lets go of a burn handle a size pass kept for a burn that never started.
    ~DataWinCtlr() override;

    void awakeFromNib() override;
    void loadLayout(LayoutFileIO& layoutFile) override;
    void saveLayout(LayoutFileIO& layoutFile) override;
    // "<Data CD Title> - <display name>".
    QString windowTitleForDocumentDisplayName(const QString& displayName) const;

    void BSToggleSmartSwitch(QObject* sender) override;
    void toggleFormat(QObject* sender) override;
    bool BSburnDisc(QObject* sender) override;
    // End of the two multisession questions: 1 (Continue Anyway) goes on, any other ends.
    void dvdRMediaAppendEndSheet(int returnCode);
    void BSstartDiscBurn(QObject* sender) override;
    // The settings of the start on the handle the size pass kept (a new one when none was
    // kept); false when no handle could be made (the burn was then abandoned).
    bool applyBurnSettings(QObject* sender);
    void BSCancelSheet(QObject* sender) override;

    // Turns the project into a DVD-Video project for the window's life.
    void setAsVideoTSDoc();
    void checkDVDMovieFormat() override;
    void singleDataAction(QObject* sender) override;
    void FPOkAction(QObject* sender) override;

    // Made by the layout's builder, as a nib connects the outline's data source.
    void installOutline(platform::kit::Window& window);
    DataLayoutCtlr* outline() const { return outline_.get(); }
    // True once setAsVideoTSDoc ran.
    bool isVideoTSDoc() const { return videoTSDoc_; }

  private:
    // The figures the Burn checks read, taken now.
    DataBurnFacts BurnFacts();
    // Adds the missing one of "VIDEO_TS" and "AUDIO_TS" at the root; true when one was made.
    bool AddMissingVideoFolders();
    void AskToContinue(const char* titleKey, const char* messageKey);
    // The speed and the start buttons fitted to the disc, before any question is asked.
    void PrepareSpeedAndButtons();
    // The destination's index in the drive list (0 when it is not listed).
    int DestinationIndex() const;
    bool DiscIsDvd() const;
    // A DVD+RW or DVD-RAM: its used blocks go to the engine.
    bool DiscOverwritesInPlace() const;
    void DeleteKeptHandle();

    std::unique_ptr<DataLayoutCtlr> outline_;
    bool videoTSDoc_ = false;
};

}  // namespace gui
