#include "tests/support/LeftOutItems.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "tests/support/SoundBytes.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

const std::vector<LeftOutItemKind>& AllLeftOutItemKinds() {
    static const std::vector<LeftOutItemKind> kinds{
        LeftOutItemKind::kPipe,           LeftOutItemKind::kDanglingLink,
        LeftOutItemKind::kLoopingLink,    LeftOutItemKind::kDeviceLink,
        LeftOutItemKind::kNoReadPermission, LeftOutItemKind::kTextOfKind,
        LeftOutItemKind::kEmptyFolder,    LeftOutItemKind::kFolderOfOtherKinds,
        LeftOutItemKind::kManyBadFiles,   LeftOutItemKind::kDamagedSound};
    return kinds;
}

const char* LeftOutItemName(LeftOutItemKind kind) {
    switch (kind) {
        case LeftOutItemKind::kPipe:
            return "pipe";
        case LeftOutItemKind::kDanglingLink:
            return "dangling link";
        case LeftOutItemKind::kLoopingLink:
            return "looping link";
        case LeftOutItemKind::kDeviceLink:
            return "link to /dev/null";
        case LeftOutItemKind::kNoReadPermission:
            return "no read permission";
        case LeftOutItemKind::kTextOfKind:
            return "text named as the kind";
        case LeftOutItemKind::kEmptyFolder:
            return "empty folder";
        case LeftOutItemKind::kFolderOfOtherKinds:
            return "folder of other kinds";
        case LeftOutItemKind::kManyBadFiles:
            return "many bad files";
        case LeftOutItemKind::kDamagedSound:
            return "damaged sound of gigabytes";
    }
    return "";
}

MadeLeftOutItem MakeLeftOutItem(const fs::path& folder, LeftOutItemKind kind,
                                const std::string& extension) {
    MadeLeftOutItem made{folder / (std::string("holder-") + std::to_string(int(kind))), {}};
    fs::create_directories(made.holder);
    const auto named = [&](const std::string& stem) {
        return made.holder / (stem + "." + extension);
    };
    switch (kind) {
        case LeftOutItemKind::kPipe:
            made.paths = {named("pipe")};
            ::mkfifo(made.paths[0].c_str(), 0600);
            break;
        case LeftOutItemKind::kDanglingLink:
            made.paths = {named("gone")};
            fs::create_symlink(made.holder / ("nothing." + extension), made.paths[0]);
            break;
        case LeftOutItemKind::kLoopingLink:
            made.paths = {named("loop")};
            fs::create_symlink(made.paths[0], made.paths[0]);
            break;
        case LeftOutItemKind::kDeviceLink:
            made.paths = {named("null")};
            fs::create_symlink("/dev/null", made.paths[0]);
            break;
        case LeftOutItemKind::kNoReadPermission:
            made.paths = {named("locked")};
            Write(made.paths[0], "bytes the user may not read");
            fs::permissions(made.paths[0], fs::perms::none);
            break;
        case LeftOutItemKind::kTextOfKind:
            made.paths = {named("notes")};
            Write(made.paths[0], "words, not the kind its name says");
            break;
        case LeftOutItemKind::kEmptyFolder:
            made.paths = {made.holder / "empty"};
            fs::create_directory(made.paths[0]);
            break;
        case LeftOutItemKind::kFolderOfOtherKinds:
            made.paths = {made.holder / "others"};
            fs::create_directory(made.paths[0]);
            Write(made.paths[0] / "readme.txt", "words");
            break;
        case LeftOutItemKind::kManyBadFiles:
            for (int i = 0; i < kManyBadFiles; ++i) {
                char stem[16];
                std::snprintf(stem, sizeof stem, "bad%03d", i);
                made.paths.push_back(named(stem));
                Write(made.paths.back(), "not the kind its name says");
            }
            break;
        case LeftOutItemKind::kDamagedSound:
            made.paths = {named("damaged")};
            WriteDamagedSound(made.paths[0], DamagedSound::kMp3Frame);
            break;
    }
    return made;
}

}  // namespace testsupport
