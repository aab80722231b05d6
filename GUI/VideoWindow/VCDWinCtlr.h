#pragma once
// The project windows of a Video CD and a Super Video CD: one list of finished MPEG movies,
// a disc title drawn on the menu stills, a menu switch and a preview drawer. The two are
// twins that differ only in their kind: the MPEG version taken, the layout's name, the title
// and the engine's burn type. Blank CDs only; the job is sized from the files.

#include <memory>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/Strings/GuiStrings.h"
#include "GUI/VideoLayout/VCDLayoutCtlr.h"
#include "GUI/VideoWindow/VideoBurnRules.h"

class LayoutFileIO;

namespace gui {

class VCDLayoutCtlr;

// What tells the two kinds apart.
struct MovieDiscKind {
    int layoutType;        // kLayoutVCD or kLayoutSVCD
    const char* nibName;   // the window layout's name
    const char* titleKey;  // "GUIMsgs" key of the window title
};

inline constexpr MovieDiscKind kVideoCDKind{kLayoutVCD, "VCDMovieDiscDoc",
                                           GuiKey("VCD Movie CD Title")};
inline constexpr MovieDiscKind kSuperVideoCDKind{kLayoutSVCD, "SVCDMovieDiscDoc",
                                                 GuiKey("SVCD Movie CD Title")};

// The engine's burn type of a movie disc: 0x106 / 0x108 to an image file, 0x206 / 0x208 to
// a recorder.
uint32_t movieDiscBurnType(int layoutType, bool toRecorder);

class MovieDiscWinCtlr : public BaseLayoutWinCtlr {
  public:
    // A project file's movie list is read no further than the movies a disc holds; its tree
    // block is not read.
    static constexpr LayoutRecordItems kLayoutRecordItems{0, kMostVideoTracks};
    // Every movie of the list read is scanned as the file is read, off the main thread.
    static constexpr std::size_t kVideoTracksScannedAhead = kMostVideoTracks;

    ~MovieDiscWinCtlr() override;

    void awakeFromNib() override;
    void loadLayout(LayoutFileIO& layoutFile) override;
    void saveLayout(LayoutFileIO& layoutFile) override;
    unsigned projectKeys() const override;
    // "<kind's title> - <display name>".
    QString windowTitleForDocumentDisplayName(const QString& displayName) const;
    // Closes the preview drawer and lets the movie go, then the document hears of it.
    void windowWillClose(platform::kit::Window& window) override;

    void BSToggleSmartSwitch(QObject* sender) override;
    bool BSburnDisc(QObject* sender) override;
    void BSstartDiscBurn(QObject* sender) override;
    // The closing method of `sender`, then a new handle with every setting of the start;
    // false when none could be made (the burn was then abandoned).
    bool applyBurnSettings(QObject* sender);

    // Made by the layout's builder, as a nib connects the table's data source.
    void installVideoTable(platform::kit::Window& window);
    VCDLayoutCtlr* videoTable() const { return table_.get(); }
    const MovieDiscKind& kind() const { return kind_; }

  protected:
    explicit MovieDiscWinCtlr(const MovieDiscKind& kind);

  private:
    VideoBurnFacts BurnFacts();
    // The preview shut and the table deselected, as before every burn.
    void StopPreview();
    // Blank CD: its speed mask, the slider, the start buttons' keys, the drive busy.
    void PrepareRecorder();
    // The writer chosen in the destination pop-up (dstDriveRef without a pop-up).
    deviceRef SelectedDestination();

    MovieDiscKind kind_;
    std::unique_ptr<VCDLayoutCtlr> table_;
};

class VCDWinCtlr : public MovieDiscWinCtlr {
  public:
    VCDWinCtlr();
};

class SVCDWinCtlr : public MovieDiscWinCtlr {
  public:
    SVCDWinCtlr();
};

}  // namespace gui
