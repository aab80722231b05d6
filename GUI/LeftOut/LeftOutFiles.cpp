/*
 * Finds why a chosen or walked path stays out of an adding, and turns such reasons into alert text
 * and into a notification's userInfo and back. The file system is asked first and a window's
 * content test second, so that test gets regular files the user may read. A reason travels as its
 * enum number; kOther marks the case where the words themselves travel, in `why`. Text for an
 * alert stops at kNamedFiles lines and counts the rest, and a total larger than the list is
 * carried beside it.
 */
#include "GUI/LeftOut/LeftOutFiles.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QVariantList>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/FileTree/FolderReader.h"
#include "Engine/FileTree/ItemCap.h"
#include "Engine/FileTree/LinkRule.h"
#include "Engine/FileTree/ReadPermission.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Resources/Format.h"

namespace gui {
namespace {

// Enough to know which files to look at.
constexpr size_t kNamedFiles = 10;

// The named lines of `total`, then how many more there are.
QString NamedOfTotal(QStringList named, size_t total) {
    // The test also guards the unsigned subtraction below: a total smaller than the named lines
    // would wrap round to a huge number. With 10 lines named of 14, the added line says 4.
    if (total > static_cast<size_t>(named.size()))
        named << platform::kit::format(GuiString(GuiKey("More Files Left Out")),
                                       total - static_cast<size_t>(named.size()));
    return named.join(u'\n');
}

// A name that is not UTF-8 is shown as a disc would hold it, not as replacement marks.
QString LineOf(const LeftOutFile& file) {
    return platform::kit::pathDisplayText(file.path) + QStringLiteral(": ") +
           leftOutReasonText(file);
}

// leftOutUserInfo writes these keys and the two reading functions look them up. The list and the
// total sit at the top of the map; path, reason and why sit inside an entry of the list.
const QString kLeftOutKey = QStringLiteral("LeftOutFiles");
const QString kPathKey = QStringLiteral("Path");
const QString kReasonKey = QStringLiteral("Reason");
const QString kWhyKey = QStringLiteral("Why");
const QString kTotalKey = QStringLiteral("Total");

bool MayNotReadFolder(const QString& path) {
    return engine::filetree::MayNotReadFolder(platform::kit::nativePathString(path));
}

// Why the user may not read a folder: its names may show though nothing in it opens.
LeftOutReason UnreadableFolderReason(const QString& path) {
    // Meant for a folder MayNotReadFolder has already refused: this picks between the two reasons
    // and has no answer for a readable one.
    return engine::filetree::MayListButNotEnter(platform::kit::nativePathString(path))
               ? LeftOutReason::kNoOpenPermission
               : LeftOutReason::kNoReadPermission;
}

}  // namespace

std::optional<LeftOutReason> fileKindProblem(const QString& path) {
    const QByteArray native = platform::kit::nativePath(path);
    struct stat info {};
    // stat follows links, so a link to a folder or a regular file is judged by its target. The
    // link tests further down are reached when stat fails.
    if (::stat(native.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return LeftOutReason::kFolder;
        if (!S_ISREG(info.st_mode))
            return LeftOutReason::kNotRegular;
        // Told apart from a file without sound, which the user would throw away.
        if (engine::filetree::MayNotRead(native.toStdString()))
            return LeftOutReason::kNoReadPermission;
        return std::nullopt;
    }
    // Saved at once, because the lstat below may overwrite errno, and the choice between a
    // dangling link and a loop rests on what stat reported.
    const int why = errno;
    struct stat link {};
    // lstat looks at the link itself. If that fails too, or finds something other than a link,
    // there is no link to blame and the path counts as missing.
    if (::lstat(native.constData(), &link) != 0 || !S_ISLNK(link.st_mode))
        return LeftOutReason::kMissing;
    // The link exists but its target could not be reached, and the cause was not the number of
    // links.
    if (why != ELOOP)
        return LeftOutReason::kDanglingLink;
    // The system reports ELOOP both for links that circle and for a chain that is merely too long,
    // so the links themselves must be examined to tell the two apart.
    return engine::filetree::LinksLoop(native.toStdString()) ? LeftOutReason::kLinkLoop
                                                             : LeftOutReason::kLinkChain;
}

std::optional<LeftOutReason> folderLinkProblem(const QString& path) {
    const engine::filetree::LinkKind kind =
        engine::filetree::JudgeLink(platform::kit::nativePath(path).toStdString()).kind;
    // A loop is the one kind of link refused here; any other judgement lets the folder through.
    if (kind == engine::filetree::LinkKind::kLoop)
        return LeftOutReason::kLinkLoop;
    return std::nullopt;
}

std::optional<LeftOutReason> chosenFolderProblem(const QString& path) {
    // Nothing of it could be read: a burn would stop on it, or write it empty.
    if (MayNotReadFolder(path))
        return UnreadableFolderReason(path);
    // Permission comes first, so a folder that is both unreadable and reached through a looping
    // link is reported as unreadable.
    return folderLinkProblem(path);
}

std::optional<LeftOutReason> addedFileProblem(const QString& path, const ContentTest& content) {
    if (const std::optional<LeftOutReason> kind = fileKindProblem(path))
        return kind;
    // An empty content test takes any file that passed the file system's checks; calling an empty
    // std::function would throw.
    return content ? content(path) : std::nullopt;
}

std::function<std::optional<std::string>(const std::string& path)> walkContentRule(
    ContentTest content) {
    // A table indexed by the reason's number: kNotSound is 0, kFolder is 2, kLinkLoop is 4. It
    // ends before kOther, so kOther must stay the last enumerator, and a reason added before it
    // gets its entry by itself.
    std::vector<std::string> words;
    for (int reason = 0; reason < static_cast<int>(LeftOutReason::kOther); ++reason)
        words.push_back(leftOutReasonText(static_cast<LeftOutReason>(reason)).toStdString());
    return [content = std::move(content),
            words = std::move(words)](const std::string& path) -> std::optional<std::string> {
        // Asked anew for each path, while the table was filled once when the rule was made; the
        // returned function owns both the test and the words.
        std::optional<LeftOutReason> problem =
            addedFileProblem(platform::kit::pathText(path.c_str()), content);
        if (!problem)
            return std::nullopt;
        // The walk asks only of what it takes as a file: a folder here is a link it did not
        // follow, one leading back into a folder being read.
        if (*problem == LeftOutReason::kFolder)
            problem = LeftOutReason::kLinkLoop;
        // The index must lie below kOther, so a content test used here has to answer with one of
        // the reasons that have fixed words.
        return words[static_cast<size_t>(*problem)];
    };
}

LeftOutReason folderLeftOutReason(const QString& path) {
    // A folder the user may not read lists as empty.
    if (MayNotReadFolder(path))
        return UnreadableFolderReason(path);
    // Listed by its bytes: a name Qt cannot decode is an entry all the same.
    std::error_code error;
    // The overload with an error code does not throw and answers false on failure, so a folder
    // that cannot be examined is reported as holding nothing of the kind, not as empty.
    return std::filesystem::is_empty(platform::kit::nativePathString(path), error)
               ? LeftOutReason::kEmptyFolder
               : LeftOutReason::kNothingOfKind;
}

QString pastCapText(uint64_t count) {
    const QString why = QString::fromLatin1(engine::filetree::kPastItemCap);
    // The count includes the item being named, so 1 adds nothing to the plain reason. With 5, the
    // reason is followed by a comma and the phrase holding 5.
    if (count <= 1)
        return why;
    return why + QStringLiteral(", ") +
           platform::kit::format(GuiString(GuiKey("Past Item Cap Count")),
                                 static_cast<size_t>(count));
}

QString leftOutReasonText(LeftOutReason reason) {
    // Without a default label a compiler can warn when a new reason has no words here.
    // walkContentRule builds its table from this function, so a missing case would also give the
    // walk an empty reason.
    switch (reason) {
        case LeftOutReason::kNotSound:
            return GuiString(GuiKey("Left Out Not Sound"));
        case LeftOutReason::kNoSamples:
            return GuiString(GuiKey("Left Out No Samples"));
        case LeftOutReason::kFolder:
            return GuiString(GuiKey("Left Out Folder"));
        case LeftOutReason::kDanglingLink:
            return GuiString(GuiKey("Dangling Link"));
        case LeftOutReason::kLinkLoop:
            return GuiString(GuiKey("Link Loop"));
        case LeftOutReason::kLinkChain:
            return GuiString(GuiKey("Link Chain Too Long"));
        case LeftOutReason::kNotRegular:
            return GuiString(GuiKey("Not A Regular File"));
        case LeftOutReason::kNoReadPermission:
            return GuiString(GuiKey("Left Out No Read Permission"));
        case LeftOutReason::kNoOpenPermission:
            return GuiString(GuiKey("Left Out No Open Permission"));
        case LeftOutReason::kMissing:
            return GuiString(GuiKey("Left Out Missing"));
        case LeftOutReason::kTrackLimit:
            return GuiString(GuiKey("Left Out Track Limit"));
        case LeftOutReason::kMovieLimit:
            return GuiString(GuiKey("Left Out Movie Limit"));
        case LeftOutReason::kNotConverted:
            return GuiString(GuiKey("Left Out Not Converted"));
        case LeftOutReason::kNoTracks:
            return GuiString(GuiKey("Left Out No Tracks"));
        case LeftOutReason::kFilter:
            return GuiString(GuiKey("Left Out Filter"));
        case LeftOutReason::kNotMp3:
            return GuiString(GuiKey("Left Out Not MP3"));
        case LeftOutReason::kNotJpeg:
            return GuiString(GuiKey("Left Out Not JPEG"));
        case LeftOutReason::kNotMpeg:
            return GuiString(GuiKey("Left Out Not MPEG"));
        case LeftOutReason::kNotMpeg1:
            return GuiString(GuiKey("Left Out Not MPEG-1"));
        case LeftOutReason::kNotMpeg2:
            return GuiString(GuiKey("Left Out Not MPEG-2"));
        case LeftOutReason::kEmptyFolder:
            return GuiString(GuiKey("Left Out Empty Folder"));
        case LeftOutReason::kNothingOfKind:
            return GuiString(GuiKey("Left Out Nothing Of Kind"));
        case LeftOutReason::kKindNotTaken:
            return GuiString(GuiKey("Left Out Kind Not Taken"));
        case LeftOutReason::kNameTaken:
            return GuiString(GuiKey("Left Out Name Taken"));
        case LeftOutReason::kOther:
            break;
    }
    // kOther has no fixed words; the overload taking a LeftOutFile uses the file's own `why`
    // instead.
    return {};
}

QString leftOutReasonText(const LeftOutFile& file) {
    return file.reason == LeftOutReason::kOther ? file.why : leftOutReasonText(file.reason);
}

LeftOutFile leftOutOfWalk(const QString& path, const QString& why) {
    const std::optional<LeftOutReason> kind = fileKindProblem(path);
    // A folder is held back from this shortcut because kFolder alone would hide why the walk
    // refused it.
    if (kind && *kind != LeftOutReason::kFolder)
        return {path, *kind, {}};
    // A folder it could not read is named as a chosen one is; any other with the walk's words.
    if (kind && MayNotReadFolder(path))
        return {path, UnreadableFolderReason(path), {}};
    // Reached by a readable folder and by a readable regular file: the file system has no
    // objection to either, so what the walk said is the best reason there is.
    return {path, LeftOutReason::kOther, why};
}

TrackFolderWalk walkTrackFolder(const QString& folder, const std::atomic<bool>* stop) {
    TrackFolderWalk walk;
    engine::filetree::FolderReadRules rules;
    rules.stop = stop;
    rules.unreadableRefusal = leftOutReasonText(LeftOutReason::kNoReadPermission).toStdString();
    rules.unenterableRefusal = leftOutReasonText(LeftOutReason::kNoOpenPermission).toStdString();
    // Both callbacks hold a reference to the local `walk`, so `rules` must not outlive this
    // function.
    rules.folderAdded = [&walk](FS_Node* node) {
        walk.folders.emplace_back(GetFullPathNameNode(node));
    };
    rules.onLeftOut = [&walk](const engine::filetree::LeftOutItem& item) {
        // The item is judged again by the file system, so the refusal words set above may be
        // replaced by an enum reason.
        walk.leftOut.push_back(leftOutOfWalk(platform::kit::pathText(item.path.c_str()),
                                             QString::fromStdString(item.why)));
    };
    walk.files =
        engine::filetree::FilesInFolder(platform::kit::nativePath(folder).toStdString(), rules);
    return walk;
}

// One set of marked paths serves two passes: accounted paths mark the folders above them, then
// unmarked inner folders are named from last to first, marking theirs. Take top /m, inner /m/a,
// /m/a/b and /m/c, and accounted /m/c/x. The first pass marks /m/c/x, /m/c and /m. The second
// skips /m/c, names /m/a/b, which marks /m/a, and so skips /m/a. The answer is /m/a/b alone.
LeftOutFiles foldersHoldingNothing(const QString& top, const std::vector<std::string>& inner,
                                   const std::vector<QString>& accounted,
                                   const std::function<LeftOutReason(const QString&)>& reason) {
    // A trailing slash would make the top differ from the paths cut back to it, and a folder with
    // content would then be named as holding nothing.
    const QString walked = QDir::cleanPath(top);
    // Each path marks itself and the folders holding it, up to the one walked; a folder met
    // marked already has its own marked too.
    QSet<QString> holding;
    const auto mark = [&](QString path) {
        // The length test ends the climb once the path is shorter than the top; the set test ends
        // it at a folder marked earlier, which keeps many files in one folder cheap.
        while (path.size() >= walked.size() && !holding.contains(path)) {
            holding.insert(path);
            const qsizetype slash = path.lastIndexOf(u'/');
            if (slash < 0)
                break;
            // Keeps the slash when the parent is the root: /a becomes / and not an empty string.
            // At / the path stays the same, and the set test then ends the loop.
            path.truncate(std::max<qsizetype>(slash, 1));
        }
    };
    for (const QString& path : accounted)
        mark(path);
    // Nothing of it entered: the folder chosen is named, whatever inner folder held nothing.
    if (!holding.contains(walked))
        return {{walked, reason(walked)}};
    // Inner folders first, so that a folder holding only named folders is not named itself.
    std::vector<QString> folders;
    for (const std::string& folder : inner)
        folders.push_back(platform::kit::pathText(folder));
    LeftOutFiles named;
    // Going backwards meets inner folders first as long as `inner` lists a folder before those
    // below it, as a walk from the top does.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        if (holding.contains(*folder))
            continue;
        named.push_back({*folder, reason(*folder)});
        mark(*folder);
    }
    // The names were gathered from last to first; this restores the order in which the folders
    // were read.
    std::reverse(named.begin(), named.end());
    return named;
}

QString firstLinesNamed(const QStringList& lines, size_t total) {
    // QList::first must not be asked for more lines than there are, hence the smaller of the two.
    // The default total of 0 gives way to the number of lines: 25 lines show 10 and "15 more", or
    // "30 more" with a total of 40.
    return NamedOfTotal(lines.first(std::min<qsizetype>(lines.size(), kNamedFiles)),
                        std::max(total, static_cast<size_t>(lines.size())));
}

QString leftOutLines(const LeftOutFiles& files, size_t total) {
    QStringList named;
    // Stops at the limit, so a very long list costs no more than ten lines of formatting.
    for (size_t i = 0; i < files.size() && i < kNamedFiles; ++i)
        named << LineOf(files[i]);
    return NamedOfTotal(named, std::max(total, files.size()));
}

QString allLinesWhenCut(const QStringList& lines) {
    // Goes by the lines given, not by a total, since files that were merely counted have no line
    // to show. Exactly ten lines are not cut, so the result is empty.
    return static_cast<size_t>(lines.size()) > kNamedFiles ? lines.join(u'\n') : QString();
}

QString allLeftOutLines(const LeftOutFiles& files) {
    if (files.size() <= kNamedFiles)
        return {};
    QStringList lines;
    for (const LeftOutFile& file : files)
        lines << LineOf(file);
    return lines.join(u'\n');
}

QString withLeftOutLines(const QString& message, const LeftOutFiles& files, size_t total) {
    return files.empty() ? message : message + QStringLiteral("\n\n") + leftOutLines(files, total);
}

QVariantMap leftOutUserInfo(const LeftOutFiles& files, size_t total) {
    QVariantList list;
    for (const LeftOutFile& file : files)
        list << QVariantMap{{kPathKey, file.path},
                            {kReasonKey, static_cast<int>(file.reason)},
                            {kWhyKey, file.why}};
    QVariantMap userInfo{{kLeftOutKey, list}};
    // Stored when it says more than the list does. Without the key a reader gets 0, and
    // leftOutTotalOfUserInfo falls back to the length of the list.
    if (total > files.size())
        userInfo.insert(kTotalKey, static_cast<qulonglong>(total));
    return userInfo;
}

size_t leftOutTotalOfUserInfo(const QVariantMap& userInfo) {
    // The larger of the two wins: 10 entries with a stored total of 14 give 14, and 10 entries
    // without one give 10.
    return std::max(static_cast<size_t>(userInfo.value(kTotalKey).toULongLong()),
                    leftOutOfUserInfo(userInfo).size());
}

LeftOutFiles leftOutOfUserInfo(const QVariantMap& userInfo) {
    LeftOutFiles files;
    // A userInfo without the key yields an empty list, so the loop does not run.
    for (const QVariant& item : userInfo.value(kLeftOutKey).toList()) {
        const QVariantMap entry = item.toMap();
        const int reason = entry.value(kReasonKey).toInt();
        // The number comes from a loosely typed map, so it is checked before the cast; an entry
        // outside the enum is dropped and the others are kept.
        if (reason < 0 || reason > static_cast<int>(LeftOutReason::kOther))
            continue;
        files.push_back({entry.value(kPathKey).toString(), static_cast<LeftOutReason>(reason),
                         entry.value(kWhyKey).toString()});
    }
    return files;
}

}  // namespace gui
