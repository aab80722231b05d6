// A data project's outline at its largest, through the program's documents and its data
// window (offscreen): a disc holding "Folder A" of 1,048,572 files and an empty "Folder B",
// 1,048,575 rows once Folder A is open. Every route a person takes through an outline is
// timed as the longest turn of the main thread's event loop it caused (the budget is 100 ms),
// and its result is checked: the rows counted after it, and the project saved and read back.
// Run it in the release build:
//
//   data_outline_bench [--picture] [route...]
//       all routes by default; "list" names them; "reader" walks every row as a screen reader
//       before the close; --picture: the same tree as a picture CD project, in its window
//
// Routes left out of a run leave its checks out too: a route may need the ones before it.

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/FileTree/FileTreeHandles.h"
#include "GUI/Documents/DocumentTypes.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Widgets/Application/PauseWatch.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "bench/BenchDocuments.h"
#include "bench/OutlineRows.h"
#include "bench/ViewEvents.h"

namespace {

using platform::kit::Document;
using platform::kit::OutlineView;

constexpr int kFiles = 1048572;
constexpr int kRows = kFiles + 3;  // the disc, its two folders and Folder A's files
constexpr int kDragged = 1000;

QByteArray FileTitle(int file) {
    return "Item " + QByteArray::number(file).rightJustified(7, '0') + ".dat";
}

qint64 WriteProject(const QString& path, const QString& source) {
    const QByteArray folderA = source.toUtf8() + "/Folder A";
    QDir().mkpath(QString::fromUtf8(folderA));
    QByteArray tree = bench::layoutRecord("Large Outline", "-", true, 0, true);
    tree += bench::layoutRecord("Folder A", folderA, true, 0);
    for (int file = 0; file < kFiles; ++file)
        tree += bench::layoutRecord(FileTitle(file), folderA + '/' + FileTitle(file), false, 1);
    tree += bench::layoutRecord("Folder B", "-", true, 0);
    return bench::writeDataProject(path, tree);
}

using bench::Figure;
using bench::longestTurn;
using bench::underWay;

// The open window, its outline and its tree.
class Bench : public bench::LayoutRows<gui::DataTreeModel> {
  public:
    explicit Bench(Document& document) : LayoutRows(document.window()) {}
    bool searching() const { return outline_->isTypeAheadSearching(); }
    FS_Node* folderA() const { return child(root(), "Folder A"); }
    FS_Node* folderB() const { return child(root(), "Folder B"); }
    QByteArray titleAt(int row) const {
        FS_Node* node = reinterpret_cast<FS_Node*>(outline_->itemAtRow(row));
        return node != nullptr ? QByteArray(GetTitleNode(node)) : QByteArray();
    }
    int currentRow() const { return outline_->visibleRowOf(outline_->currentIndex()); }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) const {
        bench::key(outline_, key, modifiers);
    }
    void type(const QString& text) const { bench::type(outline_, text); }
};

using Route = std::function<Figure(Bench&)>;

// Folder A opened and closed with the arrow keys, then opened again for the routes after.
Figure OpenAndClose(Bench& b) {
    b.outline().setFocus();
    b.outline().setCurrentIndex(b.indexAt(1));
    double longest = longestTurn([&] { b.key(Qt::Key_Right); });
    const bool opened = b.outline().numberOfRows() == kRows;
    longest = std::max(longest, longestTurn([&] { b.key(Qt::Key_Left); }));
    const bool closed = b.outline().numberOfRows() == 3;
    longest = std::max(longest, longestTurn([&] { b.key(Qt::Key_Right); }));
    return {"open and close a folder", longest,
            opened && closed && b.outline().numberOfRows() == kRows};
}

Figure Arrows(Bench& b) {
    b.outline().setCurrentIndex(b.indexAt(1));
    double longest = 0;
    for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up})
        longest = std::max(longest, longestTurn([&] { b.key(key); }));
    return {"arrows", longest, b.currentRow() == 2};
}

Figure Pages(Bench& b) {
    const int before = b.currentRow();
    double longest = longestTurn([&] { b.key(Qt::Key_PageDown); });
    const bool down = b.currentRow() > before;
    longest = std::max(longest, longestTurn([&] { b.key(Qt::Key_PageUp); }));
    return {"Page Down, Page Up", longest, down && b.currentRow() == before};
}

Figure HomeAndEnd(Bench& b) {
    double longest = longestTurn([&] { b.key(Qt::Key_End); });
    const bool end = b.currentRow() == kRows - 1;
    longest = std::max(longest, longestTurn([&] { b.key(Qt::Key_Home); }));
    return {"End, Home", longest, end && b.currentRow() == 0};
}

Figure Click(Bench& b) {
    b.show(5);
    const double longest = longestTurn([&] { b.click(5); });
    return {"click", longest, b.selectedCount() == 1 && b.currentRow() == 5};
}

Figure ShiftClick(Bench& b) {
    const int far = kRows / 2;
    b.show(far);
    const double longest = longestTurn([&] { b.click(far, Qt::ShiftModifier); });
    return {"shift-click half the rows", longest, b.selectedCount() == far - 5 + 1};
}

Figure ShiftEnd(Bench& b) {
    b.show(2);
    b.click(2);
    const double longest = longestTurn([&] { b.key(Qt::Key_End, Qt::ShiftModifier); });
    return {"shift+End from the third row", longest, b.selectedCount() == kRows - 2};
}

Figure ShiftArrows(Bench& b) {
    double longest = longestTurn([&] { b.key(Qt::Key_Up, Qt::ShiftModifier); });
    const bool less = b.selectedCount() == kRows - 3;
    longest = std::max(longest, longestTurn([&] { b.key(Qt::Key_Down, Qt::ShiftModifier); }));
    return {"Shift+Up, Shift+Down on it", longest, less && b.selectedCount() == kRows - 2};
}

Figure SelectAll(Bench& b) {
    const double longest = longestTurn([&] { b.key(Qt::Key_A, Qt::ControlModifier); });
    return {"Select All", longest, b.selectedCount() == kRows};
}

Figure TypeAheadPresent(Bench& b) {
    b.show(0);
    b.click(0);
    QApplication::setKeyboardInputInterval(1000000);  // one text, however slowly typed
    double longest = 0;
    for (const QChar c : QStringLiteral("item 10485"))
        longest = std::max(longest, longestTurn([&] { b.type(QString(c)); }));
    return {"type-ahead of a name near the end", longest,
            b.titleAt(b.currentRow()) == FileTitle(1048500)};
}

Figure TypeAheadAbsent(Bench& b) {
    const int before = b.currentRow();
    QApplication::setKeyboardInputInterval(0);  // a new text
    double longest = longestTurn([&] { b.type(QStringLiteral("z")); });
    QApplication::setKeyboardInputInterval(1000000);
    for (const QChar c : QStringLiteral("ebra"))
        longest = std::max(longest, longestTurn([&] { b.type(QString(c)); }));
    return {"type-ahead of an absent name", longest, b.currentRow() == before};
}

// A file near the end renamed to a title that sorts first: its row moves to the top of the
// folder.
Figure Rename(Bench& b) {
    const int row = kRows - 10;
    b.show(row);
    FS_Node* node = reinterpret_cast<FS_Node*>(b.outline().itemAtRow(row));
    if (!b.outline().editColumnRow(0, row))
        return {"rename in place", 0, false};
    auto* editor = b.outline().viewport()->findChild<QLineEdit*>();
    if (editor == nullptr)
        return {"rename in place", 0, false};
    editor->setText(QStringLiteral("Aardvark.dat"));
    const double longest = longestTurn([&] { bench::key(editor, Qt::Key_Return); });
    return {"rename in place", longest,
            QByteArray(GetTitleNode(node)) == "Aardvark.dat" && b.rowOf(node) == 2 &&
                b.childrenOf(b.folderA()) == kFiles && b.outline().numberOfRows() == kRows};
}

Figure NewFolder(Bench& b) {
    b.show(3);
    b.click(3);
    const double longest = longestTurn([&] { b.button("newDataFolderButton"); });
    FS_Node* made = b.child(b.folderA(), "untitled folder");
    return {"New Folder", longest,
            made != nullptr && b.childrenOf(b.folderA()) == kFiles + 1 &&
                b.outline().numberOfRows() == kRows + 1};
}

Figure Sort(Bench& b) {
    QHeaderView* header = b.outline().header();
    double longest = 0;
    const QByteArray first = b.titleAt(2);
    for (int column = 0; column < header->count(); ++column) {
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        longest = std::max(longest, longestTurn([&] { bench::click(header->viewport(), at); }));
    }
    // The outline keeps the layout's order: by title, folders among files.
    return {"a click on each column's title", longest, b.titleAt(2) == first};
}

// Rows 100 to 1,099 of Folder A dragged onto Folder B, as a drag asks the view's model for
// its payload and a drop hands it back.
Figure Drag(Bench& b) {
    OutlineView& outline = b.outline();
    b.show(100);
    b.click(100);
    b.show(100 + kDragged - 1);
    b.click(100 + kDragged - 1, Qt::ShiftModifier);
    std::unique_ptr<QMimeData> payload;
    double longest = longestTurn([&] {
        QModelIndexList dragged;
        for (const QModelIndex& index : outline.selectionModel()->selectedIndexes())
            if (outline.model()->flags(index) & Qt::ItemIsDragEnabled)
                dragged << index;
        payload.reset(outline.model()->mimeData(dragged));
    });
    const int folderB = b.rowOf(b.folderB());
    b.show(folderB);
    const QPoint at = b.middleOf(folderB);
    longest =
        std::max(longest, longestTurn([&] {
                     QDragEnterEvent enter(at, Qt::MoveAction, payload.get(), Qt::LeftButton, {});
                     QApplication::sendEvent(outline.viewport(), &enter);
                     QDragMoveEvent move(at, Qt::MoveAction, payload.get(), Qt::LeftButton, {});
                     QApplication::sendEvent(outline.viewport(), &move);
                     QDropEvent drop(at, Qt::MoveAction, payload.get(), Qt::LeftButton, {});
                     QApplication::sendEvent(outline.viewport(), &drop);
                 }));
    return {"drag 1,000 rows onto a folder row", longest,
            payload != nullptr && b.childrenOf(b.folderB()) == kDragged &&
                b.childrenOf(b.folderA()) == kFiles + 1 - kDragged};
}

Figure WheelToTheEnd(Bench& b) {
    QScrollBar* bar = b.outline().verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    double longest = longestTurn([&] { bench::wheel(b.outline().viewport(), 1); });
    longest = std::max(longest, longestTurn([&] { bar->setValue(bar->maximum() - 6); }));
    for (int notch = 0; notch < 3; ++notch)
        longest = std::max(longest, longestTurn([&] { bench::wheel(b.outline().viewport(), 1); }));
    return {"wheel, and the thumb to the end", longest, bar->value() == bar->maximum()};
}

// The first half of the files left in Folder A chosen with a click and a shift-click, and
// deleted.
Figure DeleteHalf(Bench& b) {
    const uint32_t before = b.childrenOf(b.folderA());
    const int rows = b.outline().numberOfRows();
    const int half = static_cast<int>(before / 2);
    const int first = b.rowOf(b.folderA()) + 1;
    FS_Node* next = GetChildNodeAtIndex(b.folderA(), static_cast<uint32_t>(half));
    b.show(first);
    b.click(first);
    b.show(first + half - 1);
    b.click(first + half - 1, Qt::ShiftModifier);
    const int chosen = b.selectedCount();
    const double longest = longestTurn([&] { b.button("removeDataTrackButton"); });
    return {"Delete of half a folder's files", longest,
            chosen == half && b.childrenOf(b.folderA()) == before - half &&
                GetChildNodeAtIndex(b.folderA(), 0) == next &&
                b.outline().numberOfRows() == rows - half};
}

// Every file left in Folder A chosen with a click and a shift-click, and deleted.
Figure Delete(Bench& b) {
    const int first = b.rowOf(b.folderA()) + 1;
    const int last = b.rowOf(b.folderB()) - 1;
    b.show(first);
    b.click(first);
    b.show(last);
    b.click(last, Qt::ShiftModifier);
    const int chosen = b.selectedCount();
    const double longest = longestTurn([&] { b.button("removeDataTrackButton"); });
    const bool openB = b.outline().isItemExpanded(Bench::ItemOf(b.folderB()));
    return {"Delete of a folder's files", longest,
            chosen == last - first + 1 && b.childrenOf(b.folderA()) == 0 &&
                b.childrenOf(b.folderB()) == kDragged &&
                b.outline().numberOfRows() == 3 + (openB ? kDragged : 0)};
}

struct Named {
    const char* name;
    Route route;
};

const std::vector<Named>& Routes() {
    static const std::vector<Named> routes = {
        {"open", OpenAndClose},
        {"arrows", Arrows},
        {"pages", Pages},
        {"home-end", HomeAndEnd},
        {"click", Click},
        {"shift-click", ShiftClick},
        {"shift-end", ShiftEnd},
        {"shift-arrows", ShiftArrows},
        {"select-all", SelectAll},
        {"type-present", TypeAheadPresent},
        {"type-absent", TypeAheadAbsent},
        {"expand-all", [](Bench& b) { return bench::ExpandAll(b, b.folderA()); }},
        {"type-signs", [](Bench& b) { return bench::TypeSigns(b); }},
        {"rename", Rename},
        {"new-folder", NewFolder},
        {"sort", Sort},
        {"drag", Drag},
        {"wheel", WheelToTheEnd},
        {"delete-half", DeleteHalf},
        {"delete", Delete},
    };
    return routes;
}

// A screen reader asks for the cell of every row, as one reading the whole outline does.
bool WalkAsAReader(Bench& b) {
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&b.outline());
    QAccessibleTableInterface* table = view != nullptr ? view->tableInterface() : nullptr;
    if (table == nullptr)
        return false;
    int walked = 0;
    for (int row = 0; row < table->rowCount(); ++row)
        walked += table->cellAt(row, 0) != nullptr ? 1 : 0;
    return walked == b.outline().numberOfRows();
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    bench::useBenchEnvironment(home, QM_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    // Freed pages go back between inputs, as the program's application object has them.
    const platform::kit::PauseWatch pauses;
    const bool picture = argc > 1 && std::strcmp(argv[1], "--picture") == 0;
    if (picture) {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    const bench::ChosenRoutes chosen(argc, argv);
    if (chosen.listing()) {
        for (const Named& named : Routes())
            std::printf("%s\n", named.name);
        std::printf("reader\nclose\nquit\n");
        return 0;
    }
    const auto runs = [&chosen](const char* name) { return chosen.runs(name); };

    gui::registerProjectDocumentTypes();
    gui::tmpFolderMgr =
        std::make_unique<TempFolderMgr>(QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
    const QString extension = picture ? QStringLiteral(".qmpicture") : QStringLiteral(".qmdata");
    const QString project = home.path() + QStringLiteral("/outline") + extension;
    const QString saved = home.path() + QStringLiteral("/saved") + extension;
    if (WriteProject(project, home.path() + QStringLiteral("/Source")) < 0) {
        std::fprintf(stderr, "the project could not be written\n");
        return 1;
    }
    Document* document = bench::open(project);
    if (document == nullptr) {
        std::fprintf(stderr, "the project did not open\n");
        return 1;
    }
    document->window()->resize(900, 700);
    QCoreApplication::processEvents();
    // Its files lie nowhere: the alert telling so at open is answered, as a person does
    // before the window takes a click.
    if (QDialog* alert = document->window()->attachedSheet())
        platform::kit::Sheet::end(alert, 1);
    Bench bench(*document);
    if (!bench.ready()) {
        std::fprintf(stderr, "the window has no outline of files\n");
        return 1;
    }
    underWay = [&bench, document] {
        return bench.searching() || bench.outline().isExpandingRecursively() ||
               bench::isRemoving(*document);
    };
    const std::string caption =
        std::string(picture ? "picture CD, " : "data disc, ") + std::to_string(kRows) + " rows";
    bench::FigureTable figures(caption.c_str(), 40);
    const auto note = [&figures](const Figure& figure) { figures.note(figure); };
    note(OpenAndClose(bench));
    for (const Named& named : Routes()) {
        if (std::strcmp(named.name, "open") != 0 && runs(named.name))
            note(named.route(bench));
    }

    // What the routes left, saved and read back.
    const uint32_t inA = bench.childrenOf(bench.folderA());
    const uint32_t inB = bench.childrenOf(bench.folderB());
    const uint32_t items = NumNodes(bench.tree());
    if (!bench::saveAs(*document, saved)) {
        std::fprintf(stderr, "the project was not saved\n");
        return 1;
    }
    const bool walked = runs("reader") && WalkAsAReader(bench);
    if (runs("reader") && !walked)
        note({"a reader's walk of every row", 0, false});
    // A window taking out a Delete's items refuses to close: the document is not asked again
    // once it is gone.
    underWay = [&bench] { return bench.searching(); };
    note({walked ? "Close, after a reader walked each row" : "Close",
          longestTurn([&] { document->close(); }), true});
    bench::closed();
    document = bench::open(saved);
    if (document == nullptr) {
        std::fprintf(stderr, "the saved project did not open\n");
        return 1;
    }
    Bench reread(*document);
    underWay = [&reread] { return reread.ready() && reread.searching(); };
    const bool same = reread.ready() && reread.childrenOf(reread.folderA()) == inA &&
                      reread.childrenOf(reread.folderB()) == inB &&
                      NumNodes(reread.tree()) == items;
    std::printf("saved and read back: %u items, Folder A %u, Folder B %u: %s\n", items, inA, inB,
                same ? "the same" : "NOT THE SAME");
    figures.check(same);
    if (runs("quit")) {
        reread.outline().expandItem(Bench::ItemOf(reread.folderA()));
        reread.type(QStringLiteral("q"));
        note({"Quit with it open, after a type-ahead",
              longestTurn([] { platform::kit::DocumentController::shared().closeAllDocuments(); }),
              platform::kit::DocumentController::shared().documents().empty()});
    } else {
        bench::close(*document);
    }
    gui::tmpFolderMgr.reset();
    return figures.exitCode();
}
