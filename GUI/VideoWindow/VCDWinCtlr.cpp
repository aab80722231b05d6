/*
 * Builds and runs the window shared by the two movie disc kinds. The constructor registers a
 * layout builder under the kind's name and then initialises the window by that name; the builder
 * adds the title row and has the controller install its table. On awakening the controller starts
 * to follow the table's selection, loads the project file if there is one and refreshes the video
 * controls. The same preview shutdown serves closing the window and pressing Burn.
 */
#include "GUI/VideoWindow/VCDWinCtlr.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/BurnRun/CDBurnPress.h"
#include "GUI/ProjectWindow/Core/ProjectMapsOnWorker.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/ProjectWindow/Editing/VideoScans.h"
#include "GUI/Strings/GuiStrings.h"
#include "GUI/VideoLayout/VCDLayoutCtlr.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"

namespace gui {
namespace {

using platform::kit::TableView;

// The disc title and the menu switch, above the video table.
void AddDiscTitleRow(platform::kit::Window& window) {
    auto* area = window.findChild<QWidget*>(QStringLiteral("videoLayoutArea"));
    auto* column = area != nullptr ? qobject_cast<QBoxLayout*>(area->layout()) : nullptr;
    if (column == nullptr)
        return;
    auto* row = new QWidget(area);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    const QString label = GuiString(GuiKey("Video Disc Title"));
    auto* caption = new QLabel(label, row);
    auto* title = platform::kit::named(new platform::kit::TextField(row),
                                       QStringLiteral("videoTitleField"), label);
    caption->setBuddy(title);
    line->addWidget(caption);
    line->addWidget(title, 1);
    auto* menus = newSwitch(row, QStringLiteral("vcdMenuEnableSwitch"),
                            GuiString(GuiKey("Video Disc Menus")));
    // The menus start switched on; applyBurnSettings reads this switch when the burn starts.
    menus->setChecked(true);
    line->addWidget(menus);
    column->insertWidget(0, row);
}

void RegisterMovieDiscLayout(const MovieDiscKind& kind) {
    platform::kit::LayoutRegistry& registry = platform::kit::LayoutRegistry::shared();
    const QString name = QString::fromLatin1(kind.nibName);
    // The second window of a kind finds its layout already registered and reuses it.
    if (registry.contains(name))
        return;
    // The builder outlives this call, so it captures the title key's pointer by value and not the
    // `kind` reference.
    registry.add(name, {}, [titleKey = kind.titleKey](platform::kit::WindowController& owner) {
        auto window = buildProjectWindow(owner, GuiString(titleKey), {.video = true});
        AddDiscTitleRow(*window);
        // The cast to a reference throws std::bad_cast if the layout is ever built for another
        // sort of controller.
        dynamic_cast<MovieDiscWinCtlr&>(owner).installVideoTable(*window);
        return window;
    });
}

}  // namespace

uint32_t movieDiscBurnType(int layoutType, bool toRecorder) {
    // The layout type fills the low bits beside the destination bit: type 6 gives 0x106 for an
    // image file and 0x206 for a recorder.
    return (toRecorder ? 0x200u : 0x100u) | static_cast<uint32_t>(layoutType);
}

MovieDiscWinCtlr::MovieDiscWinCtlr(const MovieDiscKind& kind) : kind_(kind) {
    // Registration has to come before the initialisation, which asks for the layout by this name.
    RegisterMovieDiscLayout(kind);
    initWithWindowNibName(QString::fromLatin1(kind.nibName));
    m_awoke = false;
    cancelConvert = false;
    currentLayoutType = kind.layoutType;
}

VCDWinCtlr::VCDWinCtlr() : MovieDiscWinCtlr(kVideoCDKind) {}

SVCDWinCtlr::SVCDWinCtlr() : MovieDiscWinCtlr(kSuperVideoCDKind) {}

// The model goes before the window that shows it.
MovieDiscWinCtlr::~MovieDiscWinCtlr() {
    // The selection observer's lambda holds `this`, so it must be gone before the object is.
    platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
    table_.reset();
}

// Searches the window it is given, which the builder has not yet handed back to the controller.
// Without the view no table is made and videoTable() stays null.
void MovieDiscWinCtlr::installVideoTable(platform::kit::Window& window) {
    auto* view = window.findChild<TableView*>(QStringLiteral("vcdLayoutView"));
    if (view == nullptr)
        return;
    table_ = std::make_unique<VCDLayoutCtlr>();
    table_->install(*view);
}

void MovieDiscWinCtlr::awakeFromNib() {
    // A second pass would add a second observer and load the project file again.
    if (m_awoke)
        return;
    m_awoke = true;
    BaseLayoutWinCtlr::awakeFromNib();
    platform::kit::NotificationCenter::defaultCenter().addObserver(
        this, platform::kit::kTableViewSelectionDidChangeNotification,
        outlet<TableView>(QStringLiteral("vcdLayoutView")),
        [this](const platform::kit::Notification& n) { VLtableViewSelectionDidChange(&n); });
    if (firstLayoutFile != nullptr) {
        // The movies were scanned as the file was read.
        const VideoScanOffer scanned(DecodedMaps::listScans(firstLayoutFile->FSListMap()));
        // The scan offer lasts only to the end of this block, so the load has to run inside it;
        // attachVideoTrackRecord takes an offered scan in place of a new one.
        loadProjectFile();
    }
    // The handler is called here and in StopPreview without a notification, so it has to cope with
    // null.
    VLtableViewSelectionDidChange(nullptr);
    VLrefreshVideo();
    if (table_ != nullptr)
        table_->setCurrentLayoutType(kind_.layoutType);
}

QString MovieDiscWinCtlr::windowTitleForDocumentDisplayName(const QString& displayName) const {
    return QStringLiteral("%1 - %2").arg(GuiString(kind_.titleKey), displayName);
}

void MovieDiscWinCtlr::windowWillClose(platform::kit::Window& window) {
    // The preview is shut first, while its drawer and table can still be looked up, and only then
    // does the base handle the close.
    StopPreview();
    BaseLayoutWinCtlr::windowWillClose(window);
}

// Drawer and table may each be missing; the selection handler runs in either case.
void MovieDiscWinCtlr::StopPreview() {
    if (auto* drawer = outlet<platform::kit::Drawer>(QStringLiteral("videoPreviewDrawer")))
        drawer->close();
    if (auto* table = outlet<TableView>(QStringLiteral("vcdLayoutView")))
        table->deselectAll();
    // With no row selected the preview lets its movie go.
    VLtableViewSelectionDidChange(nullptr);
}

// BSburnDisc also calls this before an image start, so a change here affects that path too.
void MovieDiscWinCtlr::BSToggleSmartSwitch(QObject* sender) {
    takeSmartSAO(*this);
    BaseLayoutWinCtlr::BSToggleSmartSwitch(sender);
}

}  // namespace gui
