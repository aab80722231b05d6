#pragma once
// The names a project gives its ISO 9660 volume descriptors, as the user typed them (UTF-8).
// An empty name keeps the descriptor's default: spaces, or the engine's system identifier.

#include <string>

namespace iso9660 {

struct VolumeNames {
    std::string volumeSet;
    std::string system;
    std::string publisher;
    std::string preparer;
};

}  // namespace iso9660
