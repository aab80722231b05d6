// Editing of the video track table and its preview: adding MPEG files of the window's MPEG
// version, removal, the count and playing time, and the preview drawer.

#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "Engine/MPEG/MU_MPEG.h"
#include "Engine/MPEG/VideoTrackInfo.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Editing/DataOutlineHelpers.h"
#include "GUI/ProjectWindow/Editing/VideoScans.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Multimedia/PreviewPlayer.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"

namespace gui {

using platform::kit::Drawer;
using platform::kit::Notification;
using platform::kit::TableView;

namespace {

constexpr const char* kPreviewFields[] = {"previewTitleField",     "previewFileInfoField",
                                          "previewFrameSizeField", "previewFrameRateField",
                                          "previewDurationField",  "previewAspectField"};
// The most tracks a video disc takes.
constexpr uint32_t kMostVideoTracks = 98;

TableView* VideoTableOf(BaseLayoutWinCtlr& window) {
    return window.outlet<TableView>(QStringLiteral("vcdLayoutView"));
}

void PostVideo(BaseLayoutWinCtlr& window, const QString& name) {
    platform::kit::NotificationCenter::defaultCenter().post(
        name, static_cast<QObject*>(VideoTableOf(window)));
}

using dataoutline::SetEnabled;
using dataoutline::SetField;

const MU_MPEG_Info* InfoOf(FS_Node* node) {
    const auto* record = static_cast<const VideoTrackInfo*>(UsrData(node));
    return record != nullptr ? &record->mpegInfo : nullptr;
}

// The television standard of a Video CD or Super Video CD frame size; empty for others.
QString StandardOf(const MU_MPEG_Info& info) {
    const bool one = info.mpegVersion == 1;
    if (info.width == (one ? 352 : 480) && info.height == (one ? 240 : 480))
        return QStringLiteral("NTSC");
    if (info.width == (one ? 352 : 480) && info.height == (one ? 288 : 576))
        return QStringLiteral("PAL");
    return {};
}

QString AspectOf(uint8_t code) {
    switch (code) {
        case 1:
            return QStringLiteral("1:1 VGA");
        case 2:
            return QStringLiteral("4:3 TV");
        case 3:
            return QStringLiteral("16:9 TV");
        case 4:
            return QStringLiteral("2.21:1 Cinema");
        default:
            return QStringLiteral("Unknown");
    }
}

// The picture of the preview, made when the first preview needs it (the media system starts
// with it).
QWidget* MovieView(BaseLayoutWinCtlr& window) {
    auto* movie = window.outlet<QWidget>(QStringLiteral("moviePreview"));
    if (movie == nullptr)
        return nullptr;
    const QString name = QStringLiteral("movieVideoWidget");
    if (auto* view = movie->findChild<QWidget*>(name))
        return view;
    QWidget* view = platform::kit::makeVideoView(movie);
    if (view == nullptr)
        return nullptr;
    view->setObjectName(name);
    if (auto* column = qobject_cast<QBoxLayout*>(movie->layout()))
        column->insertWidget(0, view, 1);
    return view;
}

// Whole seconds after adding `delta`, never below 0.
uint64_t WholeSeconds(uint64_t total, double delta) {
    return static_cast<uint64_t>(std::max(0.0, std::trunc(static_cast<double>(total) + delta)));
}

}  // namespace

// ---- adding ----

void BaseLayoutWinCtlr::VLaddVideoTrack(QObject* /*sender*/) {
    BeginLayoutOpenPanel(VYRUtils::videoFilterTypes(videoFilterType),
                         &BaseLayoutWinCtlr::openVideoPanelDidEndLayout);
}

void BaseLayoutWinCtlr::openVideoPanelDidEndLayout(const QStringList& paths, int returnCode) {
    if (returnCode != platform::kit::kOKButton || videoModel() == nullptr ||
        VLgetVideoListRef() == nullptr || layoutIsBusy() ||
        layoutfill::LayoutFiller::isFilling(window()))
        return;
    cancelConvert = false;
    // The folders are walked and the movies opened and scanned on the adding's worker; the
    // main thread adds them in the order chosen with those readings.
    auto refused = std::make_shared<bool>(false);
    layoutfill::LayoutFiller::Adding adding;
    adding.readsAhead = [](const QString&) { return false; };
    adding.addPath = [this, refused](const QString& path) {
        return AddVideoPanelPath(path, *refused);
    };
    adding.finish = [this, refused] {
        ReportVideoPanelLeftOut(*refused);
        VLrefreshVideo();
    };
    adding.layoutTakes = [this] {
        return !layoutIsBusy() && videoModel() != nullptr && VLgetVideoListRef() != nullptr;
    };
    adding.also = videoModel()->chosenFilesAhead(paths);
    layoutFiller_ = layoutfill::LayoutFiller::Add(paths, std::move(adding),
                                                  layoutfill::FillSheet::of(window()),
                                                  [this] { return cancelConvert.load(); });
}

void BaseLayoutWinCtlr::ReportVideoPanelLeftOut(bool& refused) {
    if (std::exchange(refused, false))
        PostVideo(*this, PYQ_VCDInvalidVideoFileDroppedNotification);
    if (VideoListModel* model = videoModel())
        model->reportLeftOut();
}

bool BaseLayoutWinCtlr::AddVideoPanelPath(const QString& path, bool& refused) {
    VideoListModel* model = videoModel();
    FS_List* list = VLgetVideoListRef();
    if (SizeOfList(list) >= kMostVideoTracks) {
        ReportVideoPanelLeftOut(refused);
        PostVideo(*this, PYQ_AudioTooManyTracksNotification);
        VLrefreshVideo();
        return false;
    }
    theFilePath = path;
    if (model->isFolder(path)) {
        model->recursiveAddNodeChildrenRow(path, 0);
        return true;
    }
    // What the table leaves out is named once the adding ends.
    if (!model->takesChosenFile(path))
        return true;
    // A table that takes every file leaves the scan to this check.
    if (mpegVersionOfFile(path) != (currentLayoutType == kLayoutSVCD ? 2 : 1)) {
        refused = true;
        return true;
    }
    FS_Node* node = initNode(platform::kit::nativePath(path).constData(),
                             platform::kit::nativePath(QFileInfo(path).fileName()).constData(),
                             nullptr, false);
    AppendItem(list, node);
    model->setupNodeInfo(node);
    ++numTracks;
    PostVideo(*this, PYQ_LayoutChangedNotification);
    PostVideo(*this, PYQ_VCDMovieAddedNotification);
    return true;
}

// ---- removing and counting ----

void BaseLayoutWinCtlr::VLremoveVideoTrack(QObject* /*sender*/) {
    TableView* table = VideoTableOf(*this);
    FS_List* list = VLgetVideoListRef();
    if (table == nullptr || list == nullptr || layoutIsBusy())
        return;
    SetEnabled(*this, "removeVideoTrackButton", false);
    QList<int> rows = table->selectedRowIndexes();
    if (!rows.isEmpty()) {
        std::sort(rows.rbegin(), rows.rend());
        table->deselectAll();
        // Also for the only track: the document must know it changed.
        PostVideo(*this, PYQ_LayoutChangedNotification);
        for (int row : rows) {
            FS_Node* node = NodeAtIndex(list, static_cast<uint32_t>(row));
            if (node == nullptr)
                continue;
            const MU_MPEG_Info* info = InfoOf(node);
            const double duration = info != nullptr ? info->duration : 0;
            DeleteItemAt(list, static_cast<uint32_t>(row));
            if (numTracks > 0)
                --numTracks;
            if (info != nullptr)
                totalTimeInSeconds = WholeSeconds(totalTimeInSeconds, -duration);
        }
        table->reloadData();
    }
    VLrefreshVideo();
}

void BaseLayoutWinCtlr::VLupdateVideoTrackInfo(const Notification& /*notification*/) {
    FS_List* list = VLgetVideoListRef();
    numTracks = 0;
    totalTimeInSeconds = 0;
    for (uint32_t i = 0; list != nullptr && i < SizeOfList(list); ++i) {
        ++numTracks;
        if (const MU_MPEG_Info* info = InfoOf(NodeAtIndex(list, static_cast<uint32_t>(i))))
            totalTimeInSeconds = WholeSeconds(totalTimeInSeconds, info->duration);
    }
    if (TableView* table = VideoTableOf(*this))
        table->reloadData();
    VLrefreshVideo();
}

void BaseLayoutWinCtlr::VLrefreshVideo() {
    SetField(*this, "numVideoItemsField",
             numTracks > 0 ? QString::number(numTracks) : QStringLiteral("0"));
    if (VideoListModel* model = videoModel())
        SetField(*this, "totalTimeField",
                 model->secondsToTimeString(static_cast<double>(totalTimeInSeconds)));
    if (TableView* table = VideoTableOf(*this))
        table->reloadData();
}

void BaseLayoutWinCtlr::VLloadNewVideoList(FS_List* list) {
    if (VideoListModel* model = videoModel())
        model->setListData(list);
}

FS_List* BaseLayoutWinCtlr::VLgetVideoListRef() {
    VideoListModel* model = videoModel();
    return model != nullptr ? model->listData() : nullptr;
}

// ---- preview ----

void BaseLayoutWinCtlr::VLtableViewSelectionDidChange(const Notification* /*notification*/) {
    TableView* table = VideoTableOf(*this);
    VideoListModel* model = videoModel();
    if (table == nullptr || model == nullptr)
        return;
    const int selected = table->numberOfSelectedRows();
    for (const char* button : {"removeVideoTrackButton", "videoOptionsButton", "convertButton"})
        SetEnabled(*this, button, selected > 0);
    const QString path = model->currentPath();
    if (selected != 1 || path.isEmpty()) {
        if (auto* drawer = outlet<Drawer>(QStringLiteral("videoPreviewDrawer")))
            drawer->close();
        if (moviePlayer_ != nullptr)
            moviePlayer_->setFile(QString());
        SetEnabled(*this, "videoOptionsButton", false);
        for (const char* field : kPreviewFields)
            SetField(*this, field, QString());
        return;
    }
    theFilePath = path;
    if (moviePlayer_ == nullptr) {
        moviePlayer_ = std::make_shared<platform::kit::PreviewPlayer>();
        moviePlayer_->setVideoOutput([this] { return MovieView(*this); });
    }
    moviePlayer_->setFile(path);
    SetField(*this, "previewTitleField", QFileInfo(path).fileName());
    FS_Node* node = NodeAtIndex(VLgetVideoListRef(), static_cast<uint32_t>(table->selectedRow()));
    if (node == nullptr) {
        SetField(*this, "previewFileInfoField", QString());
        return;
    }
    const MU_MPEG_Info* info = InfoOf(node);
    if (info == nullptr)
        return;
    SetField(*this, "previewFileInfoField",
             QStringLiteral("%1 (%2)").arg(
                 info->mpegVersion == 1 ? QStringLiteral("MPEG-1") : QStringLiteral("MPEG-2"),
                 VYRUtils::bytesToString(info->fileSize)));
    SetField(*this, "previewFrameSizeField",
             QStringLiteral("%1x%2 %3").arg(info->width).arg(info->height).arg(StandardOf(*info)));
    SetField(*this, "previewFrameRateField", QString::asprintf("%4.2ffps", info->frameRate));
    SetField(*this, "previewDurationField", model->secondsToTimeString(info->duration));
    SetField(*this, "previewAspectField", AspectOf(info->aspectRatio));
}

void BaseLayoutWinCtlr::doubleVideoAction(QObject* /*sender*/) {
    TableView* table = VideoTableOf(*this);
    auto* drawer = outlet<Drawer>(QStringLiteral("videoPreviewDrawer"));
    if (table == nullptr || drawer == nullptr || table->numberOfSelectedRows() != 1)
        return;
    drawer->setEdge(Drawer::Edge::Left);
    drawer->open();
    SetEnabled(*this, "videoOptionsButton", true);
    if (moviePlayer_ != nullptr)
        moviePlayer_->play();
}

void BaseLayoutWinCtlr::VLtoggleVideoOptions(QObject* /*sender*/) {
    auto* drawer = outlet<Drawer>(QStringLiteral("videoPreviewDrawer"));
    if (drawer == nullptr)
        return;
    if (drawer->state() == Drawer::State::Open) {
        drawer->close();
    } else {
        drawer->setEdge(Drawer::Edge::Left);
        drawer->open();
    }
}

// The preview's volume (0 to 255) outlives the drawer's closing.
void BaseLayoutWinCtlr::VLDrawerClosing(const Notification& /*notification*/) {
    if (moviePlayer_ == nullptr || moviePlayer_->file().isEmpty())
        return;
    currentMovieVolume = static_cast<uint16_t>(std::lround(moviePlayer_->volume() * 255));
    moviePlayer_->stop();
}

void BaseLayoutWinCtlr::VLDrawerOpening(const Notification& /*notification*/) {
    if (moviePlayer_ != nullptr)
        moviePlayer_->setVolume(currentMovieVolume / 255.0);
    if (auto* slider = outlet<QSlider>(QStringLiteral("previewVolumeSlider"))) {
        const QSignalBlocker quiet(slider);
        slider->setValue(currentMovieVolume);
    }
}

void BaseLayoutWinCtlr::VLDrawerOpened(const Notification& notification) {
    VLDrawerOpening(notification);
}

void BaseLayoutWinCtlr::setPreviewVolume(int volume) {
    currentMovieVolume = static_cast<uint16_t>(std::clamp(volume, 0, 255));
    if (moviePlayer_ != nullptr)
        moviePlayer_->setVolume(currentMovieVolume / 255.0);
}

// ---- alerts ----

void BaseLayoutWinCtlr::VLtooManyVideoTracks(const Notification& notification) {
    // A project file's movies past the limit come named; an add's are refused before.
    const LeftOutFiles files = leftOutOfUserInfo(notification.userInfo);
    if (files.empty()) {
        ShowLayoutAlert(GuiKey("Too Many Tracks Title"), GuiKey("Too Many Video Tracks"));
        return;
    }
    ShowLayoutAlert(GuiKey("Too Many Tracks Title"),
                    withLeftOutLines(GuiString(GuiKey("Too Many Video Tracks")), files,
                                     leftOutTotalOfUserInfo(notification.userInfo)),
                    allLeftOutLines(files));
}

void BaseLayoutWinCtlr::invalidVideoFile(const Notification& notification) {
    const LeftOutFiles files = leftOutOfUserInfo(notification.userInfo);
    ShowLayoutAlert(GuiKey("Invalid Video Track(s)"),
                    withLeftOutLines(GuiString(GuiKey("Video Tracks Will NOT Be Added")), files,
                                     leftOutTotalOfUserInfo(notification.userInfo)),
                    allLeftOutLines(files));
}

}  // namespace gui
