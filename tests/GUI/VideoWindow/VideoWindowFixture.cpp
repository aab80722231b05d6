/*
 * Drives a Video CD or Super Video CD window for the tests: it makes the media files, feeds them
 * in as drags or through the Add panel's end handler, and reads back titles and notifications.
 * NewWindow comes first, because adding movies and choosing a destination work on the window it
 * stores. Files go in after the call that offers them has returned, so the helpers that add or
 * drop wait for the fills before they return. A test can then check the rows straight away.
 */
#include "tests/GUI/VideoWindow/VideoWindowFixture.h"

#include <QFile>

#include <filesystem>

#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/MPEG/ScannerHelpers.h"
#include "tests/GUI/support/LayoutFills.h"

namespace videowindowtest {

using platform::kit::NotificationCenter;

// The observers capture `this`; left registered, a later notification would write into a fixture
// that is gone.
VideoWindowFixture::~VideoWindowFixture() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

gui::MovieDiscWinCtlr& VideoWindowFixture::NewWindow(bool superVideoCD) {
    if (superVideoCD)
        window = OpenWindow<gui::SVCDWinCtlr>();
    else
        window = OpenWindow<gui::VCDWinCtlr>();
    // Observers are bound to one table view, so each new window needs them registered afresh.
    Observe();
    return *window;
}

void VideoWindowFixture::Observe() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Removing first keeps a second call from counting a notification twice, and clearing the
    // names starts the count at zero for the new window.
    center.removeObserver(this);
    posted_.clear();
    for (const QString& name :
         {gui::PYQ_VCDMovieAddedNotification, gui::PYQ_LayoutChangedNotification,
          gui::PYQ_AudioTooManyTracksNotification, gui::PYQ_VCDInvalidVideoFileDroppedNotification})
        center.addObserver(this, name, &View(),
                           [this](const platform::kit::Notification& n) { posted_ << n.name; });
}

QString VideoWindowFixture::VideoCDMovie(double seconds) {
    return QString::fromStdString(mpegtest::FfmpegStream("pal-vcd", seconds).string());
}

QString VideoWindowFixture::SuperVideoCDMovie(double seconds) {
    return QString::fromStdString(mpegtest::FfmpegStream("pal-svcd", seconds).string());
}

QString VideoWindowFixture::Mp3File(const char* name) {
    const std::string path = (dir.Path() / name).string();
    // A one-second sine tone. Without standard input ffmpeg can't stop to ask, and -y lets it
    // replace a file of the same name.
    const auto made = isotest::RunTool({"ffmpeg", "-nostdin", "-v", "fatal", "-y", "-f", "lavfi",
                                        "-i", "sine=duration=1", "-f", "mp3", path});
    EXPECT_EQ(made.exitCode, 0) << made.errors;
    return QString::fromStdString(path);
}

QString VideoWindowFixture::CopyOf(const QString& movie, const char* name) {
    const std::filesystem::path target = dir.Path() / name;
    // Lets a name carry a folder, such as "good/clip.mpg".
    std::filesystem::create_directories(target.parent_path());
    const QString path = QString::fromStdString(target.string());
    // QFile::copy doesn't overwrite, so an older file of that name has to go first.
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(movie, path)) << name;
    return path;
}

std::unique_ptr<QMimeData> VideoWindowFixture::FilesDrag(const QStringList& paths) {
    platform::kit::Pasteboard pasteboard;
    pasteboard.setFilenames(paths);
    return pasteboard.mimeData();
}

std::unique_ptr<QMimeData> VideoWindowFixture::RowsDrag(gui::VCDLayoutCtlr& from,
                                                        const QList<int>& rows) {
    platform::kit::Pasteboard pasteboard;
    // The table itself writes the rows, so the drag carries what a real one from `from` would.
    EXPECT_TRUE(from.tableViewWriteRowsToPasteboard(*from.tableView(), rows, pasteboard));
    return pasteboard.mimeData();
}

unsigned VideoWindowFixture::Validate(gui::VCDLayoutCtlr& to, const QMimeData& data, int row) {
    const platform::kit::DraggingInfo info(data);
    // Above proposes a place between rows, not a drop onto a row.
    return to.tableViewValidateDropProposedRowProposedDropOperation(
        *to.tableView(), info, row, platform::kit::DropOperation::Above);
}

bool VideoWindowFixture::Drop(gui::VCDLayoutCtlr& to, const QMimeData& data, int row) {
    // Goes in through the view's adapter, as a drop from Qt does, whereas AddMovies calls the
    // table's drop method directly. The empty parent index means the top level.
    const bool taken = to.tableView()->adapter()->dropMimeData(&data, Qt::CopyAction, row, 0, {});
    // Dropped files go in on later turns, and what they tell shows once the fill's sheet is
    // gone.
    EXPECT_TRUE(testsupport::WaitForLayoutFills());
    auto* shown = dynamic_cast<platform::kit::Window*>(to.tableView()->window());
    // If the view is in no window of this kind, there is no sheet to wait for and the wait ends at
    // once.
    Until([shown] { return shown == nullptr || shown->attachedSheet() == nullptr; },
          "the drop's sheets gone");
    return taken;
}

void VideoWindowFixture::AddMovies(const QStringList& paths) {
    // On the whole table, as the Add panel's folder walk adds: in order, at the end.
    const auto drag = FilesDrag(paths);
    EXPECT_TRUE(Table().tableViewAcceptDropRowDropOperation(
        View(), platform::kit::DraggingInfo(*drag), -1, platform::kit::DropOperation::On));
    EXPECT_TRUE(testsupport::WaitForLayoutFills());
    Until([this] { return window->window()->attachedSheet() == nullptr; },
          "the drop's sheets gone");
}

void VideoWindowFixture::AddThroughPanel(const QStringList& paths) {
    // Calls the handler as if the panel had been closed with OK, so no panel appears. It waits for
    // the fills but not for sheets.
    window->openVideoPanelDidEndLayout(paths, platform::kit::kOKButton);
    EXPECT_TRUE(testsupport::WaitForLayoutFills());
}

QStringList VideoWindowFixture::Titles() {
    QStringList titles;
    FS_List* list = Table().listData();
    for (uint32_t i = 0; list != nullptr && i < SizeOfList(list); ++i)
        titles << QString::fromUtf8(GetTitleNode(NodeAtIndex(list, static_cast<uint32_t>(i))));
    return titles;
}

// Counts since the last Observe, and only the four names registered there.
int VideoWindowFixture::Posted(const QString& name) const {
    return static_cast<int>(posted_.count(name));
}

void VideoWindowFixture::ChooseDestination(deviceRef writer) {
    auto* popUp =
        window->outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    const gui::DeviceListManager& drives = *gui::updatedDeviceList();
    const int index = writer == kImageFileDeviceRef ? drives.indexOfCDImageWriter()
                                                    : drives.getIndexOfDeviceByRef(writer);
    // The pop-up leaves out unsupported drives and ISO image writers, so a device's index is not
    // its item number. Counting the listed drives before it gives the item: for index 2, with
    // drive 0 listed and drive 1 unsupported, the item is 1.
    int item = 0;
    for (int i = 0; i < index; ++i)
        item += drives.isSupportedDrive(i) && !drives.isISOImageWriter(i) ? 1 : 0;
    popUp->selectItemAtIndex(item);
    // The window's action is called directly with the pop-up as sender, so the choice takes effect
    // before this returns.
    window->LayoutUpdateDrive(popUp);
}

}  // namespace videowindowtest
