/*
 * Sets up the picture disc's project window and decides whether its burn may start. The
 * constructor registers the layout and loads the window from it, awakeFromNib fixes the filter and
 * options before any waiting project file is read, and BSburnDisc runs the base class's checks and
 * then its own before handing over to startBurnChecks.
 */
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/PictureWindow/PictureWinCtlr.h"

#include <QCheckBox>
#include <QPushButton>

#include "GUI/PictureLayout/PictureLayoutCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"

namespace gui {
namespace {

constexpr uint32_t kJolietFormat = 512;

void RegisterPictureWindowLayout() {
    platform::kit::LayoutRegistry& registry = platform::kit::LayoutRegistry::shared();
    // The registry is shared and every new window comes through here, so later windows find the
    // layout present.
    if (registry.contains(kPictureWindowLayout))
        return;
    registry.add(kPictureWindowLayout, {}, [](platform::kit::WindowController& owner) {
        auto window =
            buildProjectWindow(owner, GuiString(GuiKey("Picture CD Title")), {.data = true});
        // A cast to a reference throws std::bad_cast if another kind of controller loads this
        // layout.
        auto& picture = dynamic_cast<PictureWinCtlr&>(owner);
        picture.installOutline(*window);
        // A picture disc has one format and one filter.
        for (const char* fixed : {"formatButton", "dataFilterButton"})
            if (auto* popUp = window->findChild<QWidget*>(QString::fromLatin1(fixed)))
                popUp->hide();
        if (auto* add = window->findChild<QPushButton*>(QStringLiteral("addDataItemButton")))
            platform::kit::setAction(add,
                                     projectAction(picture, &BaseLayoutWinCtlr::DLaddPictureItem));
        return window;
    });
}

}  // namespace

PictureWinCtlr::PictureWinCtlr() {
    // Must precede initWithWindowNibName, which asks for the layout by name.
    RegisterPictureWindowLayout();
    initWithWindowNibName(kPictureWindowLayout);
    formatType = kJolietFormat;
    currentLayoutType = kLayoutData;
    keepsSizedHandle = false;
}

std::unique_ptr<DataLayoutCtlr> PictureWinCtlr::makeOutline() {
    return std::make_unique<PictureLayoutCtlr>();
}

void PictureWinCtlr::awakeFromNib() {
    // A second call would load the project file again.
    if (m_awoke)
        return;
    m_awoke = true;
    BaseLayoutWinCtlr::awakeFromNib();
    if (DataTreeModel* model = dataModel())
        model->setNewFilter(QStringLiteral("JPG"));
    useAppleExt = false;
    useCDXAFormat = false;
    for (const char* name : {"ISO9660_addAppleExtSwitch", "ISO9660_cdromXASwitch"})
        if (auto* option = outlet<QCheckBox>(QString::fromLatin1(name)))
            option->setChecked(false);
    // Last, so the file is read with the filter and options already settled.
    if (firstLayoutFile != nullptr)
        loadProjectFile();
}

unsigned PictureWinCtlr::projectKeys() const {
    // Clears that one bit and keeps the rest: keys 1101 without 0100 leave 1001.
    return DataWinCtlr::projectKeys() & ~LayoutFileIO::kDiscSpanKey;
}

QString PictureWinCtlr::windowTitleForDocumentDisplayName(const QString& displayName) const {
    return QStringLiteral("%1 - %2").arg(GuiString(GuiKey("Picture CD Title")), displayName);
}

void PictureWinCtlr::toggleFormat(QObject* /*sender*/) {}

bool PictureWinCtlr::BSburnDisc(QObject* sender) {
    if (!BaseLayoutWinCtlr::BSburnDisc(sender))
        return false;
    const DataBurnFacts facts = BurnFacts();
    if (facts.hasTree && !facts.treeHasItems) {
        showBurnAlert(GuiKey("No Data Selected"), GuiKey("Select Data"));
        return false;
    }
    // An image needs no disc, so the media checks below are passed over.
    if (facts.imageDestination && facts.hasTree) {
        startBurnChecks();
        return true;
    }
    // Ends without an alert; a window without a tree also gets here, as both tests above require
    // one.
    if (!facts.hasDisc || !facts.hasTree)
        return false;
    if (facts.mediaType == 1) {
        showBurnAlert(GuiKey("DVD Media Not Supported"), GuiKey("Insert Writable CD"));
        BSeject(nullptr);
        return false;
    }
    if (facts.discStatus == 1) {
        showBurnAlert(GuiKey("Media Is Closed"), GuiKey("Insert Writable Media"));
        BSeject(nullptr);
        return false;
    }
    // Reached only with a usable disc, as an image has no recorder speed to prepare.
    PrepareSpeedAndButtons();
    startBurnChecks();
    return true;
}

}  // namespace gui
