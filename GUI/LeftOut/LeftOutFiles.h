#pragma once
// Files an adding left out, each with why: the alerts that tell of them name them, so that
// nothing a user chose vanishes without a word. The list travels in a notification's
// userInfo from the model that left the files out to the window that shows the alert.

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gui {

enum class LeftOutReason {
    kNotSound,      // a regular file in which no sound can be decoded
    kNoSamples,     // a sound file that holds no samples
    kFolder,        // a folder where a file was expected
    kDanglingLink,  // a link whose target is gone
    kLinkLoop,      // a link that leads back to itself
    kLinkChain,     // a chain of links longer than the system follows
    kNotRegular,    // a pipe, a device, a socket
    kNoReadPermission,  // a file the user may not read
    kNoOpenPermission,  // a folder the user may list but not enter
    kMissing,       // nothing at the path
    kTrackLimit,    // past the tracks a disc holds
    kMovieLimit,    // past the movies a video disc holds
    kNotConverted,  // a file the AAC conversion could not read
    kNoTracks,      // a folder in which no file makes a track
    kFilter,        // a file of a kind the window's filter does not show
    kNotMp3,        // named as an MP3 file, but no MP3 stream
    kNotJpeg,       // named as a picture, but no JPEG picture
    kNotMpeg,       // no MPEG stream of the kind the disc takes
    kNotMpeg1,      // no MPEG-1 program stream, which a Video CD takes
    kNotMpeg2,      // no MPEG-2 program stream, which a Super Video CD takes
    kEmptyFolder,   // a folder holding nothing at all
    kNothingOfKind, // a folder holding nothing of the window's kind
    kKindNotTaken,  // a sound file of a kind the window takes under no filter
    kNameTaken,     // the target folder already holds an item of its name
    kOther,         // the folder walk's own words, in `why`
};

struct LeftOutFile {
    QString path;
    LeftOutReason reason;
    QString why{};  // kOther's words
    bool operator==(const LeftOutFile&) const = default;
};
using LeftOutFiles = std::vector<LeftOutFile>;

// What the notifications of one adding told, gathered for its one alert: the files named,
// how many were left out in all, and whether the track limit was met.
struct GatheredLeftOut {
    LeftOutFiles files;
    size_t total = 0;
    bool trackLimit = false;
};

// Why the file system alone keeps `path` from being a track: none for a regular file
// (links followed), whose sound only a decoder can tell.
std::optional<LeftOutReason> fileKindProblem(const QString& path);

// Why a chosen item the file system calls a folder stays out of an outline: a link the link
// rule does not follow, leading back into a folder that holds it. None for a folder read.
std::optional<LeftOutReason> folderLinkProblem(const QString& path);

// Why a chosen folder stays out of any layout: the user may not list or enter it, or it is a
// link the link rule does not follow (folderLinkProblem). None for a folder to read.
std::optional<LeftOutReason> chosenFolderProblem(const QString& path);

// A window's own test of what an added file holds: why it is not of the window's kind, or
// none when it is. Asked only of regular files the user may read; safe on any thread.
using ContentTest = std::function<std::optional<LeftOutReason>(const QString& path)>;

// Why `path`, a file chosen or met in a chosen folder, stays out of a window whose content
// test is `content`: what the file system says first (a pipe, a link to nothing, a file the
// user may not read), then the content. None for a file the window takes.
std::optional<LeftOutReason> addedFileProblem(const QString& path, const ContentTest& content);

// A folder walk's rule for files of a window whose content test is `content`: the words of
// why each file stays out, or none. The words are taken now: the rule runs on any thread.
std::function<std::optional<std::string>(const std::string& path)> walkContentRule(
    ContentTest content);

// Why a chosen folder of which nothing entered, and nothing inside was named, is left out:
// the user may not read it, it is empty, or it holds nothing of the window's kind.
LeftOutReason folderLeftOutReason(const QString& path);

// Why the first item an adding left out at the item cap stays out, with how many it left out
// there in all (`count`, that one included).
QString pastCapText(uint64_t count);

// The words for `reason`.
QString leftOutReasonText(LeftOutReason reason);
// The words for why `file` was left out.
QString leftOutReasonText(const LeftOutFile& file);

// How the folder walk's left-out item is named: by what the file system says of it, else
// with the walk's own words.
LeftOutFile leftOutOfWalk(const QString& path, const QString& why);

// What a track list's walk of a folder found through the program's folder reader (links
// followed inside it): its files in the order read, the folders below it, and what it left
// out, named; a folder the user may not read is named as such, never walked as an empty one.
struct TrackFolderWalk {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    LeftOutFiles leftOut;
};
// Walks `folder`; `stop` (when given) ends the walk early. Any thread.
TrackFolderWalk walkTrackFolder(const QString& folder, const std::atomic<bool>* stop = nullptr);

// The folders of a walk of `top` (`inner`: those below it, in the order read) of which nothing
// was taken or named: no path of `accounted` lies in them. `top` alone when that is true of
// it; otherwise each such inner folder, named with `reason` of its path in the order read, and
// of a branch holding nothing only its innermost folders.
LeftOutFiles foldersHoldingNothing(const QString& top, const std::vector<std::string>& inner,
                                   const std::vector<QString>& accounted,
                                   const std::function<LeftOutReason(const QString&)>& reason);

// The first ten of `lines`, then "... and N more" for the rest, of `total` lines when that is
// more than the lines given (the rest were only counted).
QString firstLinesNamed(const QStringList& lines, size_t total = 0);

// One line a file, "path: reason", for the first ten; then "... and N more", of `total`
// files when that is more than `files` holds.
QString leftOutLines(const LeftOutFiles& files, size_t total = 0);

// `message`, then the lines of `files` (just `message` without any).
QString withLeftOutLines(const QString& message, const LeftOutFiles& files, size_t total = 0);

// Every line, one a file, when the short form leaves some out: an alert's details, which the
// user can read whole and copy. Empty when the short form names them all.
QString allLinesWhenCut(const QStringList& lines);
QString allLeftOutLines(const LeftOutFiles& files);

// The list as a notification's userInfo carries it, and back; nothing for a userInfo
// without one.
// `total` counts files left out beyond those named, when it is more than `files` holds.
QVariantMap leftOutUserInfo(const LeftOutFiles& files, size_t total = 0);
LeftOutFiles leftOutOfUserInfo(const QVariantMap& userInfo);
// How many files the userInfo tells of, named or only counted.
size_t leftOutTotalOfUserInfo(const QVariantMap& userInfo);

}  // namespace gui
