#include "GUI/Documents/CDCopyDoc.h"

#include <QFileInfo>

#include "GUI/CopyWindow/CDCopyWinCtlr.h"
#include "GUI/Documents/DocumentTypes.h"

namespace gui {
namespace {

const QString kCopyType = QStringLiteral("CD Copy");
const QString kImageType = QStringLiteral("CD Image");

}  // namespace

void CDCopyDoc::makeWindowControllers() {
    LayoutDocument<CDCopyWinCtlr>::makeWindowControllers();
    // The window has not loaded yet: it starts with the image as its source.
    if (CDCopyWinCtlr* window = layoutWindow(); window != nullptr && !cdImageReaderPath_.isEmpty())
        window->setImageReaderPath(cdImageReaderPath_);
}

bool CDCopyDoc::readFromFile(const QString& path, const QString& type) {
    setFileType(kCopyType);
    if (type == kImageType) {
        // Not read here, but a file that cannot be read is reported, not opened as a source.
        const QFileInfo image(path);
        if (!image.isFile() || !image.isReadable())
            return false;
        setFileName(QString());
        cdImageReaderPath_ = path;
        return true;
    }
    return LayoutDocument<CDCopyWinCtlr>::readFromFile(path, type);
}

QString CDCopyDoc::fileToWrite(const QString& path) {
    const QFileInfo asked(path);
    const QString base =
        asked.suffix().isEmpty() ? path : path.left(path.size() - asked.suffix().size() - 1);
    setFileType(kCopyType);
    return base + QStringLiteral(".cdcp");
}

QStringList CDCopyDoc::writableExtensions() const {
    return documentTypeExtensions(kCopyType) + documentTypeExtensions(kImageType);
}

}  // namespace gui
