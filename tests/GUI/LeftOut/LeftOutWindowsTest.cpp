// The left-out table: every item a window must leave out (tests/support/LeftOutItems.h) x
// the audio (also the audio part of the mixed-mode and CD-Extra windows), data (also in its
// DVD-Video format, and the data part of the mixed-mode and CD-Extra windows), MP3, picture,
// Video CD and Super Video CD windows x a drop of the item, a drop of the folder holding it,
// the Add panel choosing it, the Add panel choosing its folder and, in an outline, a drop of a
// folder item onto a folder row; and the play-list import
// (text and XML exports) of a list whose entries name the item. Each is named once with its
// true reason, in one alert whose details list every one, and nothing of it enters the
// layout; what a window takes (a data disc's files, the sound the decoder reads) enters
// without a word, and so does a file of the window's kind under a name that is not UTF-8,
// holds a newline or is 255 bytes long, under its path's own bytes. Run as an ordinary user,
// for whom a file or folder without read permission is one.

#include <gtest/gtest.h>

#include <QDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <type_traits>

#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/AudioWindow/AudioWinCtlr.h"
#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/DataWindow/DataWinCtlr.h"
#include "GUI/Documents/AudioDoc.h"
#include "GUI/Documents/DocumentTypes.h"
#include "GUI/LeftOut/RenamedOnDisc.h"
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
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/DropTarget.h"
#include "Platform/Media/Loader/MediaModuleLoader.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/MPEG/ScannerHelpers.h"
#include "tests/GUI/LeftOut/LeftOutWindows.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/GUI/support/LayoutFills.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/LeftOutItems.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/PlayListExports.h"
#include "tests/support/ProcessReads.h"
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

// A drop on the outline's root, or onto the row of `folder`.
template <class Model>
bool DropOnOutline(Model& model, const QStringList& paths, FS_Node* folder = nullptr) {
    const auto data = FilesDrag(paths);
    const auto target = reinterpret_cast<platform::kit::OutlineItem>(
        folder != nullptr ? folder : GetRootTreeNode(model.treeData()));
    if (model.outlineViewValidateDropProposedItemProposedChildIndex(
            *model.outlineView(), platform::kit::DraggingInfo(*data), target, -1) ==
        platform::kit::kDragOperationNone)
        return false;
    model.outlineViewAcceptDropItemChildIndex(*model.outlineView(),
                                              platform::kit::DraggingInfo(*data), target, -1);
    testsupport::WaitForLayoutFills();
    return true;
}

// The root's folder titled as the folder at `path` is, once a drop made it.
template <class Model>
FS_Node* DroppedFolderRow(Model& model, const QString& path) {
    if (!DropOnOutline(model, {path}))
        return nullptr;
    FS_Node* root = GetRootTreeNode(model.treeData());
    const QByteArray title = QFileInfo(path).fileName().toUtf8();
    for (uint32_t i = 0; i < GetNumberOfChildren(root); ++i) {
        FS_Node* child = GetChildNodeAtIndex(root, i);
        if (IsFolderNode(child) != 0 && title == GetTitleNode(child))
            return child;
    }
    return nullptr;
}

int FilesOfTree(FS_Tree* tree) {
    uint16_t depth = 0;
    int files = 0;
    WalkWholeTree(
        tree,
        [](FS_Node* node, int32_t*, void* context, uint16_t, int32_t*) {
            if (IsFolderNode(node) == 0)
                ++*static_cast<int*>(context);
        },
        &files, &depth);
    return files;
}

// The audio window, and the audio part of the mixed-mode and CD-Extra windows: one table.
template <class W>
class AudioWindow : public LeftOutWindow {
  public:
    AudioWindow() : window_(std::make_unique<W>()) { window_->showWindow(); }
    std::string Extension() const override { return "wav"; }
    fs::path GoodFile() const override { return testsupport::SoundFileOf("wav"); }
    // Every kind of sound the decoder reads makes a track.
    bool Takes(LeftOutItemKind kind) const override { return testsupport::IsSoundItem(kind); }
    std::vector<std::string> SourcePaths() override { return PathsOfList(List().listData()); }
    LeftOutReason NotOfKind() const override { return LeftOutReason::kNotSound; }
    bool KeepsFolders() const override { return false; }
    std::optional<LeftOutReason> FolderReason() const override { return LeftOutReason::kNoTracks; }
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

    std::unique_ptr<W> window_;
};

// The data window (also as a DVD-Video document), and the data part of the mixed-mode and
// CD-Extra windows: one outline.
// The outline controller of a window.
template <class W>
using OutlineOf = std::remove_pointer_t<decltype(std::declval<W&>().outline())>;

// A window whose layout is an outline: drops on its root or onto a folder row a drop made,
// and its files counted in the outline's tree. `Model` is the outline's controller.
template <class Model>
class OutlineWindow : public LeftOutWindow {
  public:
    std::vector<std::string> SourcePaths() override { return FilePathsOfTree(Tree()); }
    bool Drop(const QStringList& paths) override { return DropOnOutline(Outline(), paths); }
    bool HasFolderRows() const override { return true; }
    bool MakeFolderRow(const QString& path) override {
        row_ = DroppedFolderRow(Outline(), path);
        return row_ != nullptr;
    }
    bool DropOnFolderRow(const QStringList& paths) override {
        return DropOnOutline(Outline(), paths, row_);
    }
    int FileCount() override { return FilesOfTree(Tree()); }

  protected:
    virtual Model& Outline() = 0;
    FS_Tree* Tree() { return Outline().treeData(); }

  private:
    FS_Node* row_ = nullptr;
};

template <class W>
class DataWindow : public OutlineWindow<OutlineOf<W>> {
  public:
    explicit DataWindow(bool dvdVideo = false) : window_(std::make_unique<W>()) {
        window_->showWindow();
        if constexpr (std::is_same_v<W, gui::DataWinCtlr>) {
            if (dvdVideo)
                window_->setAsVideoTSDoc();
        }
    }
    // A data disc has no kind of its own: plain text is as welcome as anything.
    std::string Extension() const override { return "txt"; }
    // Never asked: every file of the window's kind is taken.
    LeftOutReason NotOfKind() const override { return LeftOutReason::kFilter; }
    bool Takes(LeftOutItemKind kind) const override {
        return kind == LeftOutItemKind::kTextOfKind || kind == LeftOutItemKind::kManyBadFiles ||
               kind == LeftOutItemKind::kEmptyFolder ||
               kind == LeftOutItemKind::kFolderOfOtherKinds || testsupport::IsNestedItem(kind) ||
               testsupport::IsSoundItem(kind) || kind == LeftOutItemKind::kDamagedSound;
    }
    void Add(const QStringList& paths) override {
        window_->DLopenDataPanelDidEnd(paths, platform::kit::kOKButton);
        testsupport::WaitForLayoutFills();
    }
    // A folder of which every file was left out is still a folder a data disc holds.
    bool LayoutEmpty() override { return this->FileCount() == 0; }
    bool LayoutHoldsAnything() override { return NumNodes(this->Tree()) != 0; }

  protected:
    OutlineOf<W>& Outline() override { return *window_->outline(); }

  private:
    std::unique_ptr<W> window_;
};

class Mp3Window : public OutlineWindow<gui::Mp3LayoutCtlr> {
  public:
    Mp3Window() : window_(std::make_unique<gui::Mp3WinCtlr>()) { window_->showWindow(); }
    std::string Extension() const override { return "mp3"; }
    fs::path GoodFile() const override { return testsupport::SoundFileOf("mp3"); }
    LeftOutReason NotOfKind() const override { return LeftOutReason::kNotMp3; }
    // Any sound the decoder reads is encoded. An MP3 stream is burnt as it is; one of
    // gigabytes is decoded first, and a damaged one named as the audio window names it.
    bool Takes(LeftOutItemKind kind) const override { return testsupport::IsSoundItem(kind); }
    LeftOutReason Damaged() const override { return LeftOutReason::kNotSound; }
    void Add(const QStringList& paths) override {
        window_->DLopenMp3PanelDidEnd(paths, platform::kit::kOKButton);
        testsupport::WaitForLayoutFills();
    }
    bool LayoutEmpty() override {
        gui::Mp3LayoutCtlr& model = *window_->layoutModel();
        return GetNumberOfChildren(GetRootTreeNode(model.treeData())) == 0 &&
               SizeOfList(model.listRef()) == 0 && model.nodesToEncodeArray().empty();
    }

  protected:
    gui::Mp3LayoutCtlr& Outline() override { return *window_->layoutModel(); }

  private:
    std::unique_ptr<gui::Mp3WinCtlr> window_;
};

class PictureWindow : public OutlineWindow<OutlineOf<gui::PictureWinCtlr>> {
  public:
    PictureWindow() : window_(std::make_unique<gui::PictureWinCtlr>()) { window_->showWindow(); }
    std::string Extension() const override { return "jpg"; }
    LeftOutReason NotOfKind() const override { return LeftOutReason::kNotJpeg; }
    bool NamesOtherKindsInFolders() const override { return true; }
    bool TakesDropsOfOtherKinds() const override { return false; }
    fs::path GoodFile() const override {
        static const testsupport::TempDir made;
        static const fs::path picture = made.WriteFile("good.jpg", testsupport::JpegBytes());
        return picture;
    }
    void Add(const QStringList& paths) override {
        window_->DLopenDataPanelDidEnd(paths, platform::kit::kOKButton);
        testsupport::WaitForLayoutFills();
    }
    bool LayoutEmpty() override { return NumNodes(Tree()) == 0; }

  protected:
    OutlineOf<gui::PictureWinCtlr>& Outline() override { return *window_->outline(); }

  private:
    std::unique_ptr<gui::PictureWinCtlr> window_;
};

// The Video CD and Super Video CD windows: one table.
template <class W>
class VideoCDWindow : public LeftOutWindow {
  public:
    VideoCDWindow() : window_(std::make_unique<W>()) { window_->showWindow(); }
    std::string Extension() const override { return "mpg"; }
    std::vector<std::string> SourcePaths() override {
        return PathsOfList(window_->videoTable()->listData());
    }
    // Said with the version the disc takes.
    LeftOutReason NotOfKind() const override {
        return std::is_same_v<W, gui::SVCDWinCtlr> ? LeftOutReason::kNotMpeg2
                                                   : LeftOutReason::kNotMpeg1;
    }
    bool KeepsFolders() const override { return false; }
    bool TakesDropsOfOtherKinds() const override { return false; }
    fs::path GoodFile() const override {
        return mpegtest::FfmpegStream(std::is_same_v<W, gui::SVCDWinCtlr> ? "pal-svcd" : "pal-vcd",
                                      1);
    }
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
        testsupport::WaitForLayoutFills();
        return true;
    }
    void Add(const QStringList& paths) override {
        window_->openVideoPanelDidEndLayout(paths, platform::kit::kOKButton);
        testsupport::WaitForLayoutFills();
    }
    bool LayoutEmpty() override { return SizeOfList(window_->videoTable()->listData()) == 0; }

  private:
    std::unique_ptr<W> window_;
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
    fs::path GoodFile() const override { return testsupport::SoundFileOf("wav"); }
    std::vector<std::string> SourcePaths() override {
        gui::AudioLayoutCtlr* tracks = Tracks();
        return tracks != nullptr ? PathsOfList(tracks->listData()) : std::vector<std::string>{};
    }
    LeftOutReason NotOfKind() const override { return LeftOutReason::kNotSound; }
    bool KeepsFolders() const override { return false; }
    bool Takes(LeftOutItemKind kind) const override { return testsupport::IsSoundItem(kind); }
    // An entry names a file: one that names a folder, whatever it holds, is named as a folder.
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

enum class Route { kDropItem, kDropFolder, kAddItem, kAddFolder, kDropOnFolderRow };
constexpr Route kRoutes[] = {Route::kDropItem, Route::kDropFolder, Route::kAddItem,
                             Route::kAddFolder, Route::kDropOnFolderRow};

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
        case Route::kDropOnFolderRow:
            return "the item dropped onto a folder row";
    }
    return "";
}

// A few opens of a damaged file, each reading to the decoder's bound: a small part of it.
constexpr uint64_t kDamagedSoundReads = uint64_t{1} << 30;
static_assert(kDamagedSoundReads < testsupport::kDamagedSoundBytes / 2);

// As the file system gives it: a name need not be UTF-8.
QString Q(const fs::path& path) {
    return platform::kit::pathText(path.string());
}

// The item's true reasons: what each of its paths is named with.
gui::LeftOutFiles Expected(const testsupport::MadeLeftOutItem& item, LeftOutItemKind kind,
                           const LeftOutWindow& window, bool wholeFolder) {
    const auto each = [&](LeftOutReason reason) {
        gui::LeftOutFiles files;
        for (const fs::path& path : item.paths)
            files.push_back({Q(path), reason});
        return files;
    };
    // A play list's entry names a file: a folder, whatever it holds, is named as one.
    if (window.AddsListedFilesOnly() && testsupport::IsFolderItem(kind))
        return each(LeftOutReason::kFolder);
    switch (kind) {
        // Never as an empty folder, nor as one that holds nothing of the kind; one whose names
        // show, as one that may not be opened.
        case LeftOutItemKind::kFolderWithoutReadPermission:
            return each(LeftOutReason::kNoReadPermission);
        case LeftOutItemKind::kFolderListedNotEntered:
            return each(LeftOutReason::kNoOpenPermission);
        case LeftOutItemKind::kNestedEmptyFolder:
        case LeftOutItemKind::kNestedFolderOfOtherKinds: {
            // The good file beside it enters; the inner folder alone is named.
            const fs::path inner = item.paths[0] / "inner";
            if (kind == LeftOutItemKind::kNestedFolderOfOtherKinds &&
                window.NamesOtherKindsInFolders())
                return {{Q(inner / "readme.txt"), window.NotOfKind()}};
            return {{Q(inner),
                     window.FolderReason().value_or(kind == LeftOutItemKind::kNestedEmptyFolder
                                                        ? LeftOutReason::kEmptyFolder
                                                        : LeftOutReason::kNothingOfKind)}};
        }
        case LeftOutItemKind::kFlac:
        case LeftOutItemKind::kAiff:
        case LeftOutItemKind::kM4a:
        case LeftOutItemKind::kAac:
            // Sound, where the window's kind is not: a file of another kind.
            if (wholeFolder && !window.NamesOtherKindsInFolders())
                return {{Q(item.holder),
                         window.FolderReason().value_or(LeftOutReason::kNothingOfKind)}};
            return each(window.NotOfKind());
        default:
            break;
    }
    const bool folderItem =
        kind == LeftOutItemKind::kEmptyFolder || kind == LeftOutItemKind::kFolderOfOtherKinds;
    if (wholeFolder && folderItem && !window.KeepsFolders())
        return {{Q(item.holder), window.FolderReason().value_or(LeftOutReason::kNothingOfKind)}};
    if (folderItem && window.FolderReason())
        return {{Q(item.paths[0]), *window.FolderReason()}};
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
        case LeftOutItemKind::kDamagedSound:
            return each(window.Damaged());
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
        default:
            break;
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
        // The movies are made into the build tree, which the ordinary user may not write.
        for (const char* target : {"pal-vcd", "pal-svcd"})
            mpegtest::FfmpegStream(target, 1);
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
        platform::media::setMediaModuleWatch(previousWatch_);
    }
    // Loading the media module takes a tenth of a second and more, and decoding a file as
    // long as the file: every window asks for it on its workers, never on the main thread.
    static std::atomic<int>& MainThreadModuleCalls() {
        static std::atomic<int> calls{0};
        return calls;
    }
    testsupport::TempDir dir;

  private:
    platform::media::MediaModuleWatch previousWatch_ = platform::media::setMediaModuleWatch([] {
        if (platform::kit::isMainThread())
            MainThreadModuleCalls().fetch_add(1);
    });
};

TEST_P(LeftOutWindowsTest, EveryItemIsNamedOnceWithItsReasonAndNothingOfItEntersTheLayout) {
    MainThreadModuleCalls() = 0;
    int made = 0;
    for (const LeftOutItemKind kind : testsupport::AllLeftOutItemKinds()) {
        for (const Route route : kRoutes) {
            SCOPED_TRACE(std::string(testsupport::LeftOutItemName(kind)) + ", " + RouteName(route));
            // Onto a folder row, of an outline, the folders: what a folder read makes of them
            // there is what it makes of them anywhere.
            const bool onRow = route == Route::kDropOnFolderRow;
            if (onRow && !testsupport::IsFolderItem(kind))
                continue;
            std::unique_ptr<LeftOutWindow> window = GetParam().open();
            if ((window->AddsListedFilesOnly() && route != Route::kAddItem) ||
                (onRow && !window->HasFolderRows()))
                continue;
            const testsupport::MadeLeftOutItem item = testsupport::MakeLeftOutItem(
                dir.Path() / std::to_string(made++), kind, window->Extension(), window->GoodFile());
            QStringList chosen;
            for (const fs::path& path : item.paths)
                chosen << Q(path);
            const bool wholeFolder = route == Route::kDropFolder || route == Route::kAddFolder;
            if (wholeFolder)
                chosen = {Q(item.holder)};
            int filesBefore = 0;
            if (onRow) {
                // A folder that stays in every outline: the window's good file in it.
                const fs::path row = dir.Path() / (std::to_string(made) + "-row") / "row";
                fs::create_directories(row);
                if (!window->GoodFile().empty())
                    fs::copy_file(window->GoodFile(), row / ("good." + window->Extension()));
                ASSERT_TRUE(window->MakeFolderRow(Q(row)));
                filesBefore = window->FileCount();
            }
            const size_t alertsBefore = alerts.shown().size();
            const uint64_t readBefore = testsupport::BytesReadSoFar();
            const bool drop = route == Route::kDropItem || route == Route::kDropFolder || onRow;
            const bool foldersOnly = wholeFolder || testsupport::IsFolderItem(kind);
            const bool otherKindAlone = !wholeFolder && testsupport::IsSoundItem(kind) &&
                                        !window->Takes(kind) && !window->TakesDropsOfOtherKinds();
            if (drop && ((foldersOnly && !window->TakesFoldersFromDrops()) || otherKindAlone)) {
                // Refused before it is made: the user sees no drop position.
                EXPECT_FALSE(window->Drop(chosen));
                EXPECT_TRUE(window->LayoutEmpty());
                EXPECT_EQ(alerts.shown().size(), alertsBefore);
                continue;
            }
            if (drop)
                ASSERT_TRUE(onRow ? window->DropOnFolderRow(chosen) : window->Drop(chosen));
            else
                window->Add(chosen);
            if (window->Takes(kind) || testsupport::IsTakenNameItem(kind)) {
                // An AAC file enters once converted.
                Until([&] { return window->LayoutHoldsAnything(); }, "the item taken");
                Until([] { return platform::kit::liveWorkers() == 0; }, "workers ended");
                EXPECT_EQ(alerts.shown().size(), alertsBefore)
                    << alerts.shown().back().title.toStdString() << "\n"
                    << alerts.shown().back().message.toStdString();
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
            // Of a nested item the good file beside the folder named enters.
            const bool nested = testsupport::IsNestedItem(kind) && !window->AddsListedFilesOnly();
            if (onRow)
                EXPECT_EQ(window->FileCount(), filesBefore + (nested ? 1 : 0));
            else if (nested)
                EXPECT_TRUE(window->LayoutHoldsAnything());
            else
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
            EXPECT_EQ(MainThreadModuleCalls().exchange(0), 0)
                << "the media module was asked for on the main thread";
            // Gigabytes of a damaged sound file are read no further than the decoder's bound.
            EXPECT_LT(testsupport::BytesReadSoFar() - readBefore, kDamagedSoundReads);
        }
    }
    EXPECT_EQ(MainThreadModuleCalls().load(), 0)
        << "the media module was asked for on the main thread";
}

// The routes that decode sound which the table's items, named as each window's kind, do not
// take: a sound file the MP3 window encodes, and an AAC file the MP3 window and every window
// with a track list (audio, mixed mode, CD-Extra) convert first. A damaged one of gigabytes is
// named with its reason, read no further than the decoder's bound, and the media module is never
// asked for on the main thread.
class DamagedSoundRoutes : public LeftOutWindowsTest {};

TEST_F(DamagedSoundRoutes, EveryRouteThatDecodesNamesItAndReadsABoundedPart) {
    using testsupport::DamagedSound;
    struct RouteCase {
        std::string name;
        std::function<std::unique_ptr<LeftOutWindow>()> open;
        const char* file;
        DamagedSound kind;
        bool drop;
        LeftOutReason reason;
        bool wholeFolder = false;  // the folder holding it chosen
    };
    const auto mp3 = [] { return std::unique_ptr<LeftOutWindow>(new Mp3Window); };
    std::vector<RouteCase> cases = {
        {"MP3 window, dropped to encode", mp3, "frame.wav", DamagedSound::kMp3Frame, true,
         LeftOutReason::kNotSound},
        {"MP3 window, added to encode", mp3, "header.wav", DamagedSound::kFlacHeader, false,
         LeftOutReason::kNotSound},
        {"MP3 window, AAC dropped", mp3, "frame.m4a", DamagedSound::kMp3Frame, true,
         LeftOutReason::kNotConverted},
        {"MP3 window, its folder dropped", mp3, "frame.wav", DamagedSound::kMp3Frame, true,
         LeftOutReason::kNotSound, true},
        {"MP3 window, its folder added", mp3, "frame.wav", DamagedSound::kMp3Frame, false,
         LeftOutReason::kNotSound, true},
        // A WAV of chunks of no name, and an MP3 of a song then gigabytes of zeros, which the
        // MP3 window would burn as they are: named as fast as any other, in every sound
        // window, by every route.
        {"MP3 window, WAV dropped", mp3, "riff.wav", DamagedSound::kRiffHeader, true,
         LeftOutReason::kNotSound},
        {"MP3 window, WAV's folder added", mp3, "riff.wav", DamagedSound::kRiffHeader, false,
         LeftOutReason::kNotSound, true},
        {"MP3 window, MP3 dropped", mp3, "song.mp3", DamagedSound::kMp3Song, true,
         LeftOutReason::kNotMp3},
        {"MP3 window, MP3 added", mp3, "song.mp3", DamagedSound::kMp3Song, false,
         LeftOutReason::kNotMp3},
        {"MP3 window, MP3's folder dropped", mp3, "song.mp3", DamagedSound::kMp3Song, true,
         LeftOutReason::kNotMp3, true},
        {"MP3 window, MP3's folder added", mp3, "song.mp3", DamagedSound::kMp3Song, false,
         LeftOutReason::kNotMp3, true},
    };
    // Each in the audio window; one of each way in (a drop, the Add panel, a folder walk) also
    // in the audio part of the mixed-mode and CD-Extra windows, whose list and Add panel are
    // the audio window's.
    struct TrackListCase {
        RouteCase route;
        bool everyWindow;
    };
    const TrackListCase trackListCases[] = {
        {{"AAC dropped", nullptr, "frame.m4a", DamagedSound::kMp3Frame, true,
          LeftOutReason::kNotConverted},
         true},
        {{"AAC added", nullptr, "header.m4a", DamagedSound::kFlacHeader, false,
          LeftOutReason::kNotConverted},
         false},
        {{"WAV dropped", nullptr, "riff.wav", DamagedSound::kRiffHeader, true,
          LeftOutReason::kNotSound},
         false},
        {{"WAV added", nullptr, "riff.wav", DamagedSound::kRiffHeader, false,
          LeftOutReason::kNotSound},
         true},
        {{"WAV's folder dropped", nullptr, "riff.wav", DamagedSound::kRiffHeader, true,
          LeftOutReason::kNotSound, true},
         true},
        {{"MP3 dropped", nullptr, "frame.mp3", DamagedSound::kMp3Frame, true,
          LeftOutReason::kNotSound},
         false},
    };
    const std::pair<const char*, std::function<std::unique_ptr<LeftOutWindow>()>>
        trackListWindows[] = {
            {"audio window",
             [] { return std::unique_ptr<LeftOutWindow>(new AudioWindow<gui::AudioWinCtlr>); }},
            {"mixed-mode window",
             [] { return std::unique_ptr<LeftOutWindow>(new AudioWindow<gui::MixedModeWinCtlr>); }},
            {"CD-Extra window",
             [] { return std::unique_ptr<LeftOutWindow>(new AudioWindow<gui::CDExtraWinCtlr>); }},
        };
    for (size_t w = 0; w < std::size(trackListWindows); ++w) {
        for (const TrackListCase& listCase : trackListCases) {
            if (w > 0 && !listCase.everyWindow)
                continue;
            RouteCase c = listCase.route;
            c.name = std::string(trackListWindows[w].first) + ", " + c.name;
            c.open = trackListWindows[w].second;
            cases.push_back(std::move(c));
        }
    }
    MainThreadModuleCalls() = 0;
    int made = 0;
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir.Path() / std::to_string(made++);
        fs::create_directories(folder);
        const fs::path file = folder / c.file;
        testsupport::WriteDamagedSound(file, c.kind);
        std::unique_ptr<LeftOutWindow> window = c.open();
        const size_t alertsBefore = alerts.shown().size();
        const uint64_t readBefore = testsupport::BytesReadSoFar();
        const QStringList chosen = {Q(c.wholeFolder ? folder : file)};
        if (c.drop)
            ASSERT_TRUE(window->Drop(chosen));
        else
            window->Add(chosen);
        Until([&] { return alerts.shown().size() > alertsBefore; }, "the left-out alert");
        Until([] { return platform::kit::liveWorkers() == 0; }, "workers ended");
        EXPECT_TRUE(window->LayoutEmpty());
        EXPECT_EQ(NamedLines(alerts.shown().back()),
                  QStringList{Q(file) + QStringLiteral(": ") +
                              gui::leftOutReasonText(gui::LeftOutFile{Q(file), c.reason})});
        EXPECT_LT(testsupport::BytesReadSoFar() - readBefore, kDamagedSoundReads);
        EXPECT_EQ(MainThreadModuleCalls().exchange(0), 0)
            << "the media module was asked for on the main thread";
    }
}

// Names a disc's file systems change: Burn in the data window, in its default format (Joliet
// and HFS+) to the ISO writer, lists before the burn every name the disc changes with the name
// it gets, in lines as the left-out lists name items. Cancel leaves the burn with nothing
// written; Continue burns, and the disc and the burn log hold the names listed.
class NamesChangedOnDisc : public LeftOutWindowsTest {
  protected:
    // The names alert's lines for `changes`: each source path, its file system and the name
    // the disc gives it.
    static QStringList LinesOf(const std::vector<BP_NameChange>& changes) {
        QStringList lines;
        for (const BP_NameChange& change : changes) {
            const gui::LeftOutFile file = gui::renamedOnDisc(change);
            lines << file.path + QStringLiteral(": ") + gui::leftOutReasonText(file);
        }
        lines.sort();
        return lines;
    }
    static QStringList Sorted(QStringList lines) {
        lines.sort();
        return lines;
    }
};

TEST_F(NamesChangedOnDisc, EachIsListedBeforeTheBurnWithItsNameOnTheDiscAndLogged) {
    Launch();
    const std::string scan = "Scan " + std::string(56, 'x') + " W\xC3\xB6";
    const fs::path backup = dir.Path() / "backup";
    for (const std::string& name : {scan + " Nummer 00150.txt", scan + " Nummer 01500.txt",
                                    std::string(61, 'B') + ".txt", std::string("kept.txt")})
        dir.WriteFile("backup/" + name, name + "\n");
    const std::string cut = "Scan " + std::string(55, 'x');
    const std::vector<BP_NameChange> changes = {
        {(backup / (scan + " Nummer 00150.txt")).string(), "Joliet", cut + ".txt"},
        {(backup / (scan + " Nummer 01500.txt")).string(), "Joliet", cut + "1.txt"},
        {(backup / (std::string(61, 'B') + ".txt")).string(), "Joliet",
         std::string(60, 'B') + ".txt"},
    };

    auto window = std::make_unique<gui::DataWinCtlr>();
    window->showWindow();
    EXPECT_EQ(window->formatType, 514u);
    window->DLopenDataPanelDidEnd({Q(backup)}, platform::kit::kOKButton);
    testsupport::WaitForLayoutFills();
    ChooseDestination(*window, kIsoWriterDeviceRef);
    const fs::path iso = dir.Path() / "backup.iso";
    window->ISOImageWriterPath = Q(iso);

    {
        platform::kit::AlertResponder cancel({platform::kit::kAlertSecondButtonReturn});
        window->BSburnDisc(nullptr);
        Until([&] { return !cancel.shown().empty(); }, "the names alert");
        Until([&] { return !window->isBusy(); }, "the burn left");
        ASSERT_EQ(cancel.shown().size(), 1u);
        EXPECT_EQ(cancel.shown()[0].buttons.size(), 2);
        EXPECT_EQ(Sorted(NamedLines(cancel.shown()[0])), LinesOf(changes));
        EXPECT_FALSE(fs::exists(iso));
        EXPECT_FALSE(window->layoutsLockedForBurn());
    }

    {
        // A quit while it asks gives the burn up: the alert waits behind a sheet put up first.
        QDialog other;
        ASSERT_TRUE(platform::kit::Sheet::begin(&other, window->window(), {}));
        window->BSburnDisc(nullptr);
        Until([&] { return window->namesAlertUp(); }, "the names alert asked for");
        bool stopped = false;
        ASSERT_TRUE(window->stopWorkForQuit([&stopped] { stopped = true; }));
        Until([&] { return stopped; }, "the quit let go");
        EXPECT_FALSE(window->isBusy());
        // Its answer, when it comes, finds the burn given up.
        const size_t asked = alerts.shown().size();
        platform::kit::Sheet::end(&other, 0);
        Until([&] { return alerts.shown().size() > asked; }, "the names alert shown");
        Until([] { return platform::kit::liveWorkers() == 0; }, "workers ended");
        EXPECT_FALSE(fs::exists(iso));
        EXPECT_FALSE(window->isBusy());
    }

    const size_t before = alerts.shown().size();
    window->BSburnDisc(nullptr);
    Until(
        [&] {
            return platform::kit::Sheet::isAttached(
                window->outlet<QDialog>(QStringLiteral("alertSheet")));
        },
        "the result");
    window->outlet<QPushButton>(QStringLiteral("ASOkButton"))->click();
    Until([&] { return !window->isBusy(); }, "idle");
    ASSERT_EQ(alerts.shown().size(), before + 1);
    EXPECT_EQ(Sorted(NamedLines(alerts.shown()[before])), LinesOf(changes));

    // The disc holds what the list said: the Joliet tree a Linux desktop reads.
    const auto joliet = isotest::RunTool(
        {"xorriso", "-indev", "stdio:" + iso.string(), "-find", "/backup", "-type", "f"});
    EXPECT_EQ(joliet.exitCode, 0) << joliet.errors;
    for (const BP_NameChange& change : changes)
        EXPECT_NE(joliet.output.find("/backup/" + change.onDisc + "'"), std::string::npos)
            << change.onDisc << "\n"
            << joliet.output;
    EXPECT_NE(joliet.output.find("/backup/kept.txt'"), std::string::npos) << joliet.output;
    const QString log = BurnLog();
    for (const BP_NameChange& change : changes)
        EXPECT_TRUE(log.contains(QString::fromStdString("Joliet name \"" + change.onDisc +
                                                        "\" on the disc for " + change.path)))
            << change.onDisc << "\n"
            << log.toStdString();
}

std::string WindowCaseName(const ::testing::TestParamInfo<WindowCase>& info) {
    return info.param.name;
}

// Three groups, each a test of its own, so that a run spreads the table over its cores.
INSTANTIATE_TEST_SUITE_P(
    SoundWindows, LeftOutWindowsTest,
    ::testing::Values(
        WindowCase{
            "Audio",
            [] { return std::unique_ptr<LeftOutWindow>(new AudioWindow<gui::AudioWinCtlr>); }},
        WindowCase{
            "MixedModeAudio",
            [] { return std::unique_ptr<LeftOutWindow>(new AudioWindow<gui::MixedModeWinCtlr>); }},
        WindowCase{
            "CDExtraAudio",
            [] { return std::unique_ptr<LeftOutWindow>(new AudioWindow<gui::CDExtraWinCtlr>); }},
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
    WindowCaseName);

INSTANTIATE_TEST_SUITE_P(
    DataWindows, LeftOutWindowsTest,
    ::testing::Values(
        WindowCase{"Data",
                   [] { return std::unique_ptr<LeftOutWindow>(new DataWindow<gui::DataWinCtlr>); }},
        WindowCase{
            "DVDVideo",
            [] { return std::unique_ptr<LeftOutWindow>(new DataWindow<gui::DataWinCtlr>(true)); }},
        WindowCase{
            "MixedModeData",
            [] { return std::unique_ptr<LeftOutWindow>(new DataWindow<gui::MixedModeWinCtlr>); }},
        WindowCase{
            "CDExtraData",
            [] { return std::unique_ptr<LeftOutWindow>(new DataWindow<gui::CDExtraWinCtlr>); }}),
    WindowCaseName);

INSTANTIATE_TEST_SUITE_P(
    OtherKindWindows, LeftOutWindowsTest,
    ::testing::Values(
        WindowCase{"Mp3", [] { return std::unique_ptr<LeftOutWindow>(new Mp3Window); }},
        WindowCase{"Picture", [] { return std::unique_ptr<LeftOutWindow>(new PictureWindow); }},
        WindowCase{
            "VideoCD",
            [] { return std::unique_ptr<LeftOutWindow>(new VideoCDWindow<gui::VCDWinCtlr>); }},
        WindowCase{
            "SuperVideoCD",
            [] { return std::unique_ptr<LeftOutWindow>(new VideoCDWindow<gui::SVCDWinCtlr>); }}),
    WindowCaseName);

}  // namespace
}  // namespace leftoutwindowstest
