#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {
namespace {

using platform::kit::Outlet;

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
        Outlet::of<QPushButton>(QStringLiteral("addVideoTrackButton")),
    };
    for (const char* field : kPreviewFields)
        outlets.push_back(Outlet::of<QLabel>(QString::fromLatin1(field)));
    return outlets;
}

constexpr const char* kPreviewLabels[] = {
    GuiKey("Preview File"),       GuiKey("Preview Duration"),   GuiKey("Preview Format"),
    GuiKey("Preview Frame Rate"), GuiKey("Preview Frame Size"), GuiKey("Preview Aspect")};

void PreviewDrawer(BaseLayoutWinCtlr& owner, QWidget* parent) {
    auto* drawer = platform::kit::named(
        new platform::kit::Drawer(parent->window(), platform::kit::Drawer::Edge::Left),
        QStringLiteral("videoPreviewDrawer"));
    auto* content = platform::kit::named(new QWidget(drawer), QStringLiteral("previewContentView"));
    auto* movie = platform::kit::named(new QWidget(content), QStringLiteral("moviePreview"));
    movie->setMinimumSize(240, 200);
    auto* volume = platform::kit::named(new QSlider(Qt::Horizontal, movie),
                                        QStringLiteral("previewVolumeSlider"),
                                        GuiString(GuiKey("Preview Volume")));
    volume->setRange(0, 255);
    volume->setValue(owner.currentMovieVolume);
    QObject::connect(volume, &QSlider::valueChanged, volume,
                     [&owner](int value) { owner.setPreviewVolume(value); });
    auto* movieColumn = new QVBoxLayout(movie);
    movieColumn->setContentsMargins(0, 0, 0, 0);
    movieColumn->addStretch(1);  // the picture goes here once a preview needs it
    movieColumn->addWidget(volume);
    auto* facts = new QFormLayout();
    for (size_t i = 0; i < std::size(kPreviewFields); ++i) {
        const QString label = GuiString(kPreviewLabels[i]);
        facts->addRow(label, newField(content, QString::fromLatin1(kPreviewFields[i]), label));
    }
    auto* column = new QVBoxLayout(content);
    column->addWidget(movie, 1);
    column->addLayout(facts);
    drawer->setContentView(content);
}

}  // namespace

const ProjectOutlets& videoLayoutAreaOutlets() {
    static const ProjectOutlets outlets = VideoAreaOutlets();
    return outlets;
}

QWidget* buildVideoLayoutArea(BaseLayoutWinCtlr& owner, QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("videoLayoutArea"));
    auto* column = new QVBoxLayout(area);
    const QString title = GuiString(GuiKey("Video Layout Tab"));
    column->addWidget(platform::kit::named(new platform::kit::TableView(area),
                                           QStringLiteral("vcdLayoutView"), title),
                      1);
    auto* totals = new QWidget(area);
    new QHBoxLayout(totals);
    newField(totals, QStringLiteral("numVideoItemsField"), title);
    newField(totals, QStringLiteral("totalTimeField"), title);
    totals->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding));
    newButton(totals, QStringLiteral("addVideoTrackButton"), GuiString(GuiKey("Add")),
              projectAction(owner, &BaseLayoutWinCtlr::VLaddVideoTrack));
    newButton(totals, QStringLiteral("removeVideoTrackButton"), GuiString(GuiKey("Delete")),
              projectAction(owner, &BaseLayoutWinCtlr::VLremoveVideoTrack));
    newButton(totals, QStringLiteral("videoOptionsButton"), GuiString(GuiKey("Preview Title")),
              projectAction(owner, &BaseLayoutWinCtlr::VLtoggleVideoOptions));
    column->addWidget(totals);
    PreviewDrawer(owner, area);
    return area;
}

}  // namespace gui
