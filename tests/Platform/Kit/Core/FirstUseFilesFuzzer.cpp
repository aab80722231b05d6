// Theme indexes, the X locale lists and compose tables are read from the system's and the
// user's folders to find what to read ahead: one input stands for each of them in turn.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "Platform/Kit/Core/Files/FirstUseFiles.h"

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path made = std::filesystem::temp_directory_path() /
                                     ("first-use-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made / "icons/Theme/cursors");
        std::filesystem::create_directories(made / "locale/table");
        std::ofstream(made / "icons/Theme/cursors/left_ptr") << "cursor";
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(Folder(), error);
        });
        return made;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path& folder = Folder();
    for (const char* name : {"icons/Theme/index.theme", "locale/locale.alias", "locale/compose.dir",
                             "locale/table/Compose"})
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << bytes;
    platform::kit::FirstUseSetting setting;
    setting.home = (folder / "home").string();
    setting.localeName = "Locale";
    setting.xLocaleFolder = (folder / "locale").string();
    setting.cursorTheme = "Theme";
    setting.cursorFolders = {(folder / "icons").string()};
    setting.cursorNames = {"left_ptr"};
    setting.iconThemes = {"Theme"};
    setting.iconFolders = setting.cursorFolders;
    setting.iconNames = {"dialog-warning"};
    const size_t found = platform::kit::ComposeFiles(setting).size() +
                         platform::kit::CursorFiles(setting).size() +
                         platform::kit::IconFiles(setting).size();
    (void)found;
    return 0;
}
