/*
 * Carries the shared steps of the audio track tests: opening a window, putting recording workers
 * and observers on its track list, filling the list, and playing drags into it. NewWindow passes
 * the list through Watch, on which later calls of Posted, LeftOut and Workers rely. Mixed-mode and
 * CD-Extra windows live in twin_, and once it is set, List and Shown answer with it instead of
 * window. Drop runs validation first and accepts at the row the table then shows, which may differ
 * from the one proposed.
 */
#include "tests/GUI/AudioWindow/AudioWindowFixture.h"

#include <QFileInfo>

#include <utility>

#include "GUI/MixedWindow/CDExtraWinCtlr.h"
#include "GUI/MixedWindow/MixedModeWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "tests/GUI/ProjectWindow/support/AudioWindowTesting.h"
#include "tests/GUI/support/LayoutFills.h"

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

const char* TrackWindowName(TrackWindow kind) {
    switch (kind) {
        case TrackWindow::kAudio:
            return "Audio";
        case TrackWindow::kMixedMode:
            return "MixedMode";
        case TrackWindow::kCDExtra:
            return "CDExtra";
    }
    return "";
}

QString TrackWindowDocumentType(TrackWindow kind) {
    switch (kind) {
        case TrackWindow::kAudio:
            return QStringLiteral("Audio CD");
        case TrackWindow::kMixedMode:
            return QStringLiteral("Mixed CD");
        case TrackWindow::kCDExtra:
            return QStringLiteral("CD Extra");
    }
    return {};
}

AudioWindowFixture::~AudioWindowFixture() {
    // The observers hold this, so they go first; a notification posted while the window winds down
    // would otherwise still write into a fixture being destroyed.
    NotificationCenter::defaultCenter().removeObserver(this);
    // Work in progress may still use the twin, so it is destroyed only after the window is idle
    // and no worker lives. The reset happens here, before the base fixture is torn down.
    if (twin_ != nullptr)
        Until([&] { return !twin_->isBusy() && platform::kit::liveWorkers() == 0; }, "window idle");
    twin_.reset();
}

gui::AudioWinCtlr& AudioWindowFixture::NewWindow() {
    window = OpenWindow<gui::AudioWinCtlr>();
    Watch(List());
    return *window;
}

gui::BaseLayoutWinCtlr& AudioWindowFixture::NewWindow(TrackWindow kind) {
    if (kind == TrackWindow::kAudio)
        return NewWindow();
    if (kind == TrackWindow::kMixedMode)
        twin_ = OpenWindow<gui::MixedModeWinCtlr>();
    else
        twin_ = OpenWindow<gui::CDExtraWinCtlr>();
    // twin_ has to be set by now, since List chooses the list to watch by it.
    Watch(List());
    return *twin_;
}

gui::BaseLayoutWinCtlr& AudioWindowFixture::Shown() {
    if (twin_ != nullptr)
        return *twin_;
    return *window;
}

void AudioWindowFixture::Watch(gui::AudioLayoutCtlr& list) {
    auto recording = std::make_unique<RecordingWorkers>(list);
    // The raw pointer is taken before the move, because the list owns the workers afterwards. It
    // stays good only while the list keeps them, and a later NewWindow points it at the new ones.
    workers = recording.get();
    list.setWorkers(std::move(recording));
    // Only notifications posted with this list's table as their object are recorded, so those of
    // another window's table stay out of posted_.
    for (const QString& name : kListNotifications)
        NotificationCenter::defaultCenter().addObserver(
            this, name, static_cast<QObject*>(list.tableView()),
            [this, name](const platform::kit::Notification& notification) {
                posted_ << ShortName(name);
                for (const gui::LeftOutFile& file : gui::leftOutOfUserInfo(notification.userInfo))
                    leftOut_.push_back(file);
            });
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
        // The title is the last part of the path, so "sub/a.wav" is listed as "a.wav".
        FS_Node* node = initNode(path.toUtf8().constData(),
                                 QFileInfo(path).fileName().toUtf8().constData(), nullptr, false);
        AppendItem(List().listData(), node);
        List().setupNodeInfo(node);
    }
    // The nodes were added to the list directly, without the table's knowledge, so it has to
    // reload before its rows are selected or dragged.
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
    // A refusal marks the test as failed but does not stop it, so the caller still gets mime data
    // to go on with.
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
    // At the row validation chose, where the table shows the drop.
    const DraggingInfo info(data);
    row = list.tableView()->dropTarget().row;
    const bool accepted = list.tableViewAcceptDropRowDropOperation(*list.tableView(), info, row,
                                                                   DropOperation::Above);
    // Waiting for the fills before returning lets a caller read Titles and Posted straight after
    // the drop.
    testsupport::WaitForLayoutFills();
    return accepted;
}

QStringList AudioWindowFixture::Titles() {
    QStringList titles;
    FS_List* list = List().listData();
    for (uint32_t i = 0; i < SizeOfList(list); ++i)
        titles << QString::fromUtf8(GetTitleNode(NodeAtIndex(list, static_cast<uint32_t>(i))));
    return titles;
}

QStringList AudioWindowFixture::Posted() {
    QStringList posted;
    // The swap leaves posted_ empty, so each call returns just what came in since the one before.
    posted.swap(posted_);
    return posted;
}

gui::LeftOutFiles AudioWindowFixture::LeftOut() {
    return std::exchange(leftOut_, {});
}

}  // namespace audiowindowtest
