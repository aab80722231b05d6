/*
 * Builds the audio tab of the project window and lists the outlets it provides. The area stacks a
 * header with disc title and filter, the track table, the movie view and a row with totals and the
 * delete button. The options drawer is built along with it but hangs on the enclosing window
 * rather than in the column. Each listed outlet pairs a widget type with an object name given by
 * the builders below, so list and builders have to change together.
 */
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {

using platform::kit::Outlet;

// Built on the first call and shared by later ones, so the returned reference stays valid until
// the program exits.
const ProjectOutlets& audioLayoutAreaOutlets() {
    static const ProjectOutlets outlets{
        Outlet::of<platform::kit::TableView>(QStringLiteral("audioLayoutView")),
        Outlet::of<QPushButton>(QStringLiteral("removeAudioTrackButton")),
        Outlet::of<platform::kit::PopUpButton>(QStringLiteral("audioFilterButton")),
        Outlet::of<platform::kit::TextField>(QStringLiteral("audioTitleField")),
        Outlet::of<QLabel>(QStringLiteral("numAudioTracksField")),
        Outlet::of<QLabel>(QStringLiteral("totalTimeField")),
        Outlet::of<QWidget>(QStringLiteral("movieViewObject")),
        Outlet::of<platform::kit::Drawer>(QStringLiteral("audioOptionsDrawer")),
        Outlet::of<QCheckBox>(QStringLiteral("Audio_Option_SwapToHardDriveSwitch")),
        Outlet::of<QCheckBox>(QStringLiteral("Audio_Option_VolumeBalanceSwitch")),
    };
    return outlets;
}

namespace {

// The drawer attaches to the window that `parent` belongs to at this moment, so `parent` has to
// sit inside the project window already; a widget without a parent would be taken as the window
// itself.
void AudioOptionsDrawer(BaseLayoutWinCtlr& owner, QWidget* parent) {
    auto* drawer = platform::kit::named(
        new platform::kit::Drawer(parent->window(), platform::kit::Drawer::Edge::Right),
        QStringLiteral("audioOptionsDrawer"));
    auto* content = new QWidget(drawer);
    // A layout constructed with a widget installs itself on that widget, which is why the pointer
    // isn't kept.
    new QVBoxLayout(content);
    QCheckBox* swap = newSwitch(content, QStringLiteral("Audio_Option_SwapToHardDriveSwitch"),
                                GuiString(GuiKey("Copy Tracks To Disk")));
    platform::kit::setAction(swap, projectAction(owner, &BaseLayoutWinCtlr::ALtoggleSwapToHDMode));
    newSwitch(content, QStringLiteral("Audio_Option_VolumeBalanceSwitch"),
              GuiString(GuiKey("Volume Balancing")));
    drawer->setContentView(content);
}

}  // namespace

// `parent` should already be in its final window, as the drawer made at the end looks that window
// up through the new area.
QWidget* buildAudioLayoutArea(BaseLayoutWinCtlr& owner, QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("audioLayoutArea"));
    auto* column = new QVBoxLayout(area);
    const QString title = GuiString(GuiKey("Audio Layout Tab"));
    // Created without a parent: the column takes ownership in addLayout below, while the header's
    // widgets belong to `area` from the start.
    auto* header = new QHBoxLayout();
    auto* discTitle =
        platform::kit::named(new platform::kit::TextField(area), QStringLiteral("audioTitleField"),
                             GuiString(GuiKey("CD-Text Title")));
    // The stretch of 1 gives the title field the spare width; the filter, added without one, keeps
    // to its own size.
    header->addWidget(discTitle, 1);
    auto* filter = platform::kit::named(new platform::kit::PopUpButton(area),
                                        QStringLiteral("audioFilterButton"),
                                        GuiString(GuiKey("File Filter Label")));
    filter->addItemWithTitle(QStringLiteral("-"));  // replaced by the filter list on load
    header->addWidget(filter);
    column->addLayout(header);
    auto* table = platform::kit::named(new platform::kit::TableView(area),
                                       QStringLiteral("audioLayoutView"), title);
    // The only row with a stretch factor, so the table takes the extra height when the window
    // grows.
    column->addWidget(table, 1);
    auto* movie = platform::kit::named(new QWidget(area), QStringLiteral("movieViewObject"));
    column->addWidget(movie);
    auto* totals = new QWidget(area);
    new QHBoxLayout(totals);
    newField(totals, QStringLiteral("numAudioTracksField"), title);
    newField(totals, QStringLiteral("totalTimeField"), title);
    newButton(totals, QStringLiteral("removeAudioTrackButton"), GuiString(GuiKey("Delete")));
    column->addWidget(totals);
    AudioOptionsDrawer(owner, area);
    return area;
}

}  // namespace gui
