// The left-out table: every item a window must leave out (tests/support/LeftOutItems.h) x
// the audio, data (also the data part of the mixed-mode and CD-Extra windows), MP3, picture
// and Video CD windows x a drop of the item, a drop of the folder holding it, the Add panel
// choosing it and the Add panel choosing its folder; and the play-list import (text and XML
// exports) of a list whose entries name the item. Each is named once
// with its true reason, in one alert whose details list every one, and nothing of it enters
// the layout. A file of the window's kind under a name that is not UTF-8, holds a newline or
// is 255 bytes long is taken instead, without a word, under its path's own bytes. Run as an
// ordinary user, for whom a file without read permission is one.

#include <gtest/gtest.h>

#include <QMimeData>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/AudioWindow/AudioWinCtlr.h"
#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/DataWindow/DataWinCtlr.h"
#include "GUI/Documents/AudioDoc.h"
#include "GUI/Documents/DocumentTypes.h"
#include "GUI/MixedWindow/CDExtraWinCtlr.h"
#include "GUI/MixedWindow/MixedModeWinCtlr.h"
#include "GUI/Mp3Layout/Mp3LayoutCtlr.h"
#include "GUI/Mp3Window/Mp3WinCtlr.h"
#include "GUI/PictureLayout/PictureLayoutCtlr.h"
#include "GUI/PictureWindow/PictureWinCtlr.h"
#include "GUI/PlayListImport/PlayListImportAction.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/VideoLayout/VCDLayoutCtlr.h"
#include "GUI/VideoWindow/VCDWinCtlr.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Tables/DropTarget.h"
#include "tests/Engine/MPEG/ScannerHelpers.h"
#include "tests/GUI/LeftOut/LeftOutWindows.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/GUI/support/LayoutFills.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/LeftOutItems.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/PlayListExports.h"
#include "tests/support/SoundBytes.h"
#include "tests/support/TempDir.h"

namespace leftoutwindowstest {
namespace {

namespace fs = std::filesystem;
using gui::LeftOutReason;
using testsupport::LeftOutItemKind;

std::unique_ptr<QMimeData> FilesDrag(const QStringList& paths) {
    platform::kit::Pasteboard pasteboard;
    pasteboard.setFilenames(paths);
    return pasteboard.mimeData();
}

std::vector<std::string> PathsOfList(FS_List* list) {
    std::vector<std::string> paths;
    for (uint32_t i = 0; list != nullptr && i < SizeOfList(list); ++i)
        paths.emplace_back(GetFullPathNameNode(NodeAtIndex(list, i)));
    return paths;
}

std::vector<std::string> FilePathsOfTree(FS_Tree* tree) {
    std::vector<std::string> paths;
    uint16_t depth = 0;
    WalkWholeTree(
        tree,
        [](FS_Node* node, int32_t*, void* context, uint16_t, int32_t*) {
            if (IsFolderNode(node) == 0)
                static_cast<std::vector<std::string>*>(context)->emplace_back(
                    GetFullPathNameNode(node));
        },
        &paths, &depth);
    return paths;
}

template <class Model>
bool DropOnOutline(Model& model, const QStringList& paths) {
    const auto data = FilesDrag(paths);
    const auto root = reinterpret_cast<platform::kit::OutlineItem>(
        GetRootTreeNode(model.treeData()));
    if (model.outlineViewValidateDropProposedItemProposedChildIndex(
            *model.outlineView(), platform::kit::DraggingInfo(*data), root, -1) ==
        platform::kit::kDragOperationNone)
        return false;
    model.outlineViewAcceptDropItemChildIndex(*model.outlineView(),
                                              platform::kit::DraggingInfo(*data), root, -1);
    testsupport::WaitForLayoutFills();
    return true;
}

class AudioWindow : public LeftOutWindow {
  public:
    AudioWindow() : window_(std::make_unique<gui::AudioWinCtlr>()) { window_->showWindow(); }
    std::string Extension() const override { return "wav"; }
    std::string KindBytes() const override { return testsupport::WavBytes(4410); }
    std::vector<std::string> SourcePaths() override { return PathsOfList(List().listData()); }
    LeftOutReason NotOfKind() const override { return LeftOutReason::kNotSound; }
    bool KeepsFolders() const override { return false; }
    std::optional<LeftOutReason> FolderReason() const override {
        return LeftOutReason::kNoTracks;
    }
    bool Drop(const QStringList& paths) override {
        gui::AudioLayoutCtlr& list = List();
        const auto data = FilesDrag(paths);
        if (list.tableViewValidateDropProposedRowProposedDropOperation(
                *list.tableView(), platform::kit::DraggingInfo(*data), -1,
                platform::kit::DropOperation::Above) == platform::kit::kDragOperationNone)
            return false;
        list.tableViewAcceptDropRowDropOperation(*list.tableView(),
                                                 platform::kit::DraggingInfo(*data), -1,
                                                 platform::kit::DropOperation::Above);
        WaitForAdding();
        return true;
    }
    void Add(const QStringList& paths) override {
        window_->openAudioPanelDidEndLayout(platform::kit::kOKButton, paths);
        WaitForAdding();
    }
    bool LayoutEmpty() override { return SizeOfList(List().listData()) == 0; }

  private:
    gui::AudioLayoutCtlr& List() { return *window_->audioList(); }
    // The list reads what it is given on a worker; its adding ends on a later turn.
    void WaitForAdding() {
        testsupport::WaitForLayoutFills();
        EXPECT_TRUE(testsupport::pumpUntil([this] { return !List().isAdding(); }));
    }

    std::unique_ptr<gui::AudioWinCtlr> window_;
};

// The data window, and the data part of the mixed-mode and CD-Extra windows: one outline.
template <class W>
class DataWindow : public LeftOutWindow {
  public:
    DataWindow() : window_(std::make_unique<W>()) { window_->showWindow(); }
    // A data disc has no kind of its own: plain text is as welcome as anything.
    std::string Extension() const override { return "txt"; }
    std::string KindBytes() const override { return "words"; }
    std::vector<std::string> SourcePaths() override {
        return FilePathsOfTree(window_->outline()->treeData());
    }
    // Never asked: every file of the window's kind is taken.
    LeftOutReason NotOfKind() const override { return LeftOutReason::kFilter; }
    bool Takes(LeftOutItemKind kind) const override {
        return kind == LeftOutItemKind::kTextOfKind || kind == LeftOutItemKind::kManyBadFiles ||
               kind == LeftOutItemKind::kEmptyFolder ||
               kind == LeftOutItemKind::kFolderOfOtherKinds;
    }
    bool Drop(const QStringList& paths) override {
        return DropOnOutline(*window_->outline(), paths);
    }
    void Add(const QStringList& paths) override {
        window_->DLopenDataPanelDidEnd(paths, platform::kit::kOKButton);
        testsupport::WaitForLayoutFills();
    }
    // A folder of which every file was left out is still a folder a data disc holds.
    bool LayoutEmpty() override {
        uint16_t depth = 0;
        int files = 0;
        WalkWholeTree(
            window_->outline()->treeData(),
            [](FS_Node* node, int32_t*, void* context, uint16_t, int32_t*) {
                if (IsFolderNode(node) == 0)
                    ++*static_cast<int*>(context);
            },
            &files, &depth);
        return files == 0;
    }
    bool LayoutHoldsAnything() override { return NumNodes(window_->outline()->treeData()) != 0; }

  private:
    std::unique_ptr<W> window_;
};

class Mp3Window : public LeftOutWindow {
  public:
    Mp3Window() : window_(std::make_unique<gui::Mp3WinCtlr>()) { window_->showWindow(); }
    std::string Extension() const override { return "mp3"; }
    std::string KindBytes() const override { return testsupport::Mp3Bytes(417 * 8); }
    std::vector<std::string> SourcePaths() override {
        return FilePathsOfTree(window_->layoutModel()->treeData());
    }
    LeftOutReason NotOfKind() const override { return LeftOutReason::kNotMp3; }
    bool Drop(const QStringList& paths) override {
        return DropOnOutline(*window_->layoutModel(), paths);
    }
    void Add(const QStringList& paths) override {
        window_->DLopenMp3PanelDidEnd(paths, platform::kit::kOKButton);
        testsupport::WaitForLayoutFills();
    }
    bool LayoutEmpty() override {
        gui::Mp3LayoutCtlr& model = *window_->layoutModel();
        return GetNumberOfChildren(GetRootTreeNode(model.treeData())) == 0 &&
               SizeOfList(model.listRef()) == 0 && model.nodesToEncodeArray().empty();
    }

  private:
    std::unique_ptr<gui::Mp3WinCtlr> window_;
};

class PictureWindow : public LeftOutWindow {
  public:
    PictureWindow() : window_(std::make_unique<gui::PictureWinCtlr>()) { window_->showWindow(); }
    std::string Extension() const override { return "jpg"; }
    std::string KindBytes() const override { return testsupport::JpegBytes(); }
    std::vector<std::string> SourcePaths() override {
        return FilePathsOfTree(window_->outline()->treeData());
    }
    LeftOutReason NotOfKind() const override { return LeftOutReason::kNotJpeg; }
    bool NamesOtherKindsInFolders() const override { return true; }
    bool Drop(const QStringList& paths) override {
        return DropOnOutline(*window_->outline(), paths);
    }
    void Add(const QStringList& paths) override {
        window_->DLopenDataPanelDidEnd(paths, platform::kit::kOKButton);
        testsupport::WaitForLayoutFills();
    }
    bool LayoutEmpty() override { return NumNodes(window_->outline()->treeData()) == 0; }

  private:
    std::unique_ptr<gui::PictureWinCtlr> window_;
};

class VideoCDWindow : public LeftOutWindow {
  public:
    VideoCDWindow() : window_(std::make_unique<gui::VCDWinCtlr>()) { window_->showWindow(); }
    std::string Extension() const override { return "mpg"; }
    std::string KindBytes() const override {
        return testsupport::ReadFile(mpegtest::FfmpegStream("pal-vcd", 1));
    }
    std::vector<std::string> SourcePaths() override {
        return PathsOfList(window_->videoTable()->listData());
    }
    LeftOutReason NotOfKind() const override { return LeftOutReason::kNotMpeg; }
    bool KeepsFolders() const override { return false; }
    bool TakesFoldersFromDrops() const override { return false; }
    bool Drop(const QStringList& paths) override {
        gui::VCDLayoutCtlr& table = *window_->videoTable();
        const auto data = FilesDrag(paths);
        if (table.tableViewValidateDropProposedRowProposedDropOperation(
                *table.tableView(), platform::kit::DraggingInfo(*data), -1,
                platform::kit::DropOperation::Above) == platform::kit::kDragOperationNone)
            return false;
        table.tableViewAcceptDropRowDropOperation(*table.tableView(),
                                                  platform::kit::DraggingInfo(*data), -1,
                                                  platform::kit::DropOperation::Above);
        return true;
    }
    void Add(const QStringList& paths) override {
        window_->openVideoPanelDidEndLayout(paths, platform::kit::kOKButton);
    }
    bool LayoutEmpty() override { return SizeOfList(window_->videoTable()->listData()) == 0; }

  private:
    std::unique_ptr<gui::VCDWinCtlr> window_;
};

// The play-list import: an export listing the chosen paths, imported as the Import Playlist
// menu item imports it, opens a new audio project whose list names every entry it makes no
// track of.
class PlayListImport : public LeftOutWindow {
  public:
    explicit PlayListImport(testsupport::PlayListExport format) : format_(format) {
        // The program's own audio document, which the import opens.
        gui::registerProjectDocumentTypes();
    }
    std::string Extension() const override { return "wav"; }
    std::string KindBytes() const override { return testsupport::WavBytes(4410); }
    std::vector<std::string> SourcePaths() override {
        gui::AudioLayoutCtlr* tracks = Tracks();
        return tracks != nullptr ? PathsOfList(tracks->listData()) : std::vector<std::string>{};
    }
    LeftOutReason NotOfKind() const override { return LeftOutReason::kNotSound; }
    bool KeepsFolders() const override { return false; }
    // An entry names a file: one that names a folder, empty or not, is named as a folder.
    std::optional<LeftOutReason> FolderReason() const override { return LeftOutReason::kFolder; }
    bool AddsListedFilesOnly() const override { return true; }
    bool Drop(const QStringList& /*paths*/) override { return false; }
    void Add(const QStringList& paths) override {
        std::vector<fs::path> files;
        for (const QString& path : paths)
            files.push_back(platform::kit::nativePathString(path));
        const fs::path list = lists_.WriteFile(testsupport::PlayListFileName(format_),
                                               testsupport::PlayListExportOf(files, format_));
        const std::vector<platform::kit::Document*> before =
            platform::kit::DocumentController::shared().documents();
        bool done = false;
        gui::importPlayListFile(QString::fromStdString(list.string()), [&done] { done = true; });
        ASSERT_TRUE(testsupport::pumpUntil([&done] { return done; }));
        for (platform::kit::Document* document :
             platform::kit::DocumentController::shared().documents())
            if (std::find(before.begin(), before.end(), document) == before.end())
                imported_ = dynamic_cast<gui::AudioDoc*>(document);
        if (gui::AudioLayoutCtlr* tracks = Tracks())
            EXPECT_TRUE(testsupport::pumpUntil([tracks] { return !tracks->isAdding(); }));
    }
    bool LayoutEmpty() override {
        gui::AudioLayoutCtlr* tracks = Tracks();
        return tracks == nullptr || SizeOfList(tracks->listData()) == 0;
    }

  private:
    // The track list of the project the import opened; none before it opened one.
    gui::AudioLayoutCtlr* Tracks() {
        gui::AudioWinCtlr* window = imported_ != nullptr ? imported_->layoutWindow() : nullptr;
        return window != nullptr ? window->audioList() : nullptr;
    }

    testsupport::PlayListExport format_;
    testsupport::TempDir lists_;
    gui::AudioDoc* imported_ = nullptr;
};

struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<LeftOutWindow>()> open;
};

enum class Route { kDropItem, kDropFolder, kAddItem, kAddFolder };
constexpr Route kRoutes[] = {Route::kDropItem, Route::kDropFolder, Route::kAddItem,
                             Route::kAddFolder};

const char* RouteName(Route route) {
    switch (route) {
        case Route::kDropItem:
            return "the item dropped";
        case Route::kDropFolder:
            return "its folder dropped";
        case Route::kAddItem:
            return "the item added";
        case Route::kAddFolder:
            return "its folder added";
    }
    return "";
}

// As the file system gives it: a name need not be UTF-8.
QString Q(const fs::path& path) {
    return platform::kit::pathText(path.string());
}

// The item's true reasons: what each of its paths is named with.
gui::LeftOutFiles Expected(const testsupport::MadeLeftOutItem& item, LeftOutItemKind kind,
                           const LeftOutWindow& window, bool wholeFolder) {
    const bool folderItem =
        kind == LeftOutItemKind::kEmptyFolder || kind == LeftOutItemKind::kFolderOfOtherKinds;
    if (wholeFolder && folderItem && !window.KeepsFolders())
        return {{Q(item.holder), window.FolderReason().value_or(LeftOutReason::kNothingOfKind)}};
    if (folderItem && window.FolderReason())
        return {{Q(item.paths[0]), *window.FolderReason()}};
    const auto each = [&](LeftOutReason reason) {
        gui::LeftOutFiles files;
        for (const fs::path& path : item.paths)
            files.push_back({Q(path), reason});
        return files;
    };
    switch (kind) {
        case LeftOutItemKind::kPipe:
        case LeftOutItemKind::kDeviceLink:
            return each(LeftOutReason::kNotRegular);
        case LeftOutItemKind::kDanglingLink:
            return each(LeftOutReason::kDanglingLink);
        case LeftOutItemKind::kLoopingLink:
            return each(LeftOutReason::kLinkLoop);
        case LeftOutItemKind::kNoReadPermission:
            return each(LeftOutReason::kNoReadPermission);
        case LeftOutItemKind::kTextOfKind:
        case LeftOutItemKind::kManyBadFiles:
            return each(window.NotOfKind());
        case LeftOutItemKind::kEmptyFolder:
            return each(LeftOutReason::kEmptyFolder);
        case LeftOutItemKind::kFolderOfOtherKinds:
            if (window.NamesOtherKindsInFolders())
                return {{Q(item.paths[0] / "readme.txt"), window.NotOfKind()}};
            return each(LeftOutReason::kNothingOfKind);
        case LeftOutItemKind::kNonUtf8Name:
        case LeftOutItemKind::kNewlineName:
        case LeftOutItemKind::kLongestName:
            return {};  // taken: nothing named
    }
    return {};
}

// The lines of the alert: every one under Show Details, else those its message names.
QStringList NamedLines(const platform::kit::ShownAlert& alert) {
    QStringList lines;
    for (const QString& line :
         (alert.details.isEmpty() ? alert.message : alert.details).split(u'\n'))
        if (line.startsWith(u'/'))
            lines << line;
    return lines;
}

class LeftOutWindowsTest : public projectwindowtest::ProjectWindowFixture,
                           public ::testing::WithParamInterface<WindowCase> {
  protected:
    static void SetUpTestSuite() {
        // The shared movie is made where only the build's owner may write.
        mpegtest::FfmpegStream("pal-vcd", 1);
        // The windows write their defaults and temporary folders into the test's home.
        testsupport::GiveToOrdinaryUser(std::getenv("HOME"));
        ASSERT_TRUE(testsupport::BecomeOrdinaryUser());
    }
    LeftOutWindowsTest() {
        gui::tmpFolderMgr = std::make_unique<TempFolderMgr>(
            QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
    }
    ~LeftOutWindowsTest() override {
        Until([] { return platform::kit::liveWorkers() == 0; }, "workers ended");
        gui::tmpFolderMgr.reset();
    }
    testsupport::TempDir dir;
};

TEST_P(LeftOutWindowsTest, EveryItemIsNamedOnceWithItsReasonAndNothingOfItEntersTheLayout) {
    int made = 0;
    for (const LeftOutItemKind kind : testsupport::AllLeftOutItemKinds()) {
        for (const Route route : kRoutes) {
            SCOPED_TRACE(std::string(testsupport::LeftOutItemName(kind)) + ", " +
                         RouteName(route));
            std::unique_ptr<LeftOutWindow> window = GetParam().open();
            if (window->AddsListedFilesOnly() && route != Route::kAddItem)
                continue;
            const testsupport::MadeLeftOutItem item =
                testsupport::MakeLeftOutItem(dir.Path() / std::to_string(made++), kind,
                                             window->Extension(), window->KindBytes());
            QStringList chosen;
            for (const fs::path& path : item.paths)
                chosen << Q(path);
            const bool wholeFolder = route == Route::kDropFolder || route == Route::kAddFolder;
            if (wholeFolder)
                chosen = {Q(item.holder)};
            const size_t alertsBefore = alerts.shown().size();
            const bool drop = route == Route::kDropItem || route == Route::kDropFolder;
            const bool foldersOnly = wholeFolder || kind == LeftOutItemKind::kEmptyFolder ||
                                     kind == LeftOutItemKind::kFolderOfOtherKinds;
            if (drop && foldersOnly && !window->TakesFoldersFromDrops()) {
                // Refused before it is made: the user sees no drop position.
                EXPECT_FALSE(window->Drop(chosen));
                EXPECT_TRUE(window->LayoutEmpty());
                EXPECT_EQ(alerts.shown().size(), alertsBefore);
                continue;
            }
            if (drop)
                ASSERT_TRUE(window->Drop(chosen));
            else
                window->Add(chosen);
            if (window->Takes(kind) || testsupport::IsTakenNameItem(kind)) {
                EXPECT_TRUE(window->LayoutHoldsAnything());
                EXPECT_EQ(alerts.shown().size(), alertsBefore);
                if (testsupport::IsTakenNameItem(kind)) {
                    // Taken under the path's own bytes, which the burn reads.
                    const std::vector<std::string> sources = window->SourcePaths();
                    for (const fs::path& path : item.paths)
                        EXPECT_NE(std::find(sources.begin(), sources.end(), path.string()),
                                  sources.end())
                            << path;
                }
                continue;
            }
            EXPECT_TRUE(window->LayoutEmpty());
            // A window that gathers an adding's left-out items names them once it is over.
            Until([&] { return alerts.shown().size() > alertsBefore; }, "the left-out alert");
            ASSERT_EQ(alerts.shown().size(), alertsBefore + 1);
            QStringList expected;
            for (const gui::LeftOutFile& file : Expected(item, kind, *window, wholeFolder))
                expected << file.path + QStringLiteral(": ") + gui::leftOutReasonText(file);
            const QStringList named = NamedLines(alerts.shown().back());
            EXPECT_EQ(named, expected) << "named:\n"
                                       << named.join(u'\n').toStdString() << "\nexpected:\n"
                                       << expected.join(u'\n').toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LeftOutWindowsTest,
    ::testing::Values(
        WindowCase{"Audio", [] { return std::unique_ptr<LeftOutWindow>(new AudioWindow); }},
        WindowCase{"Data",
                   [] { return std::unique_ptr<LeftOutWindow>(new DataWindow<gui::DataWinCtlr>); }},
        WindowCase{"MixedModeData",
                   [] {
                       return std::unique_ptr<LeftOutWindow>(
                           new DataWindow<gui::MixedModeWinCtlr>);
                   }},
        WindowCase{"CDExtraData",
                   [] {
                       return std::unique_ptr<LeftOutWindow>(new DataWindow<gui::CDExtraWinCtlr>);
                   }},
        WindowCase{"Mp3", [] { return std::unique_ptr<LeftOutWindow>(new Mp3Window); }},
        WindowCase{"Picture", [] { return std::unique_ptr<LeftOutWindow>(new PictureWindow); }},
        WindowCase{"VideoCD", [] { return std::unique_ptr<LeftOutWindow>(new VideoCDWindow); }},
        WindowCase{"PlayListText",
                   [] {
                       return std::unique_ptr<LeftOutWindow>(
                           new PlayListImport(testsupport::PlayListExport::kText));
                   }},
        WindowCase{"PlayListXml",
                   [] {
                       return std::unique_ptr<LeftOutWindow>(
                           new PlayListImport(testsupport::PlayListExport::kXml));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace leftoutwindowstest
