/*
 * Builds the source half of the disc copy window and registers the whole window under
 * kCopyWindowLayout. The registered builder makes the common project window first, then puts the
 * source area at the top of its column. Object names tie the pieces together: the names given to
 * the widgets here are repeated, with their types, in the outlet list, so both places must change
 * together. User actions go back to the CDCopyWinCtlr passed in, which is also the table's data
 * source.
 */
#include "GUI/CopyWindow/CopyWindowLayout.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "GUI/CopyWindow/CDCopyWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"

namespace gui {
namespace {

using platform::kit::Outlet;

// One table column. The title is kept as a key and turned into text by GuiString only when a table
// is built.
struct Column {
    const char* identifier;
    const char* titleKey;
    int width;
};

constexpr Column kColumns[] = {
    {"Session", GuiKey("Session Column"), 70},
    {"Track", GuiKey("Track Column"), 60},
    {"Mode", GuiKey("Mode Column"), 110},
    {"Length", GuiKey("Length Column"), 110},
};

// Wraps a controller method as a widget action. The lambda keeps a reference to the controller,
// not a copy, so the controller must outlive every widget that can still fire the action.
platform::kit::Action CopyAction(CDCopyWinCtlr& owner, void (CDCopyWinCtlr::*member)(QObject*)) {
    return [&owner, member](QObject* sender) { (owner.*member)(sender); };
}

platform::kit::TableView* BuildTable(CDCopyWinCtlr& owner, QWidget* parent) {
    auto* table = platform::kit::named(new platform::kit::TableView(parent),
                                       QStringLiteral("cdCopyLayoutView"),
                                       GuiString(GuiKey("Source Sessions And Tracks")));
    for (const Column& column : kColumns)
        table->addTableColumn({QString::fromLatin1(column.identifier), GuiString(column.titleKey)},
                              column.width);
    table->setDataSource(&owner);
    table->registerForDraggedTypes({platform::kit::kFilenamesPboardType});
    table->setMinimumHeight(140);
    return table;
}

// Stacks four parts from top to bottom: the drive row, the status lines, the table and the button
// row. Widgets are created with a Qt parent, which deletes them, so the returned pointer needs no
// delete once `parent` is set.
QWidget* BuildSourceArea(CDCopyWinCtlr& owner, QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("copySourceArea"));
    auto* column = new QVBoxLayout(area);
    const QString sourceTitle = GuiString(GuiKey("Source"));

    auto* top = new QHBoxLayout();
    auto* icon =
        platform::kit::named(new QLabel(area), QStringLiteral("interfaceIconView"), sourceTitle);
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    top->addWidget(icon);
    auto* label = new QLabel(sourceTitle + u':', area);
    top->addWidget(label);
    auto* popUp = platform::kit::named(new platform::kit::PopUpButton(area),
                                       QStringLiteral("sourceDriveButton"), sourceTitle);
    label->setBuddy(popUp);
    platform::kit::setAction(popUp, CopyAction(owner, &CDCopyWinCtlr::toggleSource));
    top->addWidget(popUp, 1);
    // The row was created without a parent; adding it here hands its ownership to the column.
    column->addLayout(top);

    auto* lines = new QWidget(area);
    new QVBoxLayout(lines);
    lines->layout()->setContentsMargins(0, 0, 0, 0);
    newField(lines, QStringLiteral("srcDiscTypeField"), GuiString(GuiKey("Source Status")));
    newField(lines, QStringLiteral("srcDiscSizeField"), GuiString(GuiKey("Source Disc")));
    newField(lines, QStringLiteral("sessionTrackField"),
             GuiString(GuiKey("Source Sessions And Tracks")));
    column->addWidget(lines);
    // Only the table has a stretch factor in this column, so it takes the spare height when the
    // window grows.
    column->addWidget(BuildTable(owner, area), 1);

    auto* buttons = new QWidget(area);
    new QHBoxLayout(buttons);
    buttons->layout()->setContentsMargins(0, 0, 0, 0);
    auto* toHD = newSwitch(buttons, QStringLiteral("srcToHDFirstButton"),
                           GuiString(GuiKey("Copy To Hard Disk First")));
    platform::kit::setAction(toHD, CopyAction(owner, &CDCopyWinCtlr::copyToHDFirst));
    // layout() returns the base QLayout, which has no addStretch. The cast holds because the
    // QHBoxLayout was installed just above; another layout type there would break it.
    static_cast<QHBoxLayout*>(buttons->layout())->addStretch(1);
    newButton(buttons, QStringLiteral("srcChangeImageButton"), GuiString(GuiKey("Change Image")),
              CopyAction(owner, &CDCopyWinCtlr::changeImage));
    newButton(buttons, QStringLiteral("srcEjectButton"), GuiString(GuiKey("Eject")),
              CopyAction(owner, &CDCopyWinCtlr::srcEject));
    column->addWidget(buttons);
    return area;
}

// Each entry pairs an object name with the widget type expected under it. Renaming a widget in
// BuildSourceArea or BuildTable, or changing its type, needs the same change here.
std::vector<Outlet> SourceAreaOutlets() {
    return {
        Outlet::of<platform::kit::TableView>(QStringLiteral("cdCopyLayoutView")),
        Outlet::of<platform::kit::PopUpButton>(QStringLiteral("sourceDriveButton")),
        Outlet::of<QLabel>(QStringLiteral("interfaceIconView")),
        Outlet::of<QLabel>(QStringLiteral("srcDiscTypeField")),
        Outlet::of<QLabel>(QStringLiteral("srcDiscSizeField")),
        Outlet::of<QLabel>(QStringLiteral("sessionTrackField")),
        Outlet::of<QPushButton>(QStringLiteral("srcChangeImageButton")),
        Outlet::of<QPushButton>(QStringLiteral("srcEjectButton")),
        Outlet::of<QCheckBox>(QStringLiteral("srcToHDFirstButton")),
    };
}

}  // namespace

QWidget* buildCopySourceArea(CDCopyWinCtlr& owner, QWidget* parent) {
    return BuildSourceArea(owner, parent);
}

const std::vector<Outlet>& copySourceAreaOutlets() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it.
    static const std::vector<Outlet> outlets = SourceAreaOutlets();
    return outlets;
}

void registerCopyWindowLayout() {
    platform::kit::LayoutRegistry& registry = platform::kit::LayoutRegistry::shared();
    // Makes repeated calls harmless: a second one leaves the existing entry alone.
    if (registry.contains(kCopyWindowLayout))
        return;
    registry.add(
        kCopyWindowLayout, copySourceAreaOutlets(), [](platform::kit::WindowController& owner) {
            // The registry hands over the base controller type. The reference cast throws
            // std::bad_cast for any other controller, before a window is built.
            auto& copy = dynamic_cast<CDCopyWinCtlr&>(owner);
            auto window = buildProjectWindow(owner, GuiString(GuiKey("CD Copy Title")), {});
            // Unchecked cast: it relies on buildProjectWindow giving its window a QVBoxLayout.
            auto* column = static_cast<QVBoxLayout*>(window->layout());
            // Index 0 places the source area above what the project window already holds.
            column->insertWidget(0, BuildSourceArea(copy, window.get()), 1);
            return window;
        });
}

}  // namespace gui
