#include "GUI/PlayListImport/PlayListImportAction.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/PlayListImport/PlayListDocument.h"
#include "GUI/PlayListImport/PlayListImport.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"

namespace gui {
namespace {

// Why `path` gave no play list: what kept it from being read, naming the file, or that it is
// none.
QString InvalidPlayListMessage(const QString& path, platform::OutsideFileError error) {
    switch (error) {
        case platform::OutsideFileError::NotRegularFile:
            return platform::kit::format(GuiString(GuiKey("Playlist Not A Regular File")), path);
        case platform::OutsideFileError::TooLarge:
            return platform::kit::format(GuiString(GuiKey("Playlist Too Large")),
                                         path, kLargestPlayList >> 20);
        default:
            return platform::kit::format(GuiString(GuiKey("Not A Valid Playlist!")), path);
    }
}

// The rows of the list at `path` that gave no entry, each named by its number.
LeftOutFiles UnreadRows(const QString& path, const PlayListLeftOut& leftOut) {
    LeftOutFiles rows;
    for (const size_t row : leftOut.unreadRows)
        rows.push_back({platform::kit::format(GuiString(GuiKey("Playlist Row")), path, row),
                        LeftOutReason::kOther, GuiString(GuiKey("Playlist Row Unreadable"))});
    return rows;
}

void ShowInvalidPlayList(const QString& message, const QString& details = {}) {
    platform::kit::Alert::runModal(platform::kit::AlertStyle::Informational,
                                   GuiString(GuiKey("Invalid Playlist")), message,
                                   {GuiString(GuiKey("OK"))}, details);
}

void OpenPlayList(const QString& path, const PlayListReading& reading,
                  const std::function<std::shared_ptr<void>()>& prepared) {
    if (!reading.list) {
        ShowInvalidPlayList(InvalidPlayListMessage(path, reading.readError));
        return;
    }
    const PlayListLeftOut& leftOut = reading.leftOut;
    const LeftOutFiles unread = UnreadRows(path, leftOut);
    // A list of rows none of which can be read is no play list to open.
    if (reading.list->empty() && leftOut.notKept == 0 && leftOut.unreadCount > 0) {
        ShowInvalidPlayList(
            withLeftOutLines(
                platform::kit::format(GuiString(GuiKey("Playlist Holds No Readable Track")), path),
                unread, leftOut.unreadCount),
            allLeftOutLines(unread));
        return;
    }
    platform::kit::Document* document =
        platform::kit::DocumentController::shared().openUntitledDocumentOfType(
            QStringLiteral("Audio CD"), true);
    if (auto* audio = dynamic_cast<PlayListDocument*>(document)) {
        const std::shared_ptr<void> held = prepared ? prepared() : nullptr;
        audio->loadPlayList(*reading.list, unread, leftOut.unreadCount, leftOut.notKept);
    }
}

}  // namespace

void importPlaylist() {
    // The menu's own event is over before the modal panel waits.
    QTimer::singleShot(0, qApp, [] {
        platform::kit::OpenPanel panel;
        panel.setAllowedFileTypes({QStringLiteral("txt"), QStringLiteral("xml")});
        panel.setCanChooseFiles(true);
        panel.setCanChooseDirectories(false);
        panel.setAllowsMultipleSelection(false);
        if (panel.runModal() == platform::kit::kOKButton)
            importPlayListFile(panel.filename());
    });
}

void importPlayListFile(const QString& path, std::function<void()> done) {
    const PlayListFormat format = playListFormatOf(path);
    if (format == PlayListFormat::None) {
        // A file of a kind no reader takes (typed into the panel) is no play list either.
        OpenPlayList(path, PlayListReading{}, {});
        if (done)
            done();
        return;
    }
    // A list of tens of megabytes takes a while to read and to look through: the window goes
    // on meanwhile.
    platform::kit::detachThread([path, format, done = std::move(done)] {
        auto reading = std::make_shared<PlayListReading>(readPlayListForImport(path, format));
        std::function<std::shared_ptr<void>()> prepared;
        if (const PlayListPreparer prepare = playListPreparer(); prepare && reading->list)
            prepared = prepare(*reading->list);
        platform::kit::performOnMainThread(
            [path, reading, prepared, done] {
                OpenPlayList(path, *reading, prepared);
                if (done)
                    done();
            },
            false);
    });
}

}  // namespace gui
