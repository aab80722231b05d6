#pragma once
// The audio CD project window: the audio track table (its AudioLayoutCtlr), the project-file
// fields of an audio layout, the checks of the Burn button and the engine settings of an
// audio burn. The live-recording window derives from it and keeps all of it.

#include <QString>

#include <memory>

#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/PlayListImport/PlayListEntry.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"

class LayoutFileIO;

namespace gui {

class AudioLayoutCtlr;

// The window layout's name.
inline const QString kAudioWindowLayout = QStringLiteral("AudioCDDoc");

class AudioWinCtlr : public BaseLayoutWinCtlr {
  public:
    // The tracks the window keeps of a project's list.
    static constexpr std::size_t kAudioTracksMeasuredAhead = kAudioTrackRowLimit + 1;
    // The tracks a disc holds; a project's longer list is read no further.
    static constexpr LayoutRecordItems kLayoutRecordItems{0, kAudioTrackRowLimit + 1};

    AudioWinCtlr();
    ~AudioWinCtlr() override;

    void awakeFromNib() override;
    // Hands a play list, and what its reading left out, to the track list; nothing without
    // one.
    void loadPlayList(const PlayList& playList, const LeftOutFiles& unread = {},
                      size_t unreadTotal = 0, size_t notKept = 0);
    void loadLayout(LayoutFileIO& layoutFile) override;
    void saveLayout(LayoutFileIO& layoutFile) override;
    unsigned projectKeys() const override;
    // The window is closing: the options drawer closes, the list's workers end, the preview
    // stops.
    void windowWillClose(platform::kit::Window& window) override;
    // "<Audio CD Title> - <display name>".
    QString windowTitleForDocumentDisplayName(const QString& displayName) const;

    void BSToggleSmartSwitch(QObject* sender) override;
    bool BSburnDisc(QObject* sender) override;
    void BSstartDiscBurn(QObject* sender) override;
    // The engine settings of the start, on a new handle; false when none could be made (the
    // burn was then abandoned).
    bool applyBurnSettings(QObject* sender);

    // Made by the layout's builder, as a nib connects the table's data source; a subclass's
    // builder calls it on its own window.
    void installAudioList(platform::kit::Window& window);
    AudioLayoutCtlr* audioList() const { return audioList_.get(); }

  protected:
    // A subclass window with its own layout (registered by the subclass; its builder calls
    // installAudioList) and kind.
    AudioWinCtlr(const QString& layoutName, int32_t layoutType);

  private:
    std::unique_ptr<AudioLayoutCtlr> audioList_;
};

}  // namespace gui
