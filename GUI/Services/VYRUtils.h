#pragma once
// Small services the windows share; class methods only, no state.

#include <QString>

#include <cstdint>

class VYRUtils {
  public:
    VYRUtils() = delete;

    // Free bytes of the volume holding `path`, or of its parent folder's volume when the
    // path does not exist yet (one level only); 0 on any failure.
    static uint64_t freeBytesAtPath(const QString& path);

    // The user's Documents folder ending with "/"; the home folder when there is no
    // Documents folder; empty when neither exists.
    static QString getUserDocumentDirectoryPath();
};
