#include "Platform/Kit/Core/Files/FirstUseFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <sstream>
#include <system_error>

#include "Base/FileWarming.h"
#include "Base/OutsideFile.h"

namespace platform::kit {
namespace {

namespace fs = std::filesystem;

// Theme indexes, locale lists and compose tables are text of kilobytes; a larger one is
// nobody's and is not looked into.
constexpr uint64_t kListLimit = 4ull << 20;
// Themes inherit a few levels deep; a loop of inheritance ends here.
constexpr int kThemeDepth = 8;
// Compose tables include others one or two levels deep.
constexpr int kComposeDepth = 4;

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

bool IsFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

std::vector<std::string> Lines(const std::string& path) {
    std::string text;
    std::vector<std::string> lines;
    if (ReadOutsideFile(path, kListLimit, text) != OutsideFileError::None)
        return lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) {
        part.erase(0, part.find_first_not_of(" \t"));
        part.erase(part.find_last_not_of(" \t") + 1);
        if (!part.empty())
            parts.push_back(std::move(part));
    }
    return parts;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream stream(line);
    for (std::string word; stream >> word;)
        words.push_back(std::move(word));
    return words;
}

void AddOnce(std::vector<std::string>& paths, const std::string& path) {
    if (std::find(paths.begin(), paths.end(), path) == paths.end())
        paths.push_back(path);
}

// -- themes (icons and cursors share the index format) ------------------------------------

struct Theme {
    std::vector<std::string> roots;  // the theme's folder in each search folder that has one
    std::string index;               // the first index.theme found
    std::vector<std::string> inherits;
    std::vector<std::string> directories;
};

Theme FindTheme(const std::string& name, const std::vector<std::string>& folders) {
    Theme theme;
    for (const std::string& folder : folders) {
        const std::string root = folder + "/" + name;
        std::error_code error;
        if (!fs::is_directory(root, error))
            continue;
        theme.roots.push_back(root);
        if (theme.index.empty() && IsFile(root + "/index.theme"))
            theme.index = root + "/index.theme";
    }
    bool inSection = false;
    for (const std::string& line : Lines(theme.index)) {
        if (!line.empty() && line.front() == '[') {
            inSection = line == "[Icon Theme]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inSection || equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::vector<std::string> values = Split(line.substr(equals + 1), ',');
        if (key == "Inherits")
            theme.inherits = values;
        else if (key == "Directories" || key == "ScaledDirectories")
            theme.directories.insert(theme.directories.end(), values.begin(), values.end());
    }
    return theme;
}

// The themes in the order their libraries search them: each first theme, then what it
// inherits, depth first; each once.
void AddThemeChain(const std::string& name, const std::vector<std::string>& folders, int depth,
                   std::set<std::string>& seen, std::vector<Theme>& chain) {
    if (depth > kThemeDepth || name.empty() || name.find('/') != std::string::npos || name == "." ||
        name == ".." || !seen.insert(name).second)
        return;
    chain.push_back(FindTheme(name, folders));
    const std::vector<std::string> inherits = chain.back().inherits;
    for (const std::string& parent : inherits)
        AddThemeChain(parent, folders, depth + 1, seen, chain);
}

std::vector<Theme> ThemeChain(const std::vector<std::string>& names,
                              const std::vector<std::string>& folders) {
    std::set<std::string> seen;
    std::vector<Theme> chain;
    for (const std::string& name : names)
        AddThemeChain(name, folders, 0, seen, chain);
    return chain;
}

// -- compose tables -------------------------------------------------------------------------

// The locale's real name through the X locale folder's alias list ("C.UTF-8" is
// "en_US.UTF-8"); the name itself when it has none.
std::string LocaleByAlias(const FirstUseSetting& setting) {
    for (const std::string& line : Lines(setting.xLocaleFolder + "/locale.alias")) {
        if (line.empty() || line.front() == '#')
            continue;
        const std::vector<std::string> words = Words(line);
        if (words.size() < 2)
            continue;
        std::string alias = words[0];
        if (alias.back() == ':')
            alias.pop_back();
        if (alias == setting.localeName)
            return words[1];
    }
    return setting.localeName;
}

// The locale's compose table, named in the compose list ("en_US.UTF-8/Compose: en_US.UTF-8").
std::string LocaleComposeTable(const FirstUseSetting& setting) {
    const std::string locale = LocaleByAlias(setting);
    for (const std::string& line : Lines(setting.xLocaleFolder + "/compose.dir")) {
        if (line.empty() || line.front() == '#')
            continue;
        std::vector<std::string> words = Words(line);
        if (words.size() < 2 || words[1] != locale)
            continue;
        if (words[0].back() == ':')
            words[0].pop_back();
        if (words[0].find("..") != std::string::npos)
            return {};
        return setting.xLocaleFolder + "/" + words[0];
    }
    return {};
}

// A table and the tables it includes ("%S" is the X locale folder, "%H" the home; "%L" is
// the locale's own table, listed already).
void AddComposeTable(const FirstUseSetting& setting, const std::string& path, int depth,
                     std::vector<std::string>& paths) {
    if (depth > kComposeDepth || !IsFile(path) ||
        std::find(paths.begin(), paths.end(), path) != paths.end())
        return;
    paths.push_back(path);
    for (const std::string& line : Lines(path)) {
        const std::vector<std::string> words = Words(line);
        if (words.size() < 2 || words[0] != "include")
            continue;
        std::string included = words[1];
        if (included.size() < 2 || included.front() != '"' || included.back() != '"')
            continue;
        included = included.substr(1, included.size() - 2);
        if (included.find("%L") != std::string::npos)
            continue;
        for (const auto& [mark, value] :
             {std::pair<std::string, std::string>{"%S", setting.xLocaleFolder},
              {"%H", setting.home}}) {
            for (auto at = included.find(mark); at != std::string::npos; at = included.find(mark))
                included.replace(at, mark.size(), value);
        }
        AddComposeTable(setting, included, depth + 1, paths);
    }
}

}  // namespace

FirstUseSetting FirstUseSettingFromEnvironment() {
    FirstUseSetting setting;
    setting.home = Variable("HOME");
    setting.composeFileVariable = Variable("XCOMPOSEFILE");
    setting.configHome = Variable("XDG_CONFIG_HOME");
    if (setting.configHome.empty() && !setting.home.empty())
        setting.configHome = setting.home + "/.config";
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        setting.localeName = Variable(name);
        if (!setting.localeName.empty())
            break;
    }
    if (setting.localeName.empty())
        setting.localeName = "C";
    setting.xLocaleFolder = Variable("XLOCALEDIR");
    if (setting.xLocaleFolder.empty())
        setting.xLocaleFolder = "/usr/share/X11/locale";

    setting.cursorTheme = Variable("XCURSOR_THEME");
    if (setting.cursorTheme.empty())
        setting.cursorTheme = "default";
    const std::string cursorPath = Variable("XCURSOR_PATH");
    if (!cursorPath.empty()) {
        setting.cursorFolders = Split(cursorPath, ':');
    } else {
        if (!setting.home.empty()) {
            setting.cursorFolders.push_back(setting.home + "/.local/share/icons");
            setting.cursorFolders.push_back(setting.home + "/.icons");
        }
        for (const char* folder : {"/usr/share/icons", "/usr/share/pixmaps"})
            setting.cursorFolders.emplace_back(folder);
    }
    // The shapes the windows show: the arrow, the text beam of a field or a rename, the
    // pointing hand, the waits, the drags and the column and split resizes.
    setting.cursorNames = {
        "left_ptr",       "arrow",    "default",           "ibeam",      "text",
        "xterm",          "hand2",    "pointer",           "watch",      "wait",
        "left_ptr_watch", "progress", "closedhand",        "grabbing",   "openhand",
        "dnd-copy",       "dnd-move", "dnd-link",          "dnd-none",   "forbidden",
        "not-allowed",    "split_h",  "sb_h_double_arrow", "col-resize", "size_hor"};
    return setting;
}

std::vector<std::string> ComposeFiles(const FirstUseSetting& setting) {
    std::vector<std::string> paths;
    if (!setting.composeFileVariable.empty())
        AddComposeTable(setting, setting.composeFileVariable, 0, paths);
    if (!setting.configHome.empty())
        AddComposeTable(setting, setting.configHome + "/XCompose", 0, paths);
    if (!setting.home.empty())
        AddComposeTable(setting, setting.home + "/.XCompose", 0, paths);
    for (const char* list : {"/locale.alias", "/compose.dir"}) {
        if (IsFile(setting.xLocaleFolder + list))
            paths.push_back(setting.xLocaleFolder + list);
    }
    AddComposeTable(setting, LocaleComposeTable(setting), 0, paths);
    return paths;
}

std::vector<std::string> CursorFiles(const FirstUseSetting& setting) {
    std::vector<std::string> paths;
    for (const Theme& theme : ThemeChain({setting.cursorTheme}, setting.cursorFolders)) {
        if (!theme.index.empty())
            paths.push_back(theme.index);
        for (const std::string& root : theme.roots) {
            for (const std::string& name : setting.cursorNames) {
                if (IsFile(root + "/cursors/" + name))
                    AddOnce(paths, root + "/cursors/" + name);
            }
        }
    }
    return paths;
}

std::vector<std::string> IconFiles(const FirstUseSetting& setting) {
    std::vector<std::string> themes = setting.iconThemes;
    themes.emplace_back("hicolor");  // every theme's last fallback
    std::vector<std::string> paths;
    for (const Theme& theme : ThemeChain(themes, setting.iconFolders)) {
        if (!theme.index.empty())
            paths.push_back(theme.index);
        for (const std::string& root : theme.roots) {
            for (const std::string& directory : theme.directories) {
                for (const std::string& name : setting.iconNames) {
                    for (const char* ending :
                         {".png", ".svg", "-symbolic.svg", "-symbolic.symbolic.png"}) {
                        const std::string path = root + "/" + directory + "/" + name + ending;
                        if (IsFile(path))
                            AddOnce(paths, path);
                    }
                }
            }
        }
    }
    return paths;
}

std::vector<std::string> FolderFiles(const FirstUseSetting& setting) {
    std::vector<std::string> paths;
    for (const std::string& folder : setting.folders) {
        std::error_code error;
        std::vector<std::string> inFolder;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            if (IsFile(it->path().string()))
                inFolder.push_back(it->path().string());
        }
        std::sort(inFolder.begin(), inFolder.end());
        for (const std::string& path : inFolder)
            AddOnce(paths, path);
    }
    for (const std::string& path : setting.files) {
        if (IsFile(path))
            AddOnce(paths, path);
    }
    return paths;
}

namespace {

using FileList = std::vector<std::string> (*)(const FirstUseSetting&);

int WarmAll(const FirstUseSetting& setting, std::initializer_list<FileList> kinds) {
    int count = 0;
    for (const FileList files : kinds) {
        for (const std::string& path : files(setting)) {
            (void)WarmFile(path);
            ++count;
        }
    }
    return count;
}

}  // namespace

int WarmFirstWindowFiles(const FirstUseSetting& setting) {
    return WarmAll(setting, {CursorFiles, FolderFiles});
}

int WarmLaterFirstUseFiles(const FirstUseSetting& setting) {
    return WarmAll(setting, {ComposeFiles, IconFiles});
}

int WarmFirstUseFiles(const FirstUseSetting& setting) {
    return WarmFirstWindowFiles(setting) + WarmLaterFirstUseFiles(setting);
}

}  // namespace platform::kit
