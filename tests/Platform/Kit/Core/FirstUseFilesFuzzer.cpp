// Theme indexes, the X locale lists and compose tables are read from the system's and the
// user's folders to find what to read ahead: one input stands for each of them in turn.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <stdlib.h>

#include "Platform/Kit/Core/Files/FirstUseFiles.h"

namespace {

// A folder of one input's files, gone with them when the input is done.
class InputFolder {
  public:
    InputFolder() {
        char name[] = "/tmp/first-use-fuzz-XXXXXX";
        if (::mkdtemp(name) != nullptr)
            path_ = name;
        std::filesystem::create_directories(path_ / "icons/Theme/cursors");
        std::filesystem::create_directories(path_ / "locale/table");
        std::ofstream(path_ / "icons/Theme/cursors/left_ptr") << "cursor";
    }
    ~InputFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const InputFolder input;
    const std::filesystem::path& folder = input.Path();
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
