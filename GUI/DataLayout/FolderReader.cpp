#include "GUI/DataLayout/FolderReader.h"

#include <sys/stat.h>

#include <QString>

#include <cerrno>

#include "Base/Diagnostics.h"
#include "GUI/LayoutFill/PrereadFolder.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Widgets/Workspace/Workspace.h"

namespace gui::datalayout {

engine::filetree::FolderReadRules WalkRules(const FolderReadRules& rules) {
    engine::filetree::FolderReadRules read = rules;
    read.links = engine::filetree::LinkHandling::kFollow;
    // The burn checks name them before anything is written.
    read.specialFilesAsItems = true;
    if (!read.isPackage) {
        read.isPackage = [](const std::string& path) {
            return platform::kit::Workspace::isFilePackageAtPath(platform::kit::pathText(path));
        };
    }
    if (rules.leftOut != nullptr) {
        read.onLeftOut = [leftOut = rules.leftOut, also = rules.onLeftOut](
                             const engine::filetree::LeftOutItem& item) {
            leftOut->push_back(item);
            if (also)
                also(item);
        };
    }
    return read;
}

namespace {

// The read on this thread fills the room of the adding whose step runs, unless it has its own.
int ReadHere(const std::string& path, FS_Node* parent, const FolderReadRules& rules) {
    engine::filetree::FolderReadRules read = WalkRules(rules);
    if (read.room == nullptr)
        read.room = layoutfill::PrereadOffer::Room();
    return engine::filetree::ReadFolderInto(path, nullptr, parent, read).error;
}

}  // namespace

int CCIterateFolder(const FSRef& folder, FS_Node* parent, const FolderReadRules& rules) {
    if (folder.IsNull() || parent == nullptr)
        return EINVAL;
    // A fill running on the main thread may have read this folder ahead on its worker.
    const auto preread =
        GetNumberOfChildren(parent) == 0 ? layoutfill::PrereadOffer::Take(folder.path) : nullptr;
    const int result = preread != nullptr
                           ? preread->TakeInto(parent, rules.leftOut, rules.onLeftOut)
                           : ReadHere(folder.path, parent, rules);
    // A read taken brought its totals, counted on the fill's worker.
    if (preread == nullptr || !preread->taken())
        CountFolderTotals(parent);
    if (result != 0)
        engine::DiagLine("%s", kFolderReadErrorLine);
    return result;
}

namespace {

using PathTest = std::function<bool(const std::string& path)>;

// DropFilelessFolders below `folder`; `removed` tells whether any folder went.
bool DropFileless(FS_Node* folder, const PathTest& namedBelow,
                  const std::function<void(const std::string& path)>& name,
                  const PathTest& awaited, bool& removed) {
    // Without a folder below it (its read counted them), all it holds are files: a folder of
    // a million songs is not looked through.
    if (SubFoldersNode(folder) == 0)
        return GetNumberOfChildren(folder) == 0;
    bool holdsFile = false;
    for (uint32_t i = GetNumberOfChildren(folder); i-- > 0;) {
        FS_Node* child = GetChildNodeAtIndex(folder, i);
        if (IsFolderNode(child) == 0 || IsShortcutNode(child) != 0 ||
            !DropFileless(child, namedBelow, name, awaited, removed)) {
            holdsFile = true;
            continue;
        }
        const std::string path = GetFullPathNameNode(child);
        if (awaited && awaited(path)) {
            holdsFile = true;
            continue;
        }
        if (!namedBelow(path))
            name(path);
        RemoveChildNode(folder, child, true);
        giveBackPlaces(1);
        removed = true;
    }
    return !holdsFile;
}

}  // namespace

void giveBackPlaces(uint64_t count) {
    if (const auto room = layoutfill::PrereadOffer::Room())
        room->Give(count);
}

bool DropFilelessFolders(FS_Node* folder, const PathTest& namedBelow,
                         const std::function<void(const std::string& path)>& name,
                         const PathTest& awaited) {
    bool removed = false;
    const bool fileless = DropFileless(folder, namedBelow, name, awaited, removed) &&
                          !(awaited && awaited(GetFullPathNameNode(folder)));
    // The read counted them in the folder's totals.
    if (removed)
        CountFolderTotals(folder);
    // The caller lets it go.
    if (fileless)
        giveBackPlaces(1);
    return fileless;
}

FS_Node* childWithTitle(FS_Node* parent, const char* title) {
    if (title == nullptr)
        return nullptr;
    const QString wanted = QString::fromUtf8(title);
    const uint32_t count = GetNumberOfChildren(parent);
    for (uint32_t i = 0; i < count; ++i) {
        FS_Node* child = GetChildNodeAtIndex(parent, i);
        if (QString::fromUtf8(GetTitleNode(child)).compare(wanted, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

}  // namespace gui::datalayout
