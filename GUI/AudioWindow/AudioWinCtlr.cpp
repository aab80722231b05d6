/*
 * Builds and runs the audio project window around one track list controller, audioList_. The
 * constructor names a window layout, and the layout's builder later creates the list once the
 * table view exists. Until then, or when the table is not found, the list is null, so each use of
 * it here tests for that. awakeFromNib then passes the copy setting to the list and reads a
 * waiting project, and closing or destruction stops playback while the list still exists.
 */
#include "GUI/AudioWindow/AudioWinCtlr.h"

#include <QCheckBox>

#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/BurnRun/CDBurnPress.h"
#include "GUI/ProjectWindow/Core/ProjectMapsOnWorker.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"

namespace gui {
namespace {

using platform::kit::TableView;

// The layout is added once and shared by later windows, while the builder runs for each window
// with its own owner. The reference cast throws std::bad_cast if that owner is not an
// AudioWinCtlr.
void RegisterAudioWindowLayout() {
    platform::kit::LayoutRegistry& registry = platform::kit::LayoutRegistry::shared();
    if (registry.contains(kAudioWindowLayout))
        return;
    registry.add(kAudioWindowLayout, {}, [](platform::kit::WindowController& owner) {
        auto window =
            buildProjectWindow(owner, GuiString(GuiKey("Audio CD Title")), {.audio = true});
        dynamic_cast<AudioWinCtlr&>(owner).installAudioList(*window);
        return window;
    });
}

}  // namespace

AudioWinCtlr::AudioWinCtlr() : AudioWinCtlr(kAudioWindowLayout, kLayoutAudio) {
    RegisterAudioWindowLayout();
}

// This constructor registers no layout, so a subclass must register its own before its window is
// built.
AudioWinCtlr::AudioWinCtlr(const QString& layoutName, int32_t layoutType) {
    initWithWindowNibName(layoutName);
    m_awoke = false;
    useSAO = true;
    currentLayoutType = layoutType;
}

// The list goes before the window that shows it.
AudioWinCtlr::~AudioWinCtlr() {
    // Playback stops and the observer is removed first, while audioList_ can still be reached.
    ALStopAudioPlaying();
    platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
    audioList_.reset();
}

void AudioWinCtlr::installAudioList(platform::kit::Window& window) {
    auto* view = window.findChild<TableView*>(QStringLiteral("audioLayoutView"));
    if (view == nullptr)
        return;
    audioList_ = std::make_unique<AudioLayoutCtlr>();
    audioList_->install(*view);
}

void AudioWinCtlr::awakeFromNib() {
    // A second call must do nothing, or the project would be loaded again.
    if (m_awoke)
        return;
    m_awoke = true;
    BaseLayoutWinCtlr::awakeFromNib();
    ALobserveTableSelection();
    // The list copies CD tracks to disk exactly when the window waits for those copies.
    if (audioList_ != nullptr)
        audioList_->setCopyToHDOn(swapAudioToHD);
    if (firstLayoutFile != nullptr) {
        // The tracks were measured as the file was read.
        const AudioMeasureOffer measured(DecodedMaps::listMeasures(firstLayoutFile->FSListMap()));
        // Stays in the block of `measured`, which has to outlive the load for its measurements to
        // be of use.
        loadProjectFile();
    }
    showCDTextSwitch(*this);
    if (auto* convert = outlet<QWidget>(QStringLiteral("convertButton")))
        convert->setEnabled(false);
    ALrefreshAudio();
}

void AudioWinCtlr::loadPlayList(const PlayList& playList, const LeftOutFiles& unread,
                                size_t unreadTotal, size_t notKept) {
    // Called for its effect: building the window creates audioList_, without which the play list
    // would be dropped.
    window();
    if (audioList_ != nullptr)
        audioList_->setPlayList(playList, unread, unreadTotal, notKept);
}

void AudioWinCtlr::windowWillClose(platform::kit::Window& window) {
    if (auto* drawer = outlet<platform::kit::Drawer>(QStringLiteral("audioOptionsDrawer")))
        drawer->close();
    if (audioList_ != nullptr)
        audioList_->setWindowIsClosing(true);
    ALStopAudioPlaying();
    BaseLayoutWinCtlr::windowWillClose(window);
}

QString AudioWinCtlr::windowTitleForDocumentDisplayName(const QString& displayName) const {
    // Both texts go in with one arg call, so a "%1" or "%2" inside a display name stays as it is.
    return QStringLiteral("%1 - %2").arg(GuiString(GuiKey("Audio CD Title")), displayName);
}

void AudioWinCtlr::BSToggleSmartSwitch(QObject* sender) {
    takeSmartSAO(*this);
    BaseLayoutWinCtlr::BSToggleSmartSwitch(sender);
}

}  // namespace gui
