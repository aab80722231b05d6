#pragma once
// The windows of the left-out table, each behind one face: drop paths on it, add them
// through its Add panel, and say whether its layout holds anything. A window that adds files
// becomes a row of the table by one more implementation.

#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GUI/LeftOut/LeftOutFiles.h"
#include "tests/support/LeftOutItems.h"

namespace leftoutwindowstest {

class LeftOutWindow {
  public:
    virtual ~LeftOutWindow() = default;
    // The extension of the window's kind of file.
    virtual std::string Extension() const = 0;
    // Why a text file named as the window's kind is left out.
    virtual gui::LeftOutReason NotOfKind() const = 0;
    // Why a damaged sound file of gigabytes, named as the window's kind, is left out.
    virtual gui::LeftOutReason Damaged() const { return NotOfKind(); }
    // Whether a file of another kind met in a folder is named itself (the picture window's
    // filter names them), rather than the folder that holds nothing else.
    virtual bool NamesOtherKindsInFolders() const { return false; }
    // Whether its layout holds folders: one that holds none names the folder chosen when
    // nothing in it entered, whatever folder inside held nothing.
    virtual bool KeepsFolders() const { return true; }
    // Whether the window rightly takes the item: a data disc takes any regular file the user
    // may read, and folders, empty or not.
    virtual bool Takes(testsupport::LeftOutItemKind /*kind*/) const { return false; }
    // The one reason a window gives for any folder of which nothing entered, when it tells
    // no empty folder from one of other kinds; the audio window's is true of both.
    virtual std::optional<gui::LeftOutReason> FolderReason() const { return std::nullopt; }
    // Whether a drop takes folders: one that takes none refuses a drop of folders alone.
    virtual bool TakesFoldersFromDrops() const { return true; }
    // Whether a drop of a file of another kind alone is made: the picture and video windows
    // refuse one in which no file is of their kind.
    virtual bool TakesDropsOfOtherKinds() const { return true; }
    // A good file of the window's kind, for the items that hold one; empty: any bytes will do.
    virtual std::filesystem::path GoodFile() const { return {}; }
    // Whether the window takes the item's own paths alone, added as a list names them (a
    // play list's entries): it has no drops and no folder of its own.
    virtual bool AddsListedFilesOnly() const { return false; }
    // The source paths of the files the layout holds, the file system's bytes.
    virtual std::vector<std::string> SourcePaths() = 0;
    // A drop from outside; false when validation refused it.
    virtual bool Drop(const QStringList& paths) = 0;
    // Whether the layout shows folder rows a drop may land on (an outline).
    virtual bool HasFolderRows() const { return false; }
    // Makes the folder at `path` a row of the layout by a drop of it, the row the next
    // DropOnFolderRow lands on; false when it did not become one.
    virtual bool MakeFolderRow(const QString& /*path*/) { return false; }
    virtual bool DropOnFolderRow(const QStringList& /*paths*/) { return false; }
    // The files the layout holds, at any depth.
    virtual int FileCount() { return 0; }
    // Through the window's Add panel, or the list it is opened with.
    virtual void Add(const QStringList& paths) = 0;
    // Whether the layout holds nothing of what was chosen; a window that keeps folders may
    // still hold the chosen folder, emptied.
    virtual bool LayoutEmpty() = 0;
    virtual bool LayoutHoldsAnything() { return !LayoutEmpty(); }
};

}  // namespace leftoutwindowstest
