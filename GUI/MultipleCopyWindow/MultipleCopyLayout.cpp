/*
 * Builds the multiple copy window and registers the builder under kMultipleCopyWindowLayout. The
 * registration stores a list of outlets and a lambda; given a controller, the lambda makes a
 * project window, puts the source area and the table of recorders at its top and adds the progress
 * sheet. The widgets meet the controller in two ways: by name, which the controller repeats as a
 * string in its outlet lookups, and by actions that Own binds to its methods. A name changed here
 * must change in those lookups too.
 */
#include "GUI/MultipleCopyWindow/MultipleCopyLayout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "GUI/CopyWindow/CopyWindowLayout.h"
#include "GUI/MultipleCopyWindow/MultipleCDCopyWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Striped/StripedRows.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {
namespace {

using platform::kit::Outlet;

// Turns a controller method into a widget action. The controller is captured by reference and the
// member pointer by value, so the controller must outlive every widget that holds the action.
platform::kit::Action Own(MultipleCDCopyWinCtlr& owner,
                          void (MultipleCDCopyWinCtlr::*member)(QObject*)) {
    return [&owner, member](QObject* sender) { (owner.*member)(sender); };
}

QWidget* BuildDestinations(MultipleCDCopyWinCtlr& owner, QWidget* parent) {
    auto* area = new QWidget(parent);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    const QString title = GuiString(GuiKey("Copies Recorders"));
    column->addWidget(new QLabel(title + u':', area));
    auto* table = platform::kit::named(new platform::kit::TableView(area),
                                       QStringLiteral("dstDriveListView"), title);
    table->addTableColumn({QStringLiteral("DeviceUse"), QString(),
                           platform::kit::ColumnKind::CheckBox, true},
                          32);
    table->addTableColumn({QStringLiteral("DeviceList"), GuiString(GuiKey("Copies Recorders"))},
                          360);
    // The table gets its rows from the controller, which has to call reloadData after it changes
    // the ticks itself, as loadLayout does.
    table->setDataSource(&owner);
    table->setMinimumHeight(96);
    column->addWidget(table, 1);
    auto* count = new QHBoxLayout();
    count->addWidget(new QLabel(GuiString(GuiKey("Copies Recorders Ticked")) + u':', area));
    auto* number = newField(area, QStringLiteral("dstNumDrivesField"),
                            GuiString(GuiKey("Copies Recorders Ticked")));
    count->addWidget(number);
    count->addStretch(1);
    column->addLayout(count);
    return area;
}

// The sheet is built along with the window and is found later by its name. Its entries are not
// made here: the container starts empty, and the fields below it are filled by ShowJobFields on
// the timer ticks.
void BuildProgressSheet(MultipleCDCopyWinCtlr& owner, QWidget* parent) {
    QDialog* sheet = newSheet(parent, QStringLiteral("customProgressWindow"),
                              GuiString(GuiKey("Copies Progress")));
    const QRect row = MultipleCDEntry::defaultFrameSize();
    auto* container = new platform::kit::NSMultipleCustomView(row, sheet);
    container->setObjectName(QStringLiteral("customProgressView"));
    // The fixed height is that of three entries at their default frame size, however many
    // recorders are copying.
    container->setFixedSize(row.width(), 3 * row.height());
    sheet->layout()->addWidget(container);
    auto* fields = new QHBoxLayout();
    auto* lines = new QWidget(sheet);
    new QHBoxLayout(lines);
    lines->layout()->setContentsMargins(0, 0, 0, 0);
    newField(lines, QStringLiteral("customNumberDiscsField"), GuiString(GuiKey("Copies Recorders")));
    newField(lines, QStringLiteral("customProgressTimeLapsedField"),
             GuiString(GuiKey("Time Elapsed")));
    fields->addWidget(lines, 1);
    fields->addWidget(new QLabel(GuiString(GuiKey("Copies Cache")) + u':', sheet));
    auto* cache = platform::kit::named(new QProgressBar(sheet),
                                       QStringLiteral("customProgressAppCacheProg"),
                                       GuiString(GuiKey("Copies Cache")));
    // Percent, the same scale that ShowJobFields uses when it caps the value at 100.
    cache->setRange(0, 100);
    cache->setTextVisible(false);
    fields->addWidget(cache);
    fields->addWidget(newField(sheet, QStringLiteral("customProgressAppCacheSizeField"),
                               GuiString(GuiKey("Copies Cache"))));
    // The cast is unchecked, so it relies on newSheet giving the sheet a vertical box layout.
    static_cast<QVBoxLayout*>(sheet->layout())->addLayout(fields);
    newButton(sheet, QStringLiteral("customProgressCancelAllButton"),
              GuiString(GuiKey("Cancel All")),
              Own(owner, &MultipleCDCopyWinCtlr::cancelAllProcess));
}

}  // namespace

void registerMultipleCopyWindowLayout() {
    platform::kit::LayoutRegistry& registry = platform::kit::LayoutRegistry::shared();
    if (registry.contains(kMultipleCopyWindowLayout))
        return;
    // The source area brings its own outlets, and this window's table, count field and progress
    // sheet are added to that list.
    std::vector<Outlet> outlets = copySourceAreaOutlets();
    outlets.push_back(Outlet::of<platform::kit::TableView>(QStringLiteral("dstDriveListView")));
    outlets.push_back(Outlet::of<QLabel>(QStringLiteral("dstNumDrivesField")));
    outlets.push_back(Outlet::of<QDialog>(QStringLiteral("customProgressWindow")));
    registry.add(kMultipleCopyWindowLayout, outlets, [](platform::kit::WindowController& owner) {
        // A reference cast throws std::bad_cast when the layout is used with a controller of
        // another class, before any widget is made.
        auto& copy = dynamic_cast<MultipleCDCopyWinCtlr&>(owner);
        auto window =
            buildProjectWindow(owner, GuiString(GuiKey("Multiple CD Copy Title")), {});
        auto* column = static_cast<QVBoxLayout*>(window->layout());
        // Indexes 0 and 1 put the source first and the recorders second, ahead of what
        // buildProjectWindow has already placed in the column. Both have stretch 1, so they grow
        // at the same rate.
        column->insertWidget(0, buildCopySourceArea(copy, window.get()), 1);
        column->insertWidget(1, BuildDestinations(copy, window.get()), 1);
        // The source pop-up is this window's own: it keeps the source out of the recorders.
        platform::kit::setAction(
            window->findChild<platform::kit::PopUpButton*>(QStringLiteral("sourceDriveButton")),
            Own(copy, &MultipleCDCopyWinCtlr::toggleSource));
        BuildProgressSheet(copy, window.get());
        return window;
    });
}

}  // namespace gui
