/*
 * Classifies image paths by extension, finds the other half of a bin/cue pair, tells whether two
 * paths are one file, and sizes a temporary image. The extension drives the first part:
 * lowerExtension feeds imageFileKind, which gates binCuePartnerPath, whose answer cueSheetOfPair
 * checks on disc. The functions keep no state of their own; liesInTempFolder asks tmpFolderMgr and
 * answers false while that is null.
 */
#include "GUI/CopyWindow/CopySourceFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <sys/stat.h>

#include "Engine/Queries/DiscQueries.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

namespace gui {
namespace {

constexpr uint64_t kCdSectorBytes = 2352;
constexpr uint64_t kDvdBlockBytes = 2048;
constexpr uint64_t kOwnImageHeaderBytes = 93774;

struct FileId {
    dev_t device;
    ino_t inode;
};

// stat follows symbolic links, so a link and its target give the same id. A failure of another
// kind gives nullopt just as a missing file does.
std::optional<FileId> IdOf(const QString& path) {
    struct stat st {};
    if (::stat(platform::kit::nativePath(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// The canonical path of a file that may not exist yet: its folder's, then its name.
QString CanonicalOf(const QString& path) {
    const QFileInfo info(path);
    // Empty when the folder does not exist; the cleaned absolute path then stands in, with its
    // links unresolved.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                            : folder + u'/' + info.fileName();
}

}  // namespace

QString lowerExtension(const QString& path) {
    return QFileInfo(path).suffix().toLower();
}

ImageFileKind imageFileKind(const QString& path) {
    const QString extension = lowerExtension(path);
    if (extension == QLatin1String("qrz"))
        return ImageFileKind::Own;
    for (const char* disk : {"dmg", "toast", "cdr", "iso", "img"})
        if (extension == QLatin1String(disk))
            return ImageFileKind::DiskImage;
    if (extension == QLatin1String("bin") || extension == QLatin1String("cue"))
        return ImageFileKind::BinCue;
    return ImageFileKind::Other;
}

QString binCuePartnerPath(const QString& path) {
    if (imageFileKind(path) != ImageFileKind::BinCue)
        return {};
    const QFileInfo info(path);
    const QString partner = lowerExtension(path) == QLatin1String("bin") ? QStringLiteral("cue")
                                                                         : QStringLiteral("bin");
    // Only the last extension is replaced: /a/disc.1.BIN gives /a/disc.1.cue. The three texts go
    // in with one call, so a "%1" within a file name is left as it is.
    return QStringLiteral("%1/%2.%3").arg(info.path(), info.completeBaseName(), partner);
}

QString cueSheetOfPair(const QString& chosen) {
    // A sheet names its own data file: the reader tells when that one is missing.
    if (lowerExtension(chosen) == QLatin1String("cue"))
        return QFileInfo(chosen).isFile() ? chosen : QString();
    const QString partner = binCuePartnerPath(chosen);
    if (partner.isEmpty() || !QFileInfo(partner).isFile())
        return {};
    return partner;
}

bool sameImageFile(const QString& source, const QString& destination) {
    if (source.isEmpty() || destination.isEmpty())
        return false;
    const std::optional<FileId> written = IdOf(destination);
    if (written) {
        // When the destination exists but the source cannot be looked up, the two count as
        // different files.
        const std::optional<FileId> read = IdOf(source);
        return read && read->device == written->device && read->inode == written->inode;
    }
    return CanonicalOf(source) == CanonicalOf(destination);
}

uint64_t temporaryImageBytes(const GDT_DiscInfo& source) {
    // Widened before the multiplication: 2,300,000 blocks make 4,710,400,000 bytes, more than 32
    // bits can hold.
    if (source.mediaType == kGdtMediaDvd)
        return uint64_t{source.usedBlocks} * kDvdBlockBytes;
    return uint64_t{source.usedBlocks} * kCdSectorBytes + kOwnImageHeaderBytes;
}

// Links resolved: a link named into the folder from outside deletes nothing of the user's.
bool liesInTempFolder(const QString& path) {
    return !path.isEmpty() && tmpFolderMgr != nullptr && tmpFolderMgr->isInsideTempFolder(path);
}

}  // namespace gui
