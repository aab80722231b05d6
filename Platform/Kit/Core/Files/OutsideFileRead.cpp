/*
 * Reads a file named by a window's path through ReadOutsideFile(), whose verdict decides between
 * the bytes and nothing.
 */
#include "Platform/Kit/Core/Files/OutsideFileRead.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

#include <QFile>

namespace platform::kit {

std::optional<QByteArray> readOutsideFile(const QString& path, qint64 limit,
                                          OutsideFileError* error) {
    QByteArray bytes;
    // The limit must not be negative: the cast would turn -1 into the largest uint64_t.
    const OutsideFileError why = ReadOutsideFile(platform::kit::nativePath(path).toStdString(),
                                                 static_cast<uint64_t>(limit), bytes);
    // Set on success too, so the caller's variable then holds None.
    if (error != nullptr)
        *error = why;
    if (why != OutsideFileError::None)
        return std::nullopt;
    return bytes;
}

}  // namespace platform::kit
