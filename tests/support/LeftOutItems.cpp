/*
 * Builds on disk, one kind at a time, the files, links and folders that tests offer to windows
 * that add files. MakeLeftOutItem gives each kind a holder folder and reports the paths a user
 * would choose, while the predicates sort the kinds by what a test may expect of them. Real sound
 * comes from ffmpeg through SoundFileOf, which keeps one file per extension for the whole run, and
 * items copy it. Contents are written before permissions are taken away, as an ordinary user could
 * not write them afterwards.
 */
#include "tests/support/LeftOutItems.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/SoundBytes.h"
#include "tests/support/TempDir.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// The temporary stream closes at the end of the statement, so the bytes are in the file before a
// caller changes its permissions.
void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Without a `good` file a few plain bytes serve, enough for a test that does not decode the
// content. The copy throws when `to` exists already.
void CopyOrWrite(const fs::path& good, const fs::path& to) {
    if (good.empty())
        Write(to, "good bytes");
    else
        fs::copy_file(good, to);
}

// Meant for the four sound kinds: the default stands for kAac and would answer "aac" for any other
// kind too.
const char* SoundExtension(LeftOutItemKind kind) {
    switch (kind) {
        case LeftOutItemKind::kFlac:
            return "flac";
        case LeftOutItemKind::kAiff:
            return "aiff";
        case LeftOutItemKind::kM4a:
            return "m4a";
        default:
            return "aac";
    }
}

}  // namespace

// The static folder lives until the program ends, so a second call with the same extension finds
// the file and does not run ffmpeg again. A failed run is reported as a test failure, yet the path
// is still returned, and copying from it throws if no file was made.
fs::path SoundFileOf(const std::string& extension) {
    static const TempDir made;
    const fs::path path = made.Path() / ("tone." + extension);
    if (!fs::exists(path)) {
        // ffmpeg picks the format from the ending of the path. The sine source has one channel, so
        // "-ac 2" makes it stereo; 0.2 s at 44100 Hz is 8820 frames.
        const isotest::ToolResult result = isotest::RunTool(
            {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=44100:duration=0.2", "-ac", "2", path.string()});
        EXPECT_EQ(result.exitCode, 0) << result.errors;
    }
    return path;
}

// Kept by hand in step with the enum: a kind added there is not covered by tests that walk this
// list until it is added here as well.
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
                                                    LeftOutItemKind::kFolderWithoutReadPermission,
                                                    LeftOutItemKind::kFolderListedNotEntered,
                                                    LeftOutItemKind::kNestedEmptyFolder,
                                                    LeftOutItemKind::kNestedFolderOfOtherKinds,
                                                    LeftOutItemKind::kFlac,
                                                    LeftOutItemKind::kAiff,
                                                    LeftOutItemKind::kM4a,
                                                    LeftOutItemKind::kAac,
                                                    LeftOutItemKind::kDamagedSound,

                                                    LeftOutItemKind::kNonUtf8Name,
                                                    LeftOutItemKind::kNewlineName,
                                                    LeftOutItemKind::kLongestName};
    return kinds;
}

// kDamagedSound is not among them, as its file carries the window's extension rather than one of
// its own.
bool IsSoundItem(LeftOutItemKind kind) {
    return kind == LeftOutItemKind::kFlac || kind == LeftOutItemKind::kAiff ||
           kind == LeftOutItemKind::kM4a || kind == LeftOutItemKind::kAac;
}

bool IsNestedItem(LeftOutItemKind kind) {
    return kind == LeftOutItemKind::kNestedEmptyFolder ||
           kind == LeftOutItemKind::kNestedFolderOfOtherKinds;
}

// Speaks of the chosen path, not of the holder, which is a folder for every kind. kManyBadFiles is
// therefore not a folder item: its paths are the single files.
bool IsFolderItem(LeftOutItemKind kind) {
    return kind == LeftOutItemKind::kEmptyFolder || kind == LeftOutItemKind::kFolderOfOtherKinds ||
           kind == LeftOutItemKind::kFolderWithoutReadPermission ||
           kind == LeftOutItemKind::kFolderListedNotEntered || IsNestedItem(kind);
}

// The switch has no default, so a compiler that warns of unhandled enum values points out a kind
// without a name. The empty string is left for values outside the enum.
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
        case LeftOutItemKind::kFolderWithoutReadPermission:
            return "folder without read permission";
        case LeftOutItemKind::kFolderListedNotEntered:
            return "folder listed but not entered";
        case LeftOutItemKind::kNestedEmptyFolder:
            return "nested empty folder";
        case LeftOutItemKind::kNestedFolderOfOtherKinds:
            return "nested folder of other kinds";
        case LeftOutItemKind::kFlac:
            return "FLAC";
        case LeftOutItemKind::kAiff:
            return "AIFF";
        case LeftOutItemKind::kM4a:
            return "M4A";
        case LeftOutItemKind::kAac:
            return "AAC";
        case LeftOutItemKind::kDamagedSound:
            return "damaged sound of gigabytes";
        case LeftOutItemKind::kNonUtf8Name:
            return "name not UTF-8";
        case LeftOutItemKind::kNewlineName:
            return "name with a newline";
        case LeftOutItemKind::kLongestName:
            return "name of 255 bytes";
    }
    return "";
}

// These are the kinds whose only oddity is the name; MakeLeftOutItem fills them from `good`, so a
// window can take them only if `good` is a file of its kind.
bool IsTakenNameItem(LeftOutItemKind kind) {
    return kind == LeftOutItemKind::kNonUtf8Name || kind == LeftOutItemKind::kNewlineName ||
           kind == LeftOutItemKind::kLongestName;
}

// The holder's name carries the enum value, as holder-0 for kPipe and holder-3 for kDeviceLink, so
// all kinds can be made below one `folder`. Making the same kind twice there is not supported: the
// second symlink or folder copy, for instance, throws because its target exists.
MadeLeftOutItem MakeLeftOutItem(const fs::path& folder, LeftOutItemKind kind,
                                const std::string& extension, const fs::path& good) {
    MadeLeftOutItem made{folder / (std::string("holder-") + std::to_string(int(kind))), {}};
    fs::create_directories(made.holder);
    const auto named = [&](const std::string& stem) {
        return made.holder / (stem + "." + extension);
    };
    switch (kind) {
        // Opening a pipe for reading blocks until someone opens it for writing, so code that opens
        // before it checks the file type would hang here.
        case LeftOutItemKind::kPipe:
            made.paths = {named("pipe")};
            ::mkfifo(made.paths[0].c_str(), 0600);
            break;
        case LeftOutItemKind::kDanglingLink:
            made.paths = {named("gone")};
            // The target is never created, so the link itself exists while following it finds
            // nothing.
            fs::create_symlink(made.holder / ("nothing." + extension), made.paths[0]);
            break;
        case LeftOutItemKind::kLoopingLink:
            made.paths = {named("loop")};
            // The link names its own path, so with an absolute `folder` following it fails with
            // too many levels of links instead of finding nothing.
            fs::create_symlink(made.paths[0], made.paths[0]);
            break;
        case LeftOutItemKind::kDeviceLink:
            made.paths = {named("null")};
            // Unlike the two links above, this one resolves and can be opened, but to a character
            // device that reads as empty.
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
                // Gives bad000 to bad149: six characters and the terminator fit in the 16 bytes,
                // and the zero padding makes the order by name the order of creation.
                char stem[16];
                std::snprintf(stem, sizeof stem, "bad%03d", i);
                made.paths.push_back(named(stem));
                Write(made.paths.back(), "not the kind its name says");
            }
            break;
        // The file goes in before the folder is locked. Read permission alone lets the owner list
        // the name "inside" but not open or examine the file; with none even the listing fails.
        // Until permissions are given back, an ordinary user cannot delete the contents either.
        case LeftOutItemKind::kFolderWithoutReadPermission:
        case LeftOutItemKind::kFolderListedNotEntered:
            made.paths = {made.holder / "locked"};
            fs::create_directory(made.paths[0]);
            CopyOrWrite(good, made.paths[0] / ("inside." + extension));
            fs::permissions(made.paths[0], kind == LeftOutItemKind::kFolderListedNotEntered
                                               ? fs::perms::owner_read
                                               : fs::perms::none);
            break;
        // The good file lies beside "inner", so the outer folder holds something to take as well
        // as something to leave out.
        case LeftOutItemKind::kNestedEmptyFolder:
        case LeftOutItemKind::kNestedFolderOfOtherKinds:
            made.paths = {made.holder / "outer"};
            fs::create_directories(made.paths[0] / "inner");
            CopyOrWrite(good, made.paths[0] / ("good." + extension));
            if (kind == LeftOutItemKind::kNestedFolderOfOtherKinds)
                Write(made.paths[0] / "inner" / "readme.txt", "words");
            break;
        // The copy keeps its own name, such as tone.flac, whatever `extension` says. It is a copy
        // because the original serves the whole run.
        case LeftOutItemKind::kFlac:
        case LeftOutItemKind::kAiff:
        case LeftOutItemKind::kM4a:
        case LeftOutItemKind::kAac: {
            const fs::path sound = SoundFileOf(SoundExtension(kind));
            made.paths = {made.holder / sound.filename()};
            fs::copy_file(sound, made.paths[0]);
            break;
        }
        case LeftOutItemKind::kDamagedSound:
            made.paths = {named("damaged")};
            WriteDamagedSound(made.paths[0], DamagedSound::kMp3Frame);
            break;
        // In UTF-8 the byte E9 opens a three-byte sequence, and the space after it cannot continue
        // one, so the name is invalid from there on.
        case LeftOutItemKind::kNonUtf8Name:
            made.paths = {named("caf\xE9 \x80\xFF")};  // Latin-1 and stray bytes
            CopyOrWrite(good, made.paths[0]);
            break;
        case LeftOutItemKind::kNewlineName:
            made.paths = {named("two\nlines")};
            CopyOrWrite(good, made.paths[0]);
            break;
        // Stem, dot and extension come to 255 bytes, the usual limit for one name on Linux: for
        // "mp3" that is 251 + 1 + 3. The extension must be shorter than 254 bytes.
        case LeftOutItemKind::kLongestName:
            made.paths = {named(std::string(254 - extension.size(), 'n'))};
            CopyOrWrite(good, made.paths[0]);
            break;
    }
    return made;
}

}  // namespace testsupport
