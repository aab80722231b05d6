#pragma once
// Reference project windows, one per kind of the program, made as the real ones are: each
// names its window layout and sets its kind in its constructor, guards its awakeFromNib with
// m_awoke, and serves its layout views with the reference models. Their documents are
// registered under the chooser's type names.

#include <QString>

#include <memory>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "tests/GUI/ProjectWindow/support/ReferenceModels.h"

namespace projectwindowtest {

class ReferenceWinCtlr : public gui::BaseLayoutWinCtlr {
  public:
    // The subclass pattern: once per window, base first, then the layout when one was read.
    void awakeFromNib() override;
    void loadLayout(LayoutFileIO& layoutFile) override;
    void saveLayout(LayoutFileIO& layoutFile) override;

    // Makes the models the window's layout shows and gives them to its views; called by the
    // window layout's builder, before awakeFromNib, as a nib connects its data sources.
    void installModels(platform::kit::Window& window);

    ReferenceAudioListModel* audioList() const { return audioList_.get(); }
    ReferenceVideoListModel* videoList() const { return videoList_.get(); }
    ReferenceDataTreeModel* dataTree() const { return dataTree_.get(); }
    ReferenceMp3LayoutModel* mp3Tree() const { return mp3Tree_.get(); }

    int awakeCalls = 0;  // the subclass's awakeFromNib, counted before its guard
    int loadLayoutCalls = 0;
    int saveLayoutCalls = 0;
    QString loadedTitle;  // the title of the last record loaded

    ~ReferenceWinCtlr() override;

  protected:
    ReferenceWinCtlr();

  private:
    std::unique_ptr<ReferenceAudioListModel> audioList_;
    std::unique_ptr<ReferenceVideoListModel> videoList_;
    std::unique_ptr<ReferenceDataTreeModel> dataTree_;
    std::unique_ptr<ReferenceMp3LayoutModel> mp3Tree_;
};

#define QM_REFERENCE_WINDOW(Name, Parent) \
    class Name : public Parent {          \
      public:                             \
        Name();                           \
    }

QM_REFERENCE_WINDOW(ReferenceDataWinCtlr, ReferenceWinCtlr);
QM_REFERENCE_WINDOW(ReferencePictureWinCtlr, ReferenceWinCtlr);
QM_REFERENCE_WINDOW(ReferenceMp3WinCtlr, ReferenceWinCtlr);
QM_REFERENCE_WINDOW(ReferenceAudioWinCtlr, ReferenceWinCtlr);
QM_REFERENCE_WINDOW(ReferenceLiveAudioWinCtlr, ReferenceAudioWinCtlr);
QM_REFERENCE_WINDOW(ReferenceMixedModeWinCtlr, ReferenceWinCtlr);
QM_REFERENCE_WINDOW(ReferenceCDExtraWinCtlr, ReferenceWinCtlr);
QM_REFERENCE_WINDOW(ReferenceVCDWinCtlr, ReferenceWinCtlr);
QM_REFERENCE_WINDOW(ReferenceSVCDWinCtlr, ReferenceWinCtlr);
QM_REFERENCE_WINDOW(ReferenceCDCopyWinCtlr, ReferenceWinCtlr);
QM_REFERENCE_WINDOW(ReferenceMultipleCDCopyWinCtlr, ReferenceCDCopyWinCtlr);

#undef QM_REFERENCE_WINDOW

struct ReferenceKind {
    const char* documentType;  // the chooser's type name
    std::unique_ptr<ReferenceWinCtlr> (*make)();
};

// The eleven kinds, in the table's order.
const std::vector<ReferenceKind>& referenceKinds();
// Registers the eleven window layouts (once).
void registerReferenceLayouts();
// Registers the eleven document types (extension "qmref") with the document controller.
void registerReferenceDocumentTypes();

}  // namespace projectwindowtest
