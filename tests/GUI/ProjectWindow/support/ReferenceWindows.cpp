/*
 * Makes each disc layout openable as a test window. A document type creates a controller through
 * its factory; the controller's constructor registers the layouts and names its own; the
 * registry's builder then makes the window for that controller and has it install models on the
 * views it finds. Loading and saving only count calls and carry the title.
 */
#include "tests/GUI/ProjectWindow/support/ReferenceWindows.h"

#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace projectwindowtest {
namespace {

using platform::kit::LayoutRegistry;

struct ReferenceLayout {
    const char* nibName;
    gui::ProjectWindowAreas areas;
};

// Each name must equal the one a constructor below passes to initWithWindowNibName(), since the
// registry is keyed by it. An area not mentioned keeps its default, so the two copy layouts ask
// for none.
const ReferenceLayout kLayouts[] = {
    {"DataDoc", {.data = true}},
    {"PictureCDDoc", {.data = true}},
    {"MP3CDDoc", {.data = true}},
    {"AudioDoc", {.audio = true}},
    {"LiveAudioDoc", {.audio = true}},
    {"MixedModeDoc", {.data = true, .audio = true}},
    {"CDExtraDoc", {.data = true, .audio = true}},
    {"VCDMovieDoc", {.video = true}},
    {"SVCDMovieDoc", {.video = true}},
    {"CDCopyDoc", {}},
    {"MultipleCDCopyDoc", {}},
};

// Gives every class a plain function of one and the same signature, which lets the table of kinds
// hold them side by side.
template <class T>
std::unique_ptr<ReferenceWinCtlr> Make() {
    return std::make_unique<T>();
}

}  // namespace

// Base constructors run first, so the layouts are registered before a derived constructor names
// one.
ReferenceWinCtlr::ReferenceWinCtlr() {
    registerReferenceLayouts();
}

ReferenceWinCtlr::~ReferenceWinCtlr() = default;

void ReferenceWinCtlr::awakeFromNib() {
    // Counted ahead of the guard, so repeated calls show: two calls give awakeCalls 2, but at most
    // one load.
    ++awakeCalls;
    if (m_awoke)
        return;
    // Set before the base call, so a nested call made from there returns early.
    m_awoke = true;
    BaseLayoutWinCtlr::awakeFromNib();
    if (firstLayoutFile != nullptr)
        loadLayout(*firstLayoutFile);
}

void ReferenceWinCtlr::loadLayout(LayoutFileIO& layoutFile) {
    ++loadLayoutCalls;
    // A missing title becomes an empty string, so the two cannot be told apart afterwards.
    loadedTitle = layoutFile.Title().value_or(QString());
}

void ReferenceWinCtlr::saveLayout(LayoutFileIO& layoutFile) {
    ++saveLayoutCalls;
    // With no window the title in the file is left alone, though the save still counts.
    if (platform::kit::Window* w = window())
        layoutFile.SetTitle(w->windowTitle());
}

// Views are looked up by object name, and one that is absent leaves its model pointer as it was. A
// window with both an outline and an audio table gets two models.
void ReferenceWinCtlr::installModels(platform::kit::Window& window) {
    if (auto* outline =
            window.findChild<platform::kit::OutlineView*>(QStringLiteral("dataLayoutView"))) {
        // Read while the window is being built, so the constructor must have set the layout type
        // by then; otherwise an MP3 outline would get the plain data tree.
        if (currentLayoutType == kLayoutMP3) {
            mp3Tree_ = std::make_unique<ReferenceMp3LayoutModel>();
            mp3Tree_->install(*outline);
        } else {
            dataTree_ = std::make_unique<ReferenceDataTreeModel>();
            dataTree_->install(*outline);
        }
    }
    if (auto* table =
            window.findChild<platform::kit::TableView*>(QStringLiteral("audioLayoutView"))) {
        audioList_ = std::make_unique<ReferenceAudioListModel>();
        audioList_->install(*table);
    }
    if (auto* table =
            window.findChild<platform::kit::TableView*>(QStringLiteral("vcdLayoutView"))) {
        videoList_ = std::make_unique<ReferenceVideoListModel>();
        videoList_->install(*table);
    }
}

// Each constructor runs its parent's first, then names its layout and sets its kind, as the
// program's windows do.

ReferenceDataWinCtlr::ReferenceDataWinCtlr() {
    initWithWindowNibName(QStringLiteral("DataDoc"));
    currentLayoutType = kLayoutData;
    formatType = 2;
    useSAO = false;
    firstTreeRef = nullptr;
    m_awoke = false;
}

// Differs from the data window only in its layout name and in formatType, 512 instead of 2.
ReferencePictureWinCtlr::ReferencePictureWinCtlr() {
    initWithWindowNibName(QStringLiteral("PictureCDDoc"));
    currentLayoutType = kLayoutData;
    formatType = 512;
    useSAO = false;
    firstTreeRef = nullptr;
    m_awoke = false;
}

ReferenceMp3WinCtlr::ReferenceMp3WinCtlr() {
    initWithWindowNibName(QStringLiteral("MP3CDDoc"));
    currentLayoutType = kLayoutMP3;
    formatType = 0;
    useSAO = false;
    m_awoke = false;
}

ReferenceAudioWinCtlr::ReferenceAudioWinCtlr() {
    initWithWindowNibName(QStringLiteral("AudioDoc"));
    currentLayoutType = kLayoutAudio;
    formatType = 0;
    useSAO = true;
    m_awoke = false;
}

// formatType and useSAO are not set here and stay as the parent constructors left them.
ReferenceLiveAudioWinCtlr::ReferenceLiveAudioWinCtlr() {
    initWithWindowNibName(QStringLiteral("LiveAudioDoc"));
    currentLayoutType = kLayoutLiveAudio;
    m_awoke = false;
}

ReferenceMixedModeWinCtlr::ReferenceMixedModeWinCtlr() {
    initWithWindowNibName(QStringLiteral("MixedModeDoc"));
    currentLayoutType = kLayoutMixedMode;
    formatType = 512;
    useSAO = false;
    m_awoke = false;
}

ReferenceCDExtraWinCtlr::ReferenceCDExtraWinCtlr() {
    initWithWindowNibName(QStringLiteral("CDExtraDoc"));
    currentLayoutType = kLayoutCDExtra;
    formatType = 512;
    useSAO = false;
    // No other constructor here sets this flag.
    useCDXAFormat = true;
    m_awoke = false;
}

ReferenceVCDWinCtlr::ReferenceVCDWinCtlr() {
    initWithWindowNibName(QStringLiteral("VCDMovieDoc"));
    currentLayoutType = kLayoutVCD;
    formatType = 0;
    useSAO = false;
    m_awoke = false;
}

ReferenceSVCDWinCtlr::ReferenceSVCDWinCtlr() {
    initWithWindowNibName(QStringLiteral("SVCDMovieDoc"));
    currentLayoutType = kLayoutSVCD;
    formatType = 0;
    useSAO = false;
    m_awoke = false;
}

ReferenceCDCopyWinCtlr::ReferenceCDCopyWinCtlr() {
    initWithWindowNibName(QStringLiteral("CDCopyDoc"));
    currentLayoutType = kLayoutDeviceCopy;
    formatType = 0;
    useSAO = true;
    m_awoke = false;
}

ReferenceMultipleCDCopyWinCtlr::ReferenceMultipleCDCopyWinCtlr() {
    initWithWindowNibName(QStringLiteral("MultipleCDCopyDoc"));
    m_awoke = false;
}

// Built on the first call and kept for the whole run, so the reference stays valid.
const std::vector<ReferenceKind>& referenceKinds() {
    static const std::vector<ReferenceKind> kinds{
        {"Data CD", Make<ReferenceDataWinCtlr>},
        {"Picture CD", Make<ReferencePictureWinCtlr>},
        {"MP3 CD", Make<ReferenceMp3WinCtlr>},
        {"Audio CD", Make<ReferenceAudioWinCtlr>},
        {"LiveAudio CD", Make<ReferenceLiveAudioWinCtlr>},
        {"Mixed CD", Make<ReferenceMixedModeWinCtlr>},
        {"CD Extra", Make<ReferenceCDExtraWinCtlr>},
        {"VCD Movie", Make<ReferenceVCDWinCtlr>},
        {"SVCD Movie", Make<ReferenceSVCDWinCtlr>},
        {"CD Copy", Make<ReferenceCDCopyWinCtlr>},
        {"MultipleCDCopy CD", Make<ReferenceMultipleCDCopyWinCtlr>},
    };
    return kinds;
}

void registerReferenceLayouts() {
    LayoutRegistry& registry = LayoutRegistry::shared();
    for (const ReferenceLayout& layout : kLayouts) {
        const QString name = QString::fromLatin1(layout.nibName);
        // Every controller constructed comes through here again, so names already present are
        // skipped.
        if (registry.contains(name))
            continue;
        // The builder runs after the loop is over, so it keeps its own copies of the name and
        // areas. The cast to a reference throws std::bad_cast if the owner is not a
        // ReferenceWinCtlr.
        registry.add(name, {},
                     [name, areas = layout.areas](platform::kit::WindowController& owner) {
                         auto window = gui::buildProjectWindow(owner, name, areas);
                         dynamic_cast<ReferenceWinCtlr&>(owner).installModels(*window);
                         return window;
                     });
    }
}

void registerReferenceDocumentTypes() {
    registerReferenceLayouts();
    for (const ReferenceKind& kind : referenceKinds()) {
        auto make = kind.make;
        // All kinds share one file extension, so only the type name tells them apart.
        platform::kit::DocumentController::shared().registerType(
            QString::fromLatin1(kind.documentType), {QStringLiteral("qmref")}, [make] {
                // The document receives a factory, not a controller: none exists until the
                // document calls it, and each call makes a new one.
                return std::make_unique<gui::ProjectDocument>(
                    [make] { return std::unique_ptr<gui::BaseLayoutWinCtlr>(make()); });
            });
    }
}

}  // namespace projectwindowtest
