// The autorun files of an MP3 CD: "autorun.inf" and "Play.exe" from the resources and
// "playlist.m3u" written for the disc, added to the root for a burn and removed after it.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Engine/DPMs/ISO9660/JolietNames.h"
#include "GUI/Mp3Layout/Mp3LayoutCtlr.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Resources/Bundle.h"

namespace gui {
namespace {

const QString kPlayListName = QStringLiteral("playlist.m3u");

// A resource of the autorun folder; its expected place when missing, so that the link check
// names it.
QString AutorunResource(const QString& name) {
    const platform::kit::Bundle& bundle = platform::kit::Bundle::main();
    const QString relative = QStringLiteral("Autorun/") + name;
    const QString found = bundle.pathForResource(relative, QString());
    return found.isNull() ? QDir(bundle.resourcePath()).filePath(relative) : found;
}

// The line of `node`: the Joliet names from the root down, joined by backslashes; empty when
// the disc holds no name for one of them.
QByteArray PlayListLine(FS_Tree* tree, FS_Node* node, const JolietNameMap& names) {
    QByteArray line;
    for (FS_Node* item = node; item != nullptr && isRootNode(tree, item) == 0;
         item = GetParentNode(item)) {
        const auto name = names.find(item);
        if (name == names.end())
            return {};
        line.prepend(line.isEmpty() ? QByteArray() : QByteArray("\\"));
        line.prepend(QByteArray::fromStdString(name->second));
    }
    return line;
}

}  // namespace

QByteArray Mp3LayoutCtlr::generateMP3Playlist() {
    JolietNameMap names;
    if (ISO9660_JolietNames(treeData_, &names) != 0)
        return {};
    QByteArray lines;
    const uint32_t count = SizeOfList(listRef_);
    for (uint32_t i = 0; i < count; ++i) {
        const QByteArray line =
            PlayListLine(treeData_, NodeAtIndex(listRef_, static_cast<uint32_t>(i)), names);
        if (!line.isEmpty())
            lines += line + "\r\n";
    }
    return lines;
}

FS_Node* Mp3LayoutCtlr::AddAutorunNode(const QString& path, const char* title) {
    FS_Node* node = initNode(platform::kit::nativePath(path).constData(), title, nullptr, false);
    if (AddTreeNode(treeData_, node, nullptr) != 0) {
        // The user's item of that title stays and is burnt in its place.
        termNode(node);
        return nullptr;
    }
    return node;
}

void Mp3LayoutCtlr::createAutoRunMP3CDNodes() {
    if (isAutorunCD_ || tmpFolderMgr == nullptr)
        return;
    autorunFilePath_ = AutorunResource(QStringLiteral("autorun.inf"));
    mp3PlayPath_ = AutorunResource(QStringLiteral("Play.exe"));
    // A folder of its own for each window's play list.
    mp3PlayListPath_ = tmpFolderMgr->getTempFilePathBySizeDesiredName(1, kPlayListName);
    if (mp3PlayListPath_.isEmpty())
        return;
    mp3AutorunNode_ = AddAutorunNode(autorunFilePath_, "autorun.inf");
    mp3PlayNode_ = AddAutorunNode(mp3PlayPath_, "Play.exe");
    mp3PlayListNode_ = AddAutorunNode(mp3PlayListPath_, "playlist.m3u");
    isAutorunCD_ = true;
    // The names are those of the whole disc, the autorun files included.
    QFile file(mp3PlayListPath_);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(generateMP3Playlist());
        file.flush();
        file.close();
    }
    if (mp3PlayListNode_ != nullptr) {
        SetUserData(mp3PlayListNode_, nullptr);
        SetFullPathNameNode(mp3PlayListNode_,
                            platform::kit::nativePath(mp3PlayListPath_).constData());
    }
    TreeInfo(treeData_, nullptr, nullptr, nullptr, nullptr, true);
    Reload();
}

void Mp3LayoutCtlr::deleteAutoRunMP3CDNodes() {
    // The subfolder was made for this file alone.
    if (!mp3PlayListPath_.isEmpty() && tmpFolderMgr != nullptr)
        tmpFolderMgr->removeTempFile(mp3PlayListPath_);
    mp3PlayListPath_.clear();
    for (FS_Node** field : {&mp3AutorunNode_, &mp3PlayNode_, &mp3PlayListNode_}) {
        if (*field != nullptr)
            RemoveTreeNode(treeData_, *field, true);
        *field = nullptr;
    }
    isAutorunCD_ = false;
    TreeInfo(treeData_, nullptr, nullptr, nullptr, nullptr, true);
    Reload();
}

}  // namespace gui
