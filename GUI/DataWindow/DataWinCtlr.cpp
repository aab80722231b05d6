/*
 * Runs the data window from its building to its teardown. The layout is registered once, the
 * outline's model is made while the window is built, and awakeFromNib then sets the format, loads
 * a project and prepares spanning, in that order. formatType steers much of the rest: 64 stands
 * for DVD-Video, which keeps two root folders and rules spanning out, and a change of format
 * checks spanning again. A burn handle kept in BPRef is freed on cancel or teardown unless a burn
 * or verify is using it.
 */
#include "GUI/DataWindow/DataWinCtlr.h"

#include <QCheckBox>
#include <QDialog>

#include "Engine/Burn/BurnHandle.h"
#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/DataWindow/DataSpanningLayout.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/ProjectWindow/BurnRun/BurnHandleFreeing.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/ProjectWindow/Editing/DataOutlineHelpers.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"

namespace gui {
namespace {

using platform::kit::OutlineView;

constexpr int kDataCDFormatWhenUnset = 514;
const char* const kVideoTS = "VIDEO_TS";
const char* const kAudioTS = "AUDIO_TS";

// The registry is shared, so a second data window finds the layout there and adds nothing. The
// builder runs when a window is needed, not here.
void RegisterDataWindowLayout() {
    platform::kit::LayoutRegistry& registry = platform::kit::LayoutRegistry::shared();
    if (registry.contains(kDataWindowLayout))
        return;
    registry.add(kDataWindowLayout, {}, [](platform::kit::WindowController& owner) {
        auto window = buildProjectWindow(owner, GuiString(GuiKey("Data CD Title")), {.data = true});
        // The cast to a reference throws if the owner is of another class, so this layout serves
        // DataWinCtlr and classes derived from it only.
        auto& data = dynamic_cast<DataWinCtlr&>(owner);
        data.installOutline(*window);
        buildDiscSpanningParts(data, *window);
        return window;
    });
}

// Looks at direct children only and compares exact bytes, so "video_ts" does not match "VIDEO_TS".
FS_Node* RootChild(FS_Node* root, const char* title) {
    for (uint32_t i = 0; i < GetNumberOfChildren(root); ++i) {
        FS_Node* child = GetChildNodeAtIndex(root, i);
        if (QByteArray(GetTitleNode(child)) == title)
            return child;
    }
    return nullptr;
}

// The two DVD-Video folders at the root keep their names.
bool IsVideoRootFolder(FS_Node* node, FS_Node* root) {
    // The parent is tested first: a VIDEO_TS deeper in the tree is an ordinary folder and may be
    // renamed.
    if (node == nullptr || GetParentNode(node) != root)
        return false;
    const QByteArray title(GetTitleNode(node));
    return title == kVideoTS || title == kAudioTS;
}

FS_Node* RootOf(DataLayoutCtlr* outline) {
    return outline != nullptr ? GetRootTreeNode(outline->treeData()) : nullptr;
}

}  // namespace

DataWinCtlr::DataWinCtlr() {
    RegisterDataWindowLayout();
    initWithWindowNibName(kDataWindowLayout);
    m_awoke = false;
    firstTreeRef = nullptr;
    // Holds only until awakeFromNib reads the saved format.
    formatType = 2;
    currentLayoutType = kLayoutData;
    keepsSizedHandle = true;
}

// The model goes before the window that shows it.
DataWinCtlr::~DataWinCtlr() {
    DeleteKeptHandle();
    stopWaitForDiscSpanTimer();
    DropLargeFilesList();
    // The handle is still set here only if a burn or verify kept DeleteKeptHandle from freeing it;
    // the tree is then left alone.
    if (BPRef == 0)
        ReplaceDiscTree(nullptr);
    platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
    outline_.reset();
}

// Without the view outline_ stays null. RootOf turns that into a null root, and adding the video
// folders then does nothing.
void DataWinCtlr::installOutline(platform::kit::Window& window) {
    auto* view = window.findChild<OutlineView*>(QStringLiteral("dataLayoutView"));
    if (view == nullptr)
        return;
    outline_ = makeOutline();
    outline_->install(*view);
}

std::unique_ptr<DataLayoutCtlr> DataWinCtlr::makeOutline() {
    return std::make_unique<DataLayoutCtlr>();
}

void DataWinCtlr::awakeFromNib() {
    if (m_awoke)
        return;
    // Set before the base is called, so a nested call during the setup returns at once.
    m_awoke = true;
    BaseLayoutWinCtlr::awakeFromNib();
    const platform::kit::UserDefaults& defaults = platform::kit::UserDefaults::standard();
    // A stored format counts even if it is 0; 514 is used only when the key is absent.
    formatType = defaults.objectForKey(PYQDataCDFormatKey).isValid()
                     ? static_cast<uint32_t>(defaults.integerForKey(PYQDataCDFormatKey))
                     : kDataCDFormatWhenUnset;
    if (auto* popUp = outlet<platform::kit::PopUpButton>(QStringLiteral("formatButton")))
        popUp->selectItemWithTag(static_cast<int>(formatType));
    toggleFormat(nullptr);
    ObserveSpanning();
    if (firstLayoutFile != nullptr)
        loadProjectFile();
    DLrefreshData();
    // Comes last so that it reads the switch and the count after a project has been loaded.
    InitSpanControls();
}

QString DataWinCtlr::windowTitleForDocumentDisplayName(const QString& displayName) const {
    // The two-argument arg() fills both places in one pass, so a "%1" inside a document's name is
    // left as it is.
    return QStringLiteral("%1 - %2").arg(GuiString(GuiKey("Data CD Title")), displayName);
}

void DataWinCtlr::BSToggleSmartSwitch(QObject* sender) {
    turnSAOOffWhenSmart();
    BaseLayoutWinCtlr::BSToggleSmartSwitch(sender);
    // A spanned set is not read back.
    if (auto* verify = outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"));
        verify && spanningOn()) {
        verify->setChecked(false);
        verify->setEnabled(false);
        verify->hide();
    }
}

void DataWinCtlr::toggleFormat(QObject* sender) {
    BaseLayoutWinCtlr::toggleFormat(sender);
    // A DVD-Video project stays at its format.
    if (videoTSDoc_ && formatType != 64) {
        formatType = 64;
        if (auto* popUp = outlet<platform::kit::PopUpButton>(QStringLiteral("formatButton")))
            popUp->selectItemWithTag(64);
    }
    // The new format may refuse spanning, so this comes before spanningOn() is asked. If spanning
    // stays on, the count is renewed because the estimate depends on the format.
    UpdateSpanSwitchAvailability();
    if (spanningOn()) {
        getSpanDiscInfo();
        ShowSpanCount(true);
    }
}

// ---- DVD-Video ----

void DataWinCtlr::setAsVideoTSDoc() {
    // Called for its effect: the controls looked up below exist only once the window has been
    // built.
    window();
    videoTSDoc_ = true;
    formatType = 64;
    if (auto* popUp = outlet<platform::kit::PopUpButton>(QStringLiteral("formatButton"))) {
        popUp->selectItemWithTag(64);
        popUp->setEnabled(false);
    }
    if (DataTreeModel* model = dataModel())
        model->setIsDVDVideo(true);
    // Returns at once unless formatType is 64, so it has to follow the assignment above.
    checkDVDMovieFormat();
    if (auto* filter = outlet<QWidget>(QStringLiteral("dataFilterButton")))
        filter->setEnabled(false);
    UpdateSpanSwitchAvailability();
    for (const char* name : {"discSpanSwitch", "discSpanList"})
        if (auto* control = outlet<QWidget>(QString::fromLatin1(name)))
            control->hide();
}

// True only if a folder was added. With VIDEO_TS present and AUDIO_TS missing, the first call adds
// AUDIO_TS and returns true and the next returns false, which is what ends the refreshes in
// checkDVDMovieFormat.
bool DataWinCtlr::AddMissingVideoFolders() {
    FS_Node* root = RootOf(outline_.get());
    if (root == nullptr)
        return false;
    bool made = false;
    for (const char* title : {kVideoTS, kAudioTS}) {
        if (RootChild(root, title) != nullptr)
            continue;
        FS_Node* folder = initNode(nullptr, title, root, false);
        if (folder == nullptr)
            continue;
        // A root folder of that name in other letter case keeps the new one out: nothing was
        // made, and saying so would only call this again through the refresh it causes.
        if (GetParentNode(folder) != root) {
            termNode(folder);
            continue;
        }
        SetIsExpandedNode(folder, true);
        outline_->setupNodeInfo(folder);
        made = true;
    }
    return made;
}

void DataWinCtlr::checkDVDMovieFormat() {
    if (formatType != 64 || !AddMissingVideoFolders())
        return;
    auto* view = outlet<OutlineView>(QStringLiteral("dataLayoutView"));
    platform::kit::NotificationCenter& center = platform::kit::NotificationCenter::defaultCenter();
    // A handler of these may lead back here; by then both folders exist, so the nested call stops
    // at the first test.
    center.post(PYQ_FilesAddedNotification, view);
    center.post(PYQ_LayoutChangedNotification, view);
    if (view != nullptr) {
        view->reloadData();
        if (view->numberOfRows() > 0)
            view->expandItem(view->itemAtRow(0));
    }
    DLrefreshData();
}

void DataWinCtlr::singleDataAction(QObject* sender) {
    if (formatType != 64) {
        BaseLayoutWinCtlr::singleDataAction(sender);
        return;
    }
    auto* view = outlet<OutlineView>(QStringLiteral("dataLayoutView"));
    if (view == nullptr)
        return;
    const int selected = view->numberOfSelectedRows();
    if (auto* remove = outlet<QWidget>(QStringLiteral("removeDataTrackButton")))
        remove->setEnabled(selected > 0);
    // -2 matches no row, so nothing counts as clicked before. With two or more rows selected,
    // lastRowSelected keeps its earlier value.
    if (selected == 1) {
        const int row = view->selectedRow();
        // The root's VIDEO_TS and AUDIO_TS keep their names: no second click renames them.
        FS_Node* node = dataoutline::NodeOf(view->selectedItems().front());
        lastRowSelected = IsVideoRootFolder(node, RootOf(outline_.get())) ? -2 : row;
    } else if (selected == 0) {
        lastRowSelected = -2;
    }
}

void DataWinCtlr::FPOkAction(QObject* sender) {
    auto* view = outlet<OutlineView>(QStringLiteral("dataLayoutView"));
    // No view or no selection gives -1 and then a null node, which IsVideoRootFolder answers with
    // false, so the base gets the panel unchanged.
    const int row = view != nullptr ? view->selectedRow() : -1;
    FS_Node* node = row >= 0 ? dataoutline::NodeOf(view->itemAtRow(row)) : nullptr;
    if (formatType == 64 && IsVideoRootFolder(node, RootOf(outline_.get()))) {
        // Leaves the name as it is, then closes the panel as the base does.
        if (auto* title = outlet<platform::kit::TextField>(QStringLiteral("FPTitleField")))
            title->setStringValue(QString::fromUtf8(GetTitleNode(node)));
    }
    BaseLayoutWinCtlr::FPOkAction(sender);
}

// ---- the handle a size pass kept ----

void DataWinCtlr::DeleteKeptHandle() {
    // A handle in use by a burn or verify is left alone; the destructor tries again.
    if (BPRef == 0 || isWorking(Work::Burn) || verifyRunning())
        return;
    freeBurnHandleOffMainThread(BPRef);
    // The handle is freed on another thread, so both members are cleared at once to keep this
    // object from reaching it meanwhile. The zero also makes a second call do nothing.
    BPRef = 0;
    runTimeSharedData = nullptr;
}

void DataWinCtlr::BSCancelSheet(QObject* sender) {
    BaseLayoutWinCtlr::BSCancelSheet(sender);
    DeleteKeptHandle();
}

}  // namespace gui
