#pragma once
// The project windows of a CD with a data part and audio tracks: mixed mode (the data track
// first, then the audio tracks) and CD-Extra (the audio session first, then a data session).
// Both show the data outline and the audio track table on two tabs of their own tab view,
// load and save both layouts, check a Burn press for both and hand both to the engine. The
// twins differ only in the figures of DataAudioKind.

#include <QString>

#include <memory>

#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"

class LayoutFileIO;

namespace platform::kit {
class TabView;
}

namespace gui {

class AudioLayoutCtlr;
class DataLayoutCtlr;

// What tells the twins apart.
struct DataAudioKind {
    QString layoutName;     // "MixedModeCDDoc", "CDExtraCDDoc"
    int32_t layoutType;     // kLayoutMixedMode, kLayoutCDExtra
    QString tabViewOutlet;  // "mixedModeTabView", "cdExtraTabView"
    QString dataTab;        // identifiers of the two tabs
    QString audioTab;
    bool dataTabFirst;
    const char* titleKey;  // the window title's text
    bool cdxaAlwaysOn;     // CD-Extra: CD-XA on whatever a project stored
    bool cdxaBeforeCache;  // the order of the two engine settings
};

class DataAudioWinCtlr : public BaseLayoutWinCtlr {
  public:
    // The tracks the window keeps of a project's list.
    static constexpr std::size_t kAudioTracksMeasuredAhead = kAudioTrackRowLimit + 1;
    // The items a disc holds and its tracks; a project's longer blocks are read no further.
    static constexpr LayoutRecordItems kLayoutRecordItems{engine::filetree::kMaxLayoutItems,
                                                          kAudioTrackRowLimit + 1};

    ~DataAudioWinCtlr() override;

    void awakeFromNib() override;
    void loadLayout(LayoutFileIO& layoutFile) override;
    void saveLayout(LayoutFileIO& layoutFile) override;
    unsigned projectKeys() const override;
    // The audio list's workers end and the preview stops.
    void windowWillClose(platform::kit::Window& window) override;
    // "<title> - <display name>".
    QString windowTitleForDocumentDisplayName(const QString& displayName) const;

    // The window's tab view refuses an item "Session".
    bool tabViewShouldSelectTabViewItem(const QString& identifier);
    // The audio tab gives the table its actions and closes the data options; the data tab
    // stops the preview and closes the audio options.
    void windowTabDidSelect(const QString& identifier);

    void BSToggleSmartSwitch(QObject* sender) override;
    bool BSburnDisc(QObject* sender) override;
    void BSstartDiscBurn(QObject* sender) override;
    // The engine settings of the start on a new handle; false when none could be made (the
    // burn was then abandoned).
    bool applyBurnSettings(QObject* sender);

    // Made by the layout's builder, as a nib connects the views' data sources.
    void installLayouts(platform::kit::Window& window);
    AudioLayoutCtlr* audioList() const { return audioList_.get(); }
    DataLayoutCtlr* outline() const { return outline_.get(); }
    platform::kit::TabView* layoutTabs();
    const DataAudioKind& kind() const { return kind_; }

  protected:
    explicit DataAudioWinCtlr(DataAudioKind kind);

  private:
    void SetCDXASwitch(bool on, bool enabled);
    void SelectFilterIndex(const char* outletName, int index);

    const DataAudioKind kind_;
    std::unique_ptr<DataLayoutCtlr> outline_;
    std::unique_ptr<AudioLayoutCtlr> audioList_;
};

}  // namespace gui
