// An MP3 CD's outline at its largest, through the program's documents and its MP3 window
// (offscreen): a folder of 1,048,574 MP3 files dropped onto the disc (with the folder, one item
// under the layout's cap), the play list's sheet opened on every file, its last row shown with
// Ctrl+End and the sheet closed with Done, every folder opened with "*" from the disc's row,
// names holding "-", "+" and "*" typed, then the first half of its play list chosen with a
// click and a shift-click and deleted. Each route is timed as the longest turn of the main
// thread's event loop it caused, the adding to its end and the free of what its read-ahead
// noted (the budget is 100 ms), and its result is checked: the items and the play list after
// it, and the project saved and read back. Run it in the release build:
//
//   mp3_outline_bench [route...]     (all routes by default; "list" names them)
//
// The files are hard links to a few ID3 headers of ten bytes: what the window takes as an MP3
// file, read as a real folder is, without a gigabyte of disk.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/FileTree/FileTreeHandles.h"
#include "GUI/Documents/DocumentTypes.h"
#include "GUI/LayoutFill/LayoutFiller.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Widgets/Application/PauseWatch.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "bench/BenchDocuments.h"
#include "bench/OutlineRows.h"
#include "bench/ViewEvents.h"

namespace {

using platform::kit::Document;

constexpr int kFiles = 1048574;
constexpr int kHalf = kFiles / 2;  // 524,287 rows
constexpr int kLinksPerFile = 60000;  // under the link count some file systems allow
const QByteArray kFolder = "Songs";

QByteArray FileTitle(int file) {
    return "Song " + QByteArray::number(file).rightJustified(7, '0') + ".mp3";
}

// The folder of kFiles files; false when it could not be made.
bool WriteFolder(const QString& folder) {
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray native = QFile::encodeName(folder);
    QByteArray source;
    for (int file = 0; file < kFiles; ++file) {
        const QByteArray path = native + '/' + FileTitle(file);
        if (file % kLinksPerFile == 0) {
            QFile header(QString::fromUtf8(path));
            // An ID3v2.3 tag header of no frames: the start of an MP3 file.
            static const char kId3[10] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
            if (!header.open(QIODevice::WriteOnly) || header.write(kId3, 10) != 10)
                return false;
            source = path;
        } else if (::link(source.constData(), path.constData()) != 0) {
            return false;
        }
    }
    return true;
}

using bench::Figure;
using bench::longestTurn;
using bench::underWay;

// The open window, its outline and its model.
class Bench : public bench::LayoutRows<gui::Mp3LayoutModel> {
  public:
    explicit Bench(Document& document) : LayoutRows(document.window()) {}
    QAbstractItemView* playList() const {
        return window_->findChild<QAbstractItemView*>(QStringLiteral("playListView"));
    }
    // The autorun switch on, which lets the play list's sheet open.
    void autorunOn() const {
        auto* autorun = window_->findChild<QCheckBox*>(QStringLiteral("createAutorunMP3CD"));
        if (autorun != nullptr && !autorun->isChecked())
            autorun->click();
    }
    bool filling() const { return gui::layoutfill::LayoutFiller::isFilling(window_); }
    FS_Node* folder() const { return child(root(), kFolder); }
    uint32_t inFolder() const { return childrenOf(folder()); }
    uint32_t listed() const { return SizeOfList(model_->listRef()); }
    // The play list holds files `first`, `first` + 1, ... in that order, and nothing else.
    bool listsFrom(int first) const {
        if (listed() != static_cast<uint32_t>(kFiles - first))
            return false;
        for (uint32_t entry = 0; entry < listed(); ++entry) {
            FS_Node* node = NodeAtIndex(model_->listRef(), entry);
            if (node == nullptr || FileTitle(first + static_cast<int>(entry)) != GetTitleNode(node))
                return false;
        }
        return true;
    }
};

// The folder dragged from a file manager and dropped onto the disc's row; timed until the
// adding has ended and handed what its read-ahead noted to be freed.
Figure Add(Bench& b, const QString& folder) {
    platform::kit::Pasteboard pasteboard;
    pasteboard.setFilenames({folder});
    const std::unique_ptr<QMimeData> payload = pasteboard.mimeData();
    b.show(0);
    const QPoint at = b.middleOf(0);
    QWidget* viewport = b.outline().viewport();
    const double longest = longestTurn([&] {
        QDragEnterEvent enter(at, Qt::CopyAction, payload.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, payload.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(at, Qt::CopyAction, payload.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
    });
    return {"end of an adding of a folder of 1,048,574 items", longest,
            b.inFolder() == kFiles && NumNodes(b.tree()) == kFiles + 1 && b.listsFrom(0)};
}

// The play list's sheet opened with the window's button on every file listed, Ctrl+End pressed
// in its rows, and the sheet closed with Done.
Figure PlayList(Bench& b) {
    b.autorunOn();
    QAbstractItemView* rows = b.playList();
    const double opening = longestTurn([&] { b.button("organizePlayListButton"); });
    const bool shown = rows != nullptr && rows->isVisible();
    const double end = longestTurn([&] {
        if (rows != nullptr)
            bench::key(rows, Qt::Key_End, Qt::ControlModifier);
    });
    const bool atEnd = shown && rows->currentIndex().row() == static_cast<int>(b.listed()) - 1;
    b.button("playListDoneButton");
    return {"play list of 1,048,574 opened, Ctrl+End", std::max(opening, end),
            atEnd && !rows->isVisible() && b.listsFrom(0)};
}

// The first half of the folder's files chosen with a click and a shift-click, and deleted
// with the window's button.
Figure Delete(Bench& b) {
    if (!b.outline().isItemExpanded(Bench::ItemOf(b.folder())))
        b.outline().expandItem(Bench::ItemOf(b.folder()));
    const int first = b.rowOf(b.folder()) + 1;
    const int last = first + kHalf - 1;
    b.show(first);
    b.click(first);
    b.show(last);
    b.click(last, Qt::ShiftModifier);
    const int chosen = b.selectedCount();
    const double longest = longestTurn([&] { b.button("removeDataTrackButton"); });
    return {"Delete of half the play list", longest,
            chosen == kHalf && b.inFolder() == kFiles - kHalf &&
                NumNodes(b.tree()) == kFiles - kHalf + 1 && b.listsFrom(kHalf) &&
                b.model().encodeNodeDict().empty() && b.model().nodesToEncodeArray().empty()};
}

const std::vector<std::string>& RouteNames() {
    static const std::vector<std::string> names = {"add", "play-list", "expand-all", "type-signs",
                                                   "delete"};
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    bench::useBenchEnvironment(home, QM_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    // Freed pages go back between inputs, as the program's application object has them.
    const platform::kit::PauseWatch pauses;
    const bench::ChosenRoutes chosen(argc, argv);
    if (chosen.listing()) {
        for (const std::string& name : RouteNames())
            std::printf("%s\n", name.c_str());
        return 0;
    }
    const auto runs = [&chosen](const char* name) { return chosen.runs(name); };

    gui::registerProjectDocumentTypes();
    gui::tmpFolderMgr =
        std::make_unique<TempFolderMgr>(QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
    const QString folder = home.path() + QStringLiteral("/Source/") + QString::fromUtf8(kFolder);
    const QString saved = home.path() + QStringLiteral("/saved.qmmp3");
    if (!WriteFolder(folder)) {
        std::fprintf(stderr, "the folder could not be written\n");
        return 1;
    }
    Document* document =
        platform::kit::DocumentController::shared().openUntitledDocumentOfType(
            QStringLiteral("MP3 CD"), true);
    if (document == nullptr || document->window() == nullptr) {
        std::fprintf(stderr, "no MP3 CD window opened\n");
        return 1;
    }
    document->window()->resize(900, 700);
    bench::until([document] { return document->window()->isVisible(); });
    Bench bench(*document);
    if (!bench.ready()) {
        std::fprintf(stderr, "the window has no MP3 outline\n");
        return 1;
    }
    underWay = [&bench, document] {
        return bench.filling() || bench.outline().isTypeAheadSearching() ||
               bench.outline().isExpandingRecursively() || bench::isRemoving(*document);
    };
    bench::FigureTable figures(std::to_string(kFiles).append(" files").c_str(), 50);
    const auto note = [&figures](const Figure& figure) { figures.note(figure); };
    // Every route needs the files.
    note(Add(bench, folder));
    if (runs("play-list"))
        note(PlayList(bench));
    if (runs("expand-all"))
        note(bench::ExpandAll(bench, bench.folder()));
    if (runs("type-signs"))
        note(bench::TypeSigns(bench));
    if (runs("delete"))
        note(Delete(bench));

    // What the routes left, saved and read back.
    const uint32_t items = NumNodes(bench.tree());
    const uint32_t listed = bench.listed();
    const int firstListed = kFiles - static_cast<int>(listed);
    if (!bench::saveAs(*document, saved)) {
        std::fprintf(stderr, "the project was not saved\n");
        return 1;
    }
    bench::close(*document);
    document = bench::open(saved);
    if (document == nullptr) {
        std::fprintf(stderr, "the saved project did not open\n");
        return 1;
    }
    Bench reread(*document);
    underWay = [] { return false; };
    const bool same = reread.ready() && NumNodes(reread.tree()) == items &&
                      reread.inFolder() == items - 1 && reread.listsFrom(firstListed);
    std::printf("saved and read back: %u items, %u in the play list: %s\n", items, listed,
                same ? "the same" : "NOT THE SAME");
    figures.check(same);
    bench::close(*document);
    gui::tmpFolderMgr.reset();
    return figures.exitCode();
}
