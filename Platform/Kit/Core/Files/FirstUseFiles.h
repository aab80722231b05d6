#pragma once
// The files the window system's libraries read from disk the first time a person meets them:
// the key compose table at the first key press, the cursor theme when a pointer shape first
// changes, the icon theme's alert pictures, the program's own pictures and the picture
// plug-ins. On a busy machine each first read waits for the disk on the main thread; read
// ahead on a worker at start, they are found in memory.

#include <string>
#include <vector>

namespace platform::kit {

struct FirstUseSetting {
    std::string home;
    // The key compose table: $XCOMPOSEFILE, the user's own tables, and the locale's one
    // through the X locale folder's alias and compose lists.
    std::string composeFileVariable;
    std::string configHome;  // $XDG_CONFIG_HOME, or the home's .config
    std::string localeName;  // $LC_ALL, else $LC_CTYPE, else $LANG
    std::string xLocaleFolder;
    // The cursor theme and the folders searched for it, with the shapes a window shows.
    std::string cursorTheme;
    std::vector<std::string> cursorFolders;
    std::vector<std::string> cursorNames;
    // The icon themes (the first one and its fallback), the folders searched for them and
    // the names asked for.
    std::vector<std::string> iconThemes;
    std::vector<std::string> iconFolders;
    std::vector<std::string> iconNames;
    // Folders whose files are read whole (the program's pictures, the picture plug-ins),
    // and single files (the libraries those plug-ins load).
    std::vector<std::string> folders;
    std::vector<std::string> files;
};

// The compose, cursor and locale facts of this process's environment, with the usual
// defaults where a variable is unset; the icon and folder fields stay empty.
FirstUseSetting FirstUseSettingFromEnvironment();

// Each kind's files that exist, in the order their libraries read them; reading the theme
// and locale lists to find them is itself a first read that warms them.
std::vector<std::string> ComposeFiles(const FirstUseSetting& setting);
std::vector<std::string> CursorFiles(const FirstUseSetting& setting);
std::vector<std::string> IconFiles(const FirstUseSetting& setting);
std::vector<std::string> FolderFiles(const FirstUseSetting& setting);

// Reads ahead what the first window reads as it shows (the pointer's shapes, the program's
// pictures and the picture plug-ins), then the rest (the compose table, the alerts' icons),
// or both; on a worker. Each answers how many files were read.
int WarmFirstWindowFiles(const FirstUseSetting& setting);
int WarmLaterFirstUseFiles(const FirstUseSetting& setting);
int WarmFirstUseFiles(const FirstUseSetting& setting);

}  // namespace platform::kit
