#include "tests/support/LeftOutItems.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

const std::vector<LeftOutItemKind>& AllLeftOutItemKinds() {
    static const std::vector<LeftOutItemKind> kinds{LeftOutItemKind::kPipe,
                                                    LeftOutItemKind::kDanglingLink,
                                                    LeftOutItemKind::kLoopingLink,
                                                    LeftOutItemKind::kDeviceLink,
                                                    LeftOutItemKind::kNoReadPermission,
                                                    LeftOutItemKind::kTextOfKind,
                                                    LeftOutItemKind::kEmptyFolder,
                                                    LeftOutItemKind::kFolderOfOtherKinds,
                                                    LeftOutItemKind::kManyBadFiles,
                                                    LeftOutItemKind::kNonUtf8Name,
                                                    LeftOutItemKind::kNewlineName,
                                                    LeftOutItemKind::kLongestName};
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
        case LeftOutItemKind::kNonUtf8Name:
            return "name not UTF-8";
        case LeftOutItemKind::kNewlineName:
            return "name with a newline";
        case LeftOutItemKind::kLongestName:
            return "name of 255 bytes";
    }
    return "";
}

bool IsTakenNameItem(LeftOutItemKind kind) {
    return kind == LeftOutItemKind::kNonUtf8Name || kind == LeftOutItemKind::kNewlineName ||
           kind == LeftOutItemKind::kLongestName;
}

MadeLeftOutItem MakeLeftOutItem(const fs::path& folder, LeftOutItemKind kind,
                                const std::string& extension, const std::string& content) {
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
        case LeftOutItemKind::kNonUtf8Name:
            made.paths = {named("caf\xE9 \x80\xFF")};  // Latin-1 and stray bytes
            Write(made.paths[0], content);
            break;
        case LeftOutItemKind::kNewlineName:
            made.paths = {named("two\nlines")};
            Write(made.paths[0], content);
            break;
        case LeftOutItemKind::kLongestName:
            made.paths = {named(std::string(254 - extension.size(), 'n'))};
            Write(made.paths[0], content);
            break;
    }
    return made;
}

}  // namespace testsupport
