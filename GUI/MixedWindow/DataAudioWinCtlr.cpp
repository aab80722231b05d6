/*
 * Builds and runs a window that holds a data outline and an audio track table on two tabs. The
 * constructor registers a builder under the kind's layout name; the builder lays out the tabs, has
 * installLayouts() attach a model to each view and then connects the tab callbacks. awakeFromNib()
 * sets the controls' starting state, loads a project if there is one and refreshes both layouts.
 * After that, a tab change sets the shown view's actions and closes the other tab's options
 * drawer.
 */
#include "GUI/MixedWindow/DataAudioWinCtlr.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/BurnRun/CDBurnPress.h"
#include "GUI/ProjectWindow/Core/ProjectMapsOnWorker.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"

namespace gui {
namespace {

using platform::kit::Drawer;
using platform::kit::OutlineView;
using platform::kit::TableView;
using platform::kit::TabView;

const QString kRefusedTab = QStringLiteral("Session");
// The format a window starts with; formatButton finds its item by this number as the tag.
constexpr uint32_t kJoliet = 512;

// The two layouts on tabs of the window's own tab view, above the destination panel.
std::unique_ptr<platform::kit::Window> BuildDataAudioWindow(platform::kit::WindowController& owner,
                                                            const DataAudioKind& kind) {
    BaseLayoutWinCtlr& project = projectOwner(owner);
    const QString title = GuiString(kind.titleKey);
    auto window = std::make_unique<platform::kit::Window>();
    window->setObjectName(QStringLiteral("projectWindow"));
    window->setTitle(title);
    auto* column = new QVBoxLayout(window.get());
    auto* tabs = platform::kit::named(new TabView(window.get()), kind.tabViewOutlet, title);
    column->addWidget(tabs, 1);
    QWidget* data = buildDataLayoutArea(project, window.get());
    QWidget* audio = buildAudioLayoutArea(project, window.get());
    const QString dataLabel = GuiString(GuiKey("Data Layout Tab"));
    const QString audioLabel = GuiString(GuiKey("Audio Layout Tab"));
    // The order fixes the tab indexes: with the data tab first it is 0 and the audio tab 1, which
    // the index calls in awakeFromNib() count on.
    if (kind.dataTabFirst) {
        tabs->addTabViewItem(data, kind.dataTab, dataLabel);
        tabs->addTabViewItem(audio, kind.audioTab, audioLabel);
    } else {
        tabs->addTabViewItem(audio, kind.audioTab, audioLabel);
        tabs->addTabViewItem(data, kind.dataTab, dataLabel);
    }
    column->addWidget(buildDestinationDrivePanel(project, window.get()));
    // Throws std::bad_cast if the owner is another kind of controller.
    auto& twin = dynamic_cast<DataAudioWinCtlr&>(owner);
    twin.installLayouts(*window);
    // Both callbacks hold a reference to the controller, so it has to outlive their use by the tab
    // view. They are set after the tabs were added, so adding those runs neither.
    tabs->setShouldSelect([&twin](const QString& identifier) {
        return twin.tabViewShouldSelectTabViewItem(identifier);
    });
    tabs->setDidSelect([&twin](const QString& identifier) { twin.windowTabDidSelect(identifier); });
    return window;
}

void CloseDrawer(BaseLayoutWinCtlr& window, const char* name) {
    if (auto* drawer = window.outlet<Drawer>(QString::fromLatin1(name)))
        drawer->close();
}

}  // namespace

DataAudioWinCtlr::DataAudioWinCtlr(DataAudioKind kind) : kind_(std::move(kind)) {
    platform::kit::LayoutRegistry& registry = platform::kit::LayoutRegistry::shared();
    // The first window of a layout name registers the builder and later ones reuse it, so one name
    // must stand for one kind. The lambda copies the kind because the shared registry can outlast
    // this window.
    if (!registry.contains(kind_.layoutName)) {
        registry.add(kind_.layoutName, {}, [kind = kind_](platform::kit::WindowController& owner) {
            return BuildDataAudioWindow(owner, kind);
        });
    }
    initWithWindowNibName(kind_.layoutName);
    m_awoke = false;
    formatType = kJoliet;
    currentLayoutType = kind_.layoutType;
    useCDXAFormat = kind_.cdxaAlwaysOn;
}

// The models go before the window that shows them.
DataAudioWinCtlr::~DataAudioWinCtlr() {
    ALStopAudioPlaying();
    platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
    audioList_.reset();
    outline_.reset();
}

// The views are found by object name inside the window passed in; a view that isn't there leaves
// its model null, so callers of audioList() and outline() have to check.
void DataAudioWinCtlr::installLayouts(platform::kit::Window& window) {
    if (auto* view = window.findChild<OutlineView*>(QStringLiteral("dataLayoutView"))) {
        outline_ = std::make_unique<DataLayoutCtlr>();
        outline_->install(*view);
    }
    if (auto* view = window.findChild<TableView*>(QStringLiteral("audioLayoutView"))) {
        audioList_ = std::make_unique<AudioLayoutCtlr>();
        audioList_->install(*view);
    }
}

TabView* DataAudioWinCtlr::layoutTabs() {
    return outlet<TabView>(kind_.tabViewOutlet);
}

// The field is set even without a switch in the window, as it is the value saved with the project.
void DataAudioWinCtlr::SetCDXASwitch(bool on, bool enabled) {
    useCDXAFormat = on;
    if (auto* xa = outlet<QCheckBox>(QStringLiteral("ISO9660_cdromXASwitch"))) {
        xa->setChecked(on);
        xa->setEnabled(enabled);
    }
}

void DataAudioWinCtlr::awakeFromNib() {
    // A second run would load the project again and could remove one more tab from the ISO 9660
    // tab view.
    if (m_awoke)
        return;
    m_awoke = true;
    BaseLayoutWinCtlr::awakeFromNib();
    ALobserveTableSelection();
    showCDTextSwitch(*this);
    SetCDXASwitch(kind_.cdxaAlwaysOn, false);
    if (auto* popUp = outlet<platform::kit::PopUpButton>(QStringLiteral("formatButton")))
        popUp->selectItemWithTag(static_cast<int>(formatType));
    toggleFormat(nullptr);
    if (auto* convert = outlet<QWidget>(QStringLiteral("convertButton")))
        convert->setEnabled(false);
    // No previous sessions to import on a disc that must be blank.
    if (auto* isoTabs = outlet<TabView>(QStringLiteral("ISO9660_iso9660TabView"));
        isoTabs != nullptr && isoTabs->count() > 1)
        isoTabs->removeTab(1);
    if (firstLayoutFile != nullptr) {
        // The tracks were measured as the file was read.
        const AudioMeasureOffer measured(DecodedMaps::listMeasures(firstLayoutFile->FSListMap()));
        // Stays in this block because `measured` lives only to its end and has to last through the
        // load.
        loadProjectFile();
    }
    if (kind_.dataTabFirst) {
        DLrefreshData();
        ALrefreshAudio();
        // Both tab handlers run once.
        if (TabView* tabs = layoutTabs()) {
            // With two tabs this selects 1, then 0: the audio tab's handler comes first and the
            // data tab's last, leaving the data tab in front.
            tabs->setCurrentIndex(tabs->count() - 1);
            tabs->setCurrentIndex(0);
        }
    } else {
        ALrefreshAudio();
        DLrefreshData();
    }
}

void DataAudioWinCtlr::windowWillClose(platform::kit::Window& window) {
    // The model is null when installLayouts() found no table. It is told of the closing before the
    // preview stops and the base class takes over.
    if (audioList_ != nullptr)
        audioList_->setWindowIsClosing(true);
    ALStopAudioPlaying();
    BaseLayoutWinCtlr::windowWillClose(window);
}

QString DataAudioWinCtlr::windowTitleForDocumentDisplayName(const QString& displayName) const {
    // Both texts go in by one arg() call, so a display name that itself contains %1 or %2 is shown
    // as it is.
    return QStringLiteral("%1 - %2").arg(GuiString(kind_.titleKey), displayName);
}

bool DataAudioWinCtlr::tabViewShouldSelectTabViewItem(const QString& identifier) {
    return identifier != kRefusedTab;
}

void DataAudioWinCtlr::windowTabDidSelect(const QString& identifier) {
    if (identifier == kind_.audioTab) {
        if (auto* view = outlet<TableView>(QStringLiteral("audioLayoutView"))) {
            view->setAction([this](QObject* sender) { singleAudioAction(sender); });
            view->setDoubleAction([this](QObject* sender) { doubleAudioAction(sender); });
        }
        CloseDrawer(*this, "optionsDrawer");
    } else if (identifier == kind_.dataTab) {
        ALStopAudioPlaying();
        if (auto* view = outlet<OutlineView>(QStringLiteral("dataLayoutView"))) {
            view->setAction([this](QObject* sender) { singleDataAction(sender); });
            view->setDoubleAction([this](QObject* sender) { doubleDataAction(sender); });
        }
        CloseDrawer(*this, "audioOptionsDrawer");
    }
}

void DataAudioWinCtlr::BSToggleSmartSwitch(QObject* sender) {
    takeSmartSAO(*this);
    BaseLayoutWinCtlr::BSToggleSmartSwitch(sender);
}

}  // namespace gui
