/*
 * Finds, opens, checks and replaces the drive database on disk. Reads take the path the bundle
 * resolves, while an install writes to the bundle's override folder, so the two paths can differ
 * until a first update is installed. The checks work on plain bytes and so serve a download as
 * well as the installed file.
 */
#include "GUI/DriveDatabase/DriveDatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Base/ByteOrder.h"
#include "Base/OutsideFile.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Files/SaveFile.h"
#include "Platform/Kit/Core/Resources/Bundle.h"

namespace gui {
namespace {

const QString kDatabaseName = QStringLiteral("Vuro32");
const QString kDatabaseType = QStringLiteral("bdb");
constexpr char kMagicAndFormat[] = {'\x88', '\x88', '\xB7', '\xBD', '\x00', '\x10'};

}  // namespace

QString driveDatabasePath() {
    return platform::kit::Bundle::main().pathForResource(kDatabaseName, kDatabaseType);
}

QString userDriveDatabasePath() {
    const QString folder = platform::kit::Bundle::main().overridePath();
    if (folder.isEmpty())
        return {};
    return folder + u'/' + kDatabaseName + u'.' + kDatabaseType;
}

bool installUserDriveDatabase(const QByteArray& bytes) {
    const QString path = userDriveDatabasePath();
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return platform::kit::writeFileAtomically(path, bytes);
}

uint32_t bdbVersionOfHeader(const QByteArray& bytes) {
    // The version fills bytes 6 to 9, so ten bytes are the least that can be read.
    if (bytes.size() < kBDBVersionOffset + 4)
        return 0;
    return byteorder::LoadLE32(reinterpret_cast<const uint8_t*>(bytes.constData()) +
                               kBDBVersionOffset);
}

bool openDriveDatabase(QFile& file) {
    const QString path = driveDatabasePath();
    if (path.isNull())
        return false;
    platform::OutsideFile opened =
        platform::OpenOutsideFile(platform::kit::nativePath(path).toStdString(), kMaxBDBBytes);
    if (!opened.IsOpen() ||
        !file.open(opened.fd.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return false;
    // The QFile closes the descriptor itself from here on (AutoCloseHandle); without the release
    // both objects would close it.
    opened.fd.Release();
    return true;
}

uint32_t getCurrentBDBVersion() {
    QFile file;
    if (!openDriveDatabase(file))
        return 0;
    return bdbVersionOfHeader(file.read(kBDBHeaderSize));
}

bool isWholeBDBDatabase(const QByteArray& bytes) {
    // A header alone passes, with no records. Two records make 140 + 2 * 129 = 398 bytes; 399
    // leaves a remainder of 1 and fails.
    if (bytes.size() < kBDBHeaderSize || (bytes.size() - kBDBHeaderSize) % kBDBRecordSize != 0)
        return false;
    return bytes.startsWith(QByteArray::fromRawData(kMagicAndFormat, sizeof kMagicAndFormat));
}

}  // namespace gui
