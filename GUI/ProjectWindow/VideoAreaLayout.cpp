/*
 * Builds the video layout area, a table above a row of totals and buttons, together with a preview
 * drawer attached to the left edge of the window. The builders give the widgets object names, and
 * videoLayoutAreaOutlets() answers those names paired with the widget types expected under them.
 * Both sides must stay in step: a name or type changed in a builder has to change in the list as
 * well.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {
namespace {

using platform::kit::Outlet;

// Read by both the outlet list and the drawer builder, so a preview label added here reaches both.
constexpr const char* kPreviewFields[] = {"previewTitleField",     "previewDurationField",
                                          "previewFileInfoField",  "previewFrameRateField",
                                          "previewFrameSizeField", "previewAspectField"};

ProjectOutlets VideoAreaOutlets() {
    ProjectOutlets outlets{
        Outlet::of<platform::kit::TableView>(QStringLiteral("vcdLayoutView")),
        Outlet::of<QPushButton>(QStringLiteral("removeVideoTrackButton")),
        Outlet::of<QPushButton>(QStringLiteral("videoOptionsButton")),
        Outlet::of<QLabel>(QStringLiteral("numVideoItemsField")),
        Outlet::of<QLabel>(QStringLiteral("totalTimeField")),
        Outlet::of<platform::kit::Drawer>(QStringLiteral("videoPreviewDrawer")),
        Outlet::of<QWidget>(QStringLiteral("previewContentView")),
        Outlet::of<QWidget>(QStringLiteral("moviePreview")),
    };
    // Adds the six preview labels to the eight outlets above, fourteen in all.
    for (const char* field : kPreviewFields)
        outlets.push_back(Outlet::of<QLabel>(QString::fromLatin1(field)));
    return outlets;
}

// The window is looked up once, here, so `parent` should already sit in its final window; moving
// it later does not move the drawer along.
void PreviewDrawer(QWidget* parent) {
    auto* drawer = platform::kit::named(
        new platform::kit::Drawer(parent->window(), platform::kit::Drawer::Edge::Left),
        QStringLiteral("videoPreviewDrawer"));
    auto* content = platform::kit::named(new QWidget(drawer), QStringLiteral("previewContentView"));
    // The constructor installs the layout on `content`; without it content->layout() on the next
    // line would be null.
    new QVBoxLayout(content);
    content->layout()->addWidget(
        platform::kit::named(new QWidget(content), QStringLiteral("moviePreview")));
    const QString title = GuiString(GuiKey("Preview Title"));
    for (const char* field : kPreviewFields)
        newField(content, QString::fromLatin1(field), title);
    drawer->setContentView(content);
}

}  // namespace

const ProjectOutlets& videoLayoutAreaOutlets() {
    // Built on the first call and then shared, so the reference stays valid for later callers.
    static const ProjectOutlets outlets = VideoAreaOutlets();
    return outlets;
}

QWidget* buildVideoLayoutArea(BaseLayoutWinCtlr& /*owner*/, QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("videoLayoutArea"));
    auto* column = new QVBoxLayout(area);
    const QString title = GuiString(GuiKey("Video Layout Tab"));
    // The stretch of 1 gives spare height to the table, while the totals row, added with none,
    // keeps its own.
    column->addWidget(platform::kit::named(new platform::kit::TableView(area),
                                           QStringLiteral("vcdLayoutView"), title),
                      1);
    auto* totals = new QWidget(area);
    new QHBoxLayout(totals);
    newField(totals, QStringLiteral("numVideoItemsField"), title);
    newField(totals, QStringLiteral("totalTimeField"), title);
    newButton(totals, QStringLiteral("removeVideoTrackButton"), GuiString(GuiKey("Delete")));
    newButton(totals, QStringLiteral("videoOptionsButton"), GuiString(GuiKey("Preview Title")));
    column->addWidget(totals);
    PreviewDrawer(area);
    return area;
}

}  // namespace gui
