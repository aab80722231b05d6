#pragma once
// The disc copy document. Besides its own projects ("cdcp") it opens disc images as the type
// "CD Image": the image becomes the window's source and is never written over, since a copy
// project is always saved as "CD Copy" under the extension "cdcp".

#include <QString>

#include "GUI/Documents/LayoutDocument.h"

namespace gui {

class CDCopyWinCtlr;

class CDCopyDoc : public LayoutDocument<CDCopyWinCtlr> {
  public:
    // Also hands an image opened as a document to the window as its source.
    void makeWindowControllers() override;
    // Every read leaves the type "CD Copy"; an image is kept by path and not read (false when
    // it is no readable file), and leaves the document without a file name.
    bool readFromFile(const QString& path, const QString& type) override;
    // "<path without its last extension>.cdcp", of the type "CD Copy".
    QString fileToWrite(const QString& path) override;
    // "cdcp" first (the one a save gets), then the image extensions, which a save maps to it.
    QStringList writableExtensions() const override;

    const QString& cdImageReaderPath() const { return cdImageReaderPath_; }

  private:
    QString cdImageReaderPath_;
};

}  // namespace gui
