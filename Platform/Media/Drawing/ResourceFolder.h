#pragma once
// Where the application's resource files lie: $QUILLMAR_RESOURCES when set, else Resources/
// beside the executable (build tree) or ../share/quillmar/Resources (installed).

#include <string>

namespace platform::media {

// The path of resource `name`.`type`; empty when no folder holds it.
std::string ResourcePath(const std::string& name, const std::string& type);

}  // namespace platform::media
