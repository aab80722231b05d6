#pragma once
// Small services the windows share; class methods only, no state.

#include <QString>

#include <cstdint>
#include <functional>

class VYRUtils {
  public:
    VYRUtils() = delete;

    // Free bytes of the volume holding `path`, or of its parent folder's volume when the
    // path does not exist yet (one level only); 0 on any failure.
    static uint64_t freeBytesAtPath(const QString& path);

    // Answers freeBytesAtPath in the volumes' place; tests install one to set the figures.
    using FreeSpaceProvider = std::function<uint64_t(const QString& path)>;
    // Installs `provider` (an empty one restores the volumes') and answers the one it
    // replaces. Any thread.
    static FreeSpaceProvider setFreeSpaceProvider(FreeSpaceProvider provider);

    // The user's Documents folder ending with "/"; the home folder when there is no
    // Documents folder; empty when neither exists.
    static QString getUserDocumentDirectoryPath();

    // "4.4 GB", "700.0 MB", "1023 KB", "12" followed by the "Byte(s)" text.
    static QString bytesToString(uint64_t bytes);
    // Unmount (and eject) the medium of a drive through the device layer, blocking the
    // calling thread. -1 and -2 answer NO.
    static bool unmountDiskWithRefEject(uint32_t ref, bool eject);
};
