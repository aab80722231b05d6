// The files read ahead for the libraries' first uses are the ones those libraries read: the
// locale's compose table through the alias and compose lists and its includes, the cursor and
// icon themes through their inheritance, and the program's picture folders. Broken lists,
// loops and names leading out of a theme read nothing more and end.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Kit/Core/Files/FirstUseFiles.h"
#include "tests/support/TempDir.h"

namespace {

using platform::kit::FirstUseSetting;

struct FirstUseFilesTest : testing::Test {
    testsupport::TempDir dir;

    std::string Path(const std::string& relative) const { return (dir.Path() / relative).string(); }
    std::string Write(const std::string& relative, const std::string& text = "x") const {
        return dir.WriteFile(relative, text).string();
    }
    std::vector<std::string> Paths(const std::vector<std::string>& relatives) const {
        std::vector<std::string> paths;
        for (const std::string& relative : relatives)
            paths.push_back(Path(relative));
        return paths;
    }
    FirstUseSetting Compose(const std::string& locale) const {
        FirstUseSetting setting;
        setting.home = Path("home");
        setting.localeName = locale;
        setting.xLocaleFolder = Path("locale");
        return setting;
    }
};

TEST_F(FirstUseFilesTest, ComposeTablesFollowTheLocaleItsAliasAndIncludes) {
    Write(
        "locale/locale.alias",
        "# aliases\nC.UTF-8\t\t\ten_US.UTF-8\nC.UTF-8:\t\ten_US.UTF-8\nde_DE.utf8:\tde_DE.UTF-8\n");
    Write("locale/compose.dir",
          "# tables\nen_US.UTF-8/Compose:\t\ten_US.UTF-8\n"
          "de_DE.UTF-8/Compose:\t\tde_DE.UTF-8\n"
          "../../etc/Compose:\t\tevil\n");
    Write("locale/en_US.UTF-8/Compose", "<Multi_key> <a> <e> : \"ae\"\n");
    Write("locale/de_DE.UTF-8/Compose",
          "include \"%S/en_US.UTF-8/Compose\"\ninclude \"%L\"\ninclude \"%H/.mine\"\n"
          "include \"%S/de_DE.UTF-8/Compose\"\n");
    Write("home/.mine", "include \"%S/missing/Compose\"\n");
    const std::vector<std::string> lists = {"locale/locale.alias", "locale/compose.dir"};
    struct Case {
        const char* locale;
        std::vector<std::string> tables;
    };
    const Case cases[] = {
        {"C.UTF-8", {"locale/en_US.UTF-8/Compose"}},
        {"en_US.UTF-8", {"locale/en_US.UTF-8/Compose"}},
        // Its own include of itself and "%L" are not read twice; a missing include is skipped.
        {"de_DE.utf8", {"locale/de_DE.UTF-8/Compose", "locale/en_US.UTF-8/Compose", "home/.mine"}},
        {"C", {}},
        // A list entry leading out of the locale folder is not followed.
        {"evil", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        std::vector<std::string> expected = lists;
        expected.insert(expected.end(), c.tables.begin(), c.tables.end());
        EXPECT_EQ(platform::kit::ComposeFiles(Compose(c.locale)), Paths(expected));
    }
}

TEST_F(FirstUseFilesTest, TheUsersOwnComposeTablesComeFirst) {
    FirstUseSetting setting = Compose("C");
    setting.composeFileVariable = Write("chosen/XCompose");
    setting.configHome = Path("home/.config");
    Write("home/.config/XCompose");
    Write("home/.XCompose", "include \"%H/.XCompose\"\n");  // itself: read once
    EXPECT_EQ(platform::kit::ComposeFiles(setting),
              Paths({"chosen/XCompose", "home/.config/XCompose", "home/.XCompose"}));
}

TEST_F(FirstUseFilesTest, CursorThemesAreSearchedThroughTheirInheritance) {
    Write("user/default/index.theme", "[Icon Theme]\nInherits=Plain\n");
    Write("system/default/index.theme", "[Icon Theme]\nInherits=Ignored\n");
    Write("system/Plain/index.theme", "[Icon Theme]\nInherits=default, ../escape\n");
    Write("system/Plain/cursors/left_ptr");
    Write("system/Plain/cursors/xterm");
    Write("user/Plain/cursors/xterm");
    Write("escape/cursors/left_ptr");
    FirstUseSetting setting;
    setting.cursorTheme = "default";
    setting.cursorFolders = {Path("user"), Path("system")};
    setting.cursorNames = {"left_ptr", "ibeam", "xterm"};
    // The first index found names the parents; a loop back to "default" and a name leading
    // out of the folders end the search.
    EXPECT_EQ(
        platform::kit::CursorFiles(setting),
        Paths({"user/default/index.theme", "system/Plain/index.theme", "user/Plain/cursors/xterm",
               "system/Plain/cursors/left_ptr", "system/Plain/cursors/xterm"}));
}

TEST_F(FirstUseFilesTest, IconsAreLookedForInEachDirectoryOfTheThemeAndHicolor) {
    Write("icons/Light/index.theme",
          "[Icon Theme]\nName=Light\nInherits=hicolor\n"
          "Directories=16x16/status,scalable/status\n"
          "[16x16/status]\nDirectories=ignored\n");
    Write("icons/Light/16x16/status/dialog-warning.png");
    Write("icons/Light/scalable/status/dialog-warning-symbolic.svg");
    Write("icons/Light/scalable/status/unasked.svg");
    Write("icons/Light/ignored/dialog-warning.png");
    Write("icons/hicolor/index.theme", "[Icon Theme]\nDirectories=48x48/devices\n");
    Write("icons/hicolor/48x48/devices/drive-optical.svg");
    FirstUseSetting setting;
    setting.iconThemes = {"Light"};
    setting.iconFolders = {Path("icons"), Path("nowhere")};
    setting.iconNames = {"dialog-warning", "drive-optical"};
    EXPECT_EQ(
        platform::kit::IconFiles(setting),
        Paths({"icons/Light/index.theme", "icons/Light/16x16/status/dialog-warning.png",
               "icons/Light/scalable/status/dialog-warning-symbolic.svg",
               "icons/hicolor/index.theme", "icons/hicolor/48x48/devices/drive-optical.svg"}));
}

TEST_F(FirstUseFilesTest, FoldersGiveTheirRegularFilesInNameOrderAndAllAreRead) {
    Write("Images/b.svg", "<svg/>");
    Write("Images/a.svg", "<svg/>");
    ASSERT_EQ(::mkfifo(Path("Images/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(Path("Images/sub").c_str(), 0700), 0);
    const std::string library = Write("lib/libsvg.so", "ELF");
    FirstUseSetting setting;
    setting.folders = {Path("Images"), Path("missing")};
    setting.files = {library, Path("lib/missing.so"), Path("Images/pipe")};
    EXPECT_EQ(platform::kit::FolderFiles(setting),
              Paths({"Images/a.svg", "Images/b.svg", "lib/libsvg.so"}));
    // The pipe is never opened for a read: nothing hangs.
    EXPECT_EQ(platform::kit::WarmFirstUseFiles(setting), 3);
    // The pictures are the first window's: read before the launch goes on.
    EXPECT_EQ(platform::kit::WarmFirstWindowFiles(setting), 3);
    EXPECT_EQ(platform::kit::WarmLaterFirstUseFiles(setting), 0);
}

}  // namespace
