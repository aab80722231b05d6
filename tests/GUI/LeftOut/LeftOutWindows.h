#pragma once
// The windows of the left-out table, each behind one face: drop paths on it, add them
// through its Add panel, and say whether its layout holds anything. A window that adds files
// becomes a row of the table by one more implementation.

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

#include "GUI/LeftOut/LeftOutFiles.h"

namespace leftoutwindowstest {

class LeftOutWindow {
  public:
    virtual ~LeftOutWindow() = default;
    // The extension of the window's kind of file.
    virtual std::string Extension() const = 0;
    // Why a text file named as the window's kind is left out.
    virtual gui::LeftOutReason NotOfKind() const = 0;
    // Whether a file of another kind met in a folder is named itself (the picture window's
    // filter names them), rather than the folder that holds nothing else.
    virtual bool NamesOtherKindsInFolders() const { return false; }
    // Whether its layout holds folders: one that holds none names the folder chosen when
    // nothing in it entered, whatever folder inside held nothing.
    virtual bool KeepsFolders() const { return true; }
    // Whether a drop takes folders: one that takes none refuses a drop of folders alone.
    virtual bool TakesFoldersFromDrops() const { return true; }
    // A drop from outside; false when validation refused it.
    virtual bool Drop(const QStringList& paths) = 0;
    virtual void Add(const QStringList& paths) = 0;
    virtual bool LayoutEmpty() = 0;
};

}  // namespace leftoutwindowstest
