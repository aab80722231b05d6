/*
 * Registers a window layout whose builder makes the data project window and then has the owning
 * controller attach a DataLayoutCtlr to its outline view. The controller's constructor registers
 * the layout before it names it, so the builder can be found when the window is loaded. Waking
 * then loads the first record, and saving writes the title held by the outline's tree.
 */
#include "tests/GUI/DataLayout/DataOutlineWindow.h"

#include "GUI/Documents/DocumentTypes.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"

namespace datalayouttest {
namespace {

const QString kLayoutName = QStringLiteral("DataOutlineTestDoc");

void RegisterLayout() {
    platform::kit::LayoutRegistry& registry = platform::kit::LayoutRegistry::shared();
    // Every controller's constructor comes through here, so only the first one adds the layout.
    if (registry.contains(kLayoutName))
        return;
    registry.add(kLayoutName, {}, [](platform::kit::WindowController& owner) {
        auto window = gui::buildProjectWindow(owner, kLayoutName, {.data = true});
        // The reference cast throws for an owner of another class instead of leaving a window
        // without a model.
        dynamic_cast<DataOutlineWinCtlr&>(owner).installOutline(*window);
        return window;
    });
}

}  // namespace

DataOutlineWinCtlr::DataOutlineWinCtlr() {
    RegisterLayout();
    initWithWindowNibName(kLayoutName);
    currentLayoutType = kLayoutData;
    formatType = 2;
    m_awoke = false;
}

// The model goes before the window that shows it.
DataOutlineWinCtlr::~DataOutlineWinCtlr() {
    outline_.reset();
}

void DataOutlineWinCtlr::awakeFromNib() {
    // A second call must not load the record again.
    if (m_awoke)
        return;
    m_awoke = true;
    BaseLayoutWinCtlr::awakeFromNib();
    if (firstLayoutFile != nullptr)
        loadLayout(*firstLayoutFile);
}

void DataOutlineWinCtlr::loadLayout(LayoutFileIO& layoutFile) {
    loadedFormat = layoutFile.FileFormat();
}

void DataOutlineWinCtlr::saveLayout(LayoutFileIO& layoutFile) {
    // Needs a built window: outline_ is null until installOutline has found the view.
    layoutFile.SetTitle(QString::fromUtf8(GetTreeTitle(outline_->treeData())));
}

void DataOutlineWinCtlr::setAsVideoTSDoc() {
    ++videoTSCalls;
    awokeAtVideoTS = m_awoke;
    if (gui::DataTreeModel* model = dataModel())
        model->setIsDVDVideo(true);
}

void DataOutlineWinCtlr::installOutline(platform::kit::Window& window) {
    auto* view = window.findChild<platform::kit::OutlineView*>(QStringLiteral("dataLayoutView"));
    if (view == nullptr)
        return;
    outline_ = std::make_unique<gui::DataLayoutCtlr>();
    outline_->install(*view);
}

void registerDataOutlineDocumentType() {
    gui::registerDocumentType<DataOutlineDoc>(QStringLiteral("Data CD"));
}

}  // namespace datalayouttest
