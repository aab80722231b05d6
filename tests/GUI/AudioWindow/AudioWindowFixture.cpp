#include "tests/GUI/AudioWindow/AudioWindowFixture.h"

#include <QDialog>
#include <QFileInfo>

#include "GUI/Documents/DocumentTypes.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/LayoutNotifications.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/GUI/ProjectWindow/AudioWindowTesting.h"

namespace audiowindowtest {

using platform::kit::DraggingInfo;
using platform::kit::DropOperation;
using platform::kit::NotificationCenter;

namespace {

const QString kListNotifications[] = {
    gui::PYQ_TracksAddedNotification,        gui::PYQ_LayoutChangedNotification,
    gui::PYQ_AudioTooManyTracksNotification, gui::PYQ_M4PTracksAddedNotification,
    gui::PYQ_InvalidAudioFileDroppedNotification, gui::PYQ_ConvertingAACToAIFFNotification,
    gui::PYQ_NoFreeSpaceNotification,
};

// The short name tests compare: "TracksAdded" for PYQ_TracksAddedNotification.
QString ShortName(const QString& name) {
    QString s = name;
    s.remove(QStringLiteral("PYQ_"));
    s.remove(QStringLiteral("Notification"));
    return s;
}

}  // namespace

AudioWindowFixture::AudioWindowFixture() {
    gui::registerProjectDocumentTypes();
    gui::tmpFolderMgr = std::make_unique<TempFolderMgr>(
        QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
}

AudioWindowFixture::~AudioWindowFixture() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (window != nullptr)
        Until([&] { return !window->isBusy() && platform::kit::liveWorkers() == 0; },
              "window idle");
    window.reset();
    platform::kit::Pasteboard::clearDrags();
    gui::tmpFolderMgr.reset();
}

gui::AudioWinCtlr& AudioWindowFixture::NewWindow() {
    window = OpenWindow<gui::AudioWinCtlr>();
    auto recording = std::make_unique<RecordingWorkers>(List());
    workers = recording.get();
    List().setWorkers(std::move(recording));
    for (const QString& name : kListNotifications)
        NotificationCenter::defaultCenter().addObserver(
            this, name, static_cast<QObject*>(List().tableView()),
            [this, name](const platform::kit::Notification&) { posted_ << ShortName(name); });
    return *window;
}

QString AudioWindowFixture::Tone(const std::string& name, double seconds) {
    return QString::fromStdString(projectwindowtest::SoxSine(dir.Path() / name, seconds, 0.3).string());
}

QString AudioWindowFixture::PathOf(const std::string& relative) const {
    return QString::fromStdString((dir.Path() / relative).string());
}

void AudioWindowFixture::FillTracks(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const QString path = PathOf(name);
        FS_Node* node = initNode(path.toUtf8().constData(),
                                 QFileInfo(path).fileName().toUtf8().constData(), nullptr, false);
        AppendItem(List().listData(), node);
        List().setupNodeInfo(node);
    }
    List().reloadTable();
}

std::unique_ptr<QMimeData> AudioWindowFixture::FilesDrag(const QStringList& paths) {
    platform::kit::Pasteboard pasteboard;
    pasteboard.setFilenames(paths);
    return pasteboard.mimeData();
}

std::unique_ptr<QMimeData> AudioWindowFixture::RowsDrag(gui::AudioLayoutCtlr& from,
                                                        const QList<int>& rows) {
    platform::kit::Pasteboard pasteboard;
    EXPECT_TRUE(from.tableViewWriteRowsToPasteboard(*from.tableView(), rows, pasteboard));
    return pasteboard.mimeData();
}

unsigned AudioWindowFixture::Validate(gui::AudioLayoutCtlr& list, const QMimeData& data, int row) {
    return list.tableViewValidateDropProposedRowProposedDropOperation(
        *list.tableView(), DraggingInfo(data), row, DropOperation::Above);
}

bool AudioWindowFixture::Drop(gui::AudioLayoutCtlr& list, const QMimeData& data, int row) {
    if (Validate(list, data, row) == platform::kit::kDragOperationNone)
        return false;
    // A drag that names a folder first goes to the whole table.
    const DraggingInfo info(data);
    const QStringList paths = info.draggingPasteboard().filenames().value_or(QStringList());
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir()) {
            row = -1;
            break;
        }
        if (VYRUtils::filterTestFilter(path, list.filterExtension()))
            break;
    }
    return list.tableViewAcceptDropRowDropOperation(*list.tableView(), info, row,
                                                    DropOperation::Above);
}

QStringList AudioWindowFixture::Titles() {
    QStringList titles;
    FS_List* list = List().listData();
    for (uint32_t i = 0; i < SizeOfList(list); ++i)
        titles << QString::fromUtf8(GetTitleNode(NodeAtIndex(list, static_cast<uint16_t>(i))));
    return titles;
}

QStringList AudioWindowFixture::Posted() {
    QStringList posted;
    posted.swap(posted_);
    return posted;
}

uint32_t AudioWindowFixture::PlugAndLaunch(platform::emulator::RecorderModel model,
                                           std::shared_ptr<platform::emulator::Medium> medium) {
    const uint32_t ref = Plug(std::move(model), std::move(medium));
    Launch();
    WaitForDiscs();
    return ref;
}

bool AudioWindowFixture::Attached(const char* sheet) {
    return platform::kit::Sheet::isAttached(window->outlet<QDialog>(QString::fromLatin1(sheet)));
}

QPushButton* AudioWindowFixture::Button(const char* name) {
    return window->outlet<QPushButton>(QString::fromLatin1(name));
}

void AudioWindowFixture::ExpectIdle(deviceRef drive) {
    Until([&] { return !window->isBusy(); }, "window idle");
    EXPECT_EQ(DriveStatus(drive), gui::kDriveReady);
    EXPECT_FALSE(List().layoutIsBusy());
    EXPECT_FALSE(window->layoutsLockedForBurn());
    EXPECT_TRUE(window->outlet<QWidget>(QStringLiteral("layoutDstDriveButton"))->isEnabled());
    EXPECT_EQ(window->waitForThreadTimer, nullptr);
}

uint16_t AudioWindowFixture::DriveStatus(deviceRef drive) {
    return gui::updatedDeviceList()->statusOfDevice(drive);
}

}  // namespace audiowindowtest
