// The encode map and queue of an MP3 CD: queueing new files, the outputs named for the encoding
// and the swap to and from them around a burn, the MP3-only switch and the clean-up of the
// outputs.

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "GUI/Mp3Layout/Mp3LayoutCtlr.h"
#include "GUI/Mp3Layout/Mp3LoadedLayouts.h"
#include "GUI/ProjectWindow/Audio/Mp3Queueing.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

namespace gui {
namespace {

QString LowerExtension(const QString& path) {
    return QFileInfo(path).suffix().toLower();
}

bool IsMp3Path(const char* path) {
    return path != nullptr && LowerExtension(QString::fromUtf8(path)) == QStringLiteral("mp3");
}

// Takes `path` as the node's source. Re-reading forgets the node's record without freeing it,
// so the record goes first; the icon is made again when next shown.
// The user's file a conversion stands for stays through the swaps: the project keeps it.
void TakeSource(FS_Node* node, const QString& path) {
    SetUserData(node, nullptr);
    RetakeSourceNode(node, platform::kit::nativePath(path).constData());
}

uint64_t SourceSize(FS_Node* node) {
    return dataActualSizeNode(node);
}

// An output named for a file, and its folder once empty; a path outside the temporary folders
// is never touched.
void RemoveOutput(const QString& path) {
    if (!path.isEmpty() && tmpFolderMgr != nullptr)
        tmpFolderMgr->removeTempFile(path);
}

template <class Visit>
void ForEachBelow(FS_Node* folder, Visit visit) {
    struct Context {
        Visit* visit;
    } context{&visit};
    uint16_t depth = 0;
    WalkAllNodeChildren(
        folder,
        [](FS_Node* node, int32_t*, void* raw, uint16_t, int32_t*) {
            (*static_cast<Context*>(raw)->visit)(node);
        },
        &context, &depth);
}

}  // namespace

bool Mp3LayoutCtlr::QueueForEncoding(FS_Node* node) {
    return queueForEncoding(*this, node);
}

void Mp3LayoutCtlr::ForgetEncodeEntries(FS_Node* node) {
    std::vector<FS_Node*> files;
    if (IsFolderNode(node) == 0)
        files.push_back(node);
    else
        ForEachBelow(node, [&files](FS_Node* item) {
            if (IsFolderNode(item) == 0)
                files.push_back(item);
        });
    forgetFiles(std::move(files));
}

void Mp3LayoutCtlr::Discard(FS_Node* node) {
    if (node == nullptr)
        return;
    ForgetEncodeEntries(node);
    termNode(node);
}

// ---- a tree read from a project ----

void Mp3LayoutCtlr::updateMp3Tree() {
    Mp3EncodeEntries entries = queueLoadedFiles(treeData_);
    encodeNodeDict_ = std::move(entries.outputs);
    nodesToEncodeArray_ = std::move(entries.queue);
    Reload();
}

// ---- the outputs and the swap ----

bool Mp3LayoutCtlr::giveOutputs() {
    std::vector<QString*> unnamed;
    uint64_t bytes = 0;
    for (auto& [node, output] : encodeNodeDict_) {
        if (!output.isEmpty())
            continue;
        unnamed.push_back(&output);
        bytes = std::min(bytes + dataActualSizeNode(node), UINT64_MAX / 2);
    }
    if (unnamed.empty())
        return true;
    // One folder for them all; the encoder makes each file.
    const QString folder =
        tmpFolderMgr != nullptr ? tmpFolderMgr->getTempFolderPathBySize(bytes) : QString();
    if (folder.isEmpty()) {
        Post(PYQ_NoFreeSpaceNotification);
        return false;
    }
    for (size_t i = 0; i < unnamed.size(); ++i)
        *unnamed[i] = QStringLiteral("%1/%2.mp3").arg(folder).arg(i + 1);
    return true;
}

void Mp3LayoutCtlr::swapDictWithTree() {
    if (encodeNodeDict_.empty() || (!swapped_ && !giveOutputs()))
        return;
    swapped_ = !swapped_;
    for (auto& [node, value] : encodeNodeDict_) {
        const QString current = platform::kit::pathText(GetFullPathNameNode(node));
        const QString other = value;
        value = current;
        TakeSource(node, current);
        const uint64_t before = SourceSize(node);
        TakeSource(node, other);
        const uint64_t size = SourceSize(node);
        const QString extension = LowerExtension(other);
        uint64_t shown = 0;
        if (extension.isEmpty() || extension == QStringLiteral("mp3"))
            shown = size != 0 ? size : before;
        else
            shown = size != 0 ? size / 10 : before;
        setDataSize(node, shown);
    }
    // Once for the whole swap: a reload a file made it quadratic.
    Reload();
    Post(PYQ_FilesAddedNotification);
    TreeInfo(treeData_, nullptr, nullptr, nullptr, nullptr, true);
    playList_.reload();
}

// ---- the MP3-only switch ----

void Mp3LayoutCtlr::setMp3FilterOn(bool on) {
    mp3FilterON_ = on;
    if (on) {
        removeNonMP3Files(GetRootTreeNode(treeData_));
        TreeInfo(treeData_, nullptr, nullptr, nullptr, nullptr, true);
    }
    Reload();
    playList_.reload();
}

void Mp3LayoutCtlr::removeNonMP3Files(FS_Node* folder) {
    std::vector<FS_Node*> gone;
    ForEachBelow(folder, [&gone](FS_Node* node) {
        // A queued file already carries its ".mp3" title and stays.
        if (IsFolderNode(node) == 0 && !IsMp3Path(GetTitleNode(node)))
            gone.push_back(node);
    });
    forgetFiles(gone);
    for (FS_Node* node : gone)
        RemoveTreeNode(treeData_, node, true);
}

// ---- clean-up ----

void Mp3LayoutCtlr::cleanEncodedFiles() {
    if (encodeNodeDict_.empty())
        return;
    for (const auto& [node, path] : encodeNodeDict_) {
        // A source, while the layout is swapped, lies elsewhere and is never touched.
        RemoveOutput(path);
    }
    clearNodesToEncode();
    swapped_ = false;
}

}  // namespace gui
