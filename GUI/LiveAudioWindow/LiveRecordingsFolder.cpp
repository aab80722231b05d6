// Recordings are made in the temporary folder, which is emptied at quit and at launch. A
// saved project keeps them in a folder beside its file instead.
#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include "Engine/FileTree/FileTreeHandles.h"
#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/LiveAudioWindow/LiveAudioWinCtlr.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"

namespace gui {
namespace {

namespace fs = std::filesystem;

// `name` in `folder`, or "<base> 2.<suffix>", "<base> 3.<suffix>", ... when that is taken.
fs::path FreeNameIn(const fs::path& folder, const QString& name) {
    const QFileInfo info(name);
    for (int n = 1;; ++n) {
        const QString candidate =
            n == 1
                ? name
                : QStringLiteral("%1 %2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
        const fs::path path = folder / candidate.toStdString();
        std::error_code error;
        if (!fs::exists(fs::symlink_status(path, error)))
            return path;
    }
}

// Renames, or copies and removes across file systems; false with the source untouched.
bool MoveFile(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (!error)
        return true;
    if (error != std::errc::cross_device_link)
        return false;
    if (!fs::copy_file(from, to, fs::copy_options::none, error)) {
        fs::remove(to, error);
        return false;
    }
    fs::remove(from, error);
    return true;
}

// Points the track at its file's new place. Setting a node's path starts the node afresh, so
// its record and pause are taken out first and put back.
void Repoint(FS_Node* node, const fs::path& to) {
    void* record = UsrData(node);
    const int16_t pause = GetPauseLength(node);
    SetUserData(node, record, [](void*) {});  // the same block: kept, no longer released
    SetFullPathNameNode(node, to.c_str());
    SetUserData(node, record, ReleaseAudioTrackRecord);
    SetPauseLength(node, pause);
}

}  // namespace

QString LiveAudioWinCtlr::recordingsFolderFor(const QString& projectPath) {
    const QFileInfo project(projectPath);
    return project.absolutePath() + u'/' + project.completeBaseName() +
           QStringLiteral(" Recordings");
}

bool LiveAudioWinCtlr::keepRecordingsBeside(const QString& projectPath) {
    AudioLayoutCtlr* list = audioList();
    if (list == nullptr || list->listData() == nullptr || tmpFolderMgr == nullptr)
        return true;
    const fs::path folder = recordingsFolderFor(projectPath).toStdString();
    bool allKept = true;
    bool moved = false;
    for (uint32_t i = 0; i < SizeOfList(list->listData()); ++i) {
        FS_Node* node = NodeAtIndex(list->listData(), static_cast<uint32_t>(i));
        const char* path = node != nullptr ? GetFullPathNameNode(node) : nullptr;
        // A conversion or a CD copy is no recording: the project keeps the user's file.
        if (path == nullptr || OriginPathNode(node) != nullptr ||
            !tmpFolderMgr->isInsideTempFolder(QString::fromUtf8(path)))
            continue;
        std::error_code error;
        fs::create_directories(folder, error);
        const fs::path to = FreeNameIn(folder, QFileInfo(QString::fromUtf8(path)).fileName());
        if (error || !MoveFile(fs::path(path), to)) {
            allKept = false;
            continue;
        }
        Repoint(node, to);
        moved = true;
    }
    if (moved)
        list->reloadTable();
    if (!allKept) {
        platform::kit::Alert::beginSheet(window(), platform::kit::AlertStyle::Warning,
                                         GuiString(GuiKey("Recordings Not Kept Title")),
                                         GuiString(GuiKey("Recordings Not Kept")),
                                         {GuiString(GuiKey("OK"))}, [](int) {});
    }
    return allKept;
}

}  // namespace gui
