// The keyboard: Alt mnemonics that no two items of a menu share, and a Tab order that follows
// the layout, whatever order the widgets were made in.

#include <gtest/gtest.h>

#include <QDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "Platform/Kit/Widgets/Keyboard/FocusOrder.h"
#include "Platform/Kit/Widgets/Keyboard/Mnemonics.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using namespace platform::kit;

TEST(Mnemonics, EachMenuMarksAFreeLetterWordInitialsFirst) {
    struct Case {
        const char* name;
        QStringList texts;
        // The text expected back, with & before the marked letter and a literal ampersand doubled.
        // Text without a single & got no mark.
        QStringList marked;
    };
    const Case cases[] = {
        {"two items start alike",
         {"New Project...", "Open...", "Close", "Save", "Save As...", "Quit"},
         {"&New Project...", "&Open...", "&Close", "&Save", "Save &As...", "&Quit"}},
        {"a taken initial gives way to another word's",
         {"Drive Information...", "Update Drive Database...", "Disc Information...", "Erase..."},
         {"&Drive Information...", "&Update Drive Database...", "Disc &Information...",
          "&Erase..."}},
        {"then to any free letter", {"Roll", "Rock"}, {"&Roll", "R&ock"}},
        {"an ampersand stays one", {"Rock & Roll", "Roll"}, {"&Rock && Roll", "R&oll"}},
        {"case does not tell letters apart", {"Abc", "abc", "ABC"}, {"&Abc", "a&bc", "AB&C"}},
        {"no letter left", {"Ab", "ba", "AB"}, {"&Ab", "&ba", "AB"}},
        {"letters of any script", {"Öffnen", "Ordner", "Öl"}, {"&Öffnen", "&Ordner", "Ö&l"}},
        {"digits inside a word are not initials", {"1x", "1y"}, {"&1x", "1&y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withUniqueMnemonics(c.texts), c.marked);
    }
}

TEST(Mnemonics, ABarMarksItsTitlesAndEachMenuApartReplacingOldMarks) {
    QMenuBar bar;
    // The starting marks clash on purpose: File and Format share F, Save and Save As share S. The
    // check before marking proves that mnemonicProblems notices this, so its empty answer
    // afterwards means something.
    QMenu* file = bar.addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Save"));
    file->addSeparator();
    file->addAction(QStringLiteral("&Save As"));
    file->addAction(QStringLiteral("Fish && Chips"));
    QMenu* format = bar.addMenu(QStringLiteral("&Format"));
    format->addAction(QStringLiteral("&Font"));
    EXPECT_FALSE(testsupport::mnemonicProblems(&bar).isEmpty());
    setUniqueMnemonics(&bar);
    EXPECT_EQ(testsupport::mnemonicProblems(&bar), QStringList());
    EXPECT_EQ(file->menuAction()->text(), QStringLiteral("&File"));
    // F went to File, so Format takes its next free letter.
    EXPECT_EQ(format->menuAction()->text(), QStringLiteral("F&ormat"));
    QStringList items;
    for (const QAction* item : file->actions())
        items << item->text();
    // The separator is an action too, with empty text, and keeps its place in the list. The
    // doubled ampersand of "Fish && Chips" is still doubled after marking, not taken for an old
    // mark.
    EXPECT_EQ(items, QStringList({QStringLiteral("&Save"), QString(), QStringLiteral("Save &As"),
                                  QStringLiteral("&Fish && Chips")}));
    // Font may keep F although the bar's File has it, since letters have to differ within one menu
    // or bar, not between them.
    EXPECT_EQ(format->actions().front()->text(), QStringLiteral("&Font"));
}

// A window whose widgets were made in another order than they stand: a field row, a tall list
// with a column of buttons beside it, a bottom row; one hidden button, and a sheet's field.
struct ScrambledWindow {
    ScrambledWindow() {
        auto* grid = new QGridLayout(&window);
        // The widgets are made without a parent and the grid hands them to the window. The object
        // name is what the tests below read back and search by.
        auto add = [&](QWidget* widget, const char* name, int row, int column, int rows = 1) {
            widget->setObjectName(QString::fromLatin1(name));
            widget->setAccessibleName(QString::fromLatin1(name));
            grid->addWidget(widget, row, column, rows, 1);
        };
        add(new QPushButton(QStringLiteral("Burn")), "burn", 4, 2);
        add(new QPushButton(QStringLiteral("Add")), "add", 1, 2);
        // Spans rows 1 to 3, beside Add, Remove and the hidden button. It starts in the same row
        // as Add but further left, so it comes first and the buttons follow it.
        add(new QListWidget, "list", 1, 0, 3);
        add(new QLineEdit, "title", 0, 1);
        add(new QPushButton(QStringLiteral("Remove")), "remove", 2, 2);
        add(new QLineEdit, "name", 0, 0);
        add(new QPushButton(QStringLiteral("Eject")), "eject", 4, 0);
        auto* hidden = new QPushButton(QStringLiteral("Hidden"));
        add(hidden, "hidden", 3, 2);
        // Hidden explicitly, so showing the window later does not bring it up and it stays out of
        // the Tab walk until a test shows it.
        hidden->hide();
        // A dialog is a window of its own even as a child of this one, so its field must not turn
        // up among the outer window's Tab stops.
        auto* sheet = new QDialog(&window);
        new QLineEdit(sheet);
        window.setTitle(QStringLiteral("Scrambled"));
    }
    Window window;
};

TEST(FocusOrder, TabGoesTopLeftToBottomRightWhateverTheOrderOfMaking) {
    ScrambledWindow scrambled;
    const QList<QWidget*> walk = testsupport::tabWalk(&scrambled.window);
    QStringList names;
    for (const QWidget* widget : walk)
        names << widget->objectName();
    // Burn was made first and comes last, at row 4, column 2; name was made sixth and comes first,
    // at row 0, column 0.
    EXPECT_EQ(names, QStringList({"name", "title", "list", "add", "remove", "eject", "burn"}));
    EXPECT_EQ(testsupport::readingOrderProblems(walk, &scrambled.window), QStringList());
    // The computed order has to agree with the walk widget for widget, not just by name.
    EXPECT_EQ(tabStopsInReadingOrder(&scrambled.window), walk);
    scrambled.window.hide();
}

TEST(FocusOrder, AWidgetShownLaterTakesItsPlace) {
    ScrambledWindow scrambled;
    // The result is dropped on purpose: this walk goes round while the button is still hidden, so
    // the second one tests a change to an order already in use.
    testsupport::tabWalk(&scrambled.window);
    scrambled.window.findChild<QWidget*>(QStringLiteral("hidden"))->show();
    QStringList names;
    for (const QWidget* widget : testsupport::tabWalk(&scrambled.window))
        names << widget->objectName();
    // The button stands in row 3, so it falls between Remove in row 2 and Eject in row 4.
    EXPECT_EQ(names,
              QStringList({"name", "title", "list", "add", "remove", "hidden", "eject", "burn"}));
    scrambled.window.hide();
}

TEST(FocusOrder, TheWalkCheckTellsAStepBackwards) {
    ScrambledWindow scrambled;
    scrambled.window.show();
    auto w = [&](const char* name) {
        return scrambled.window.findChild<QWidget*>(QString::fromLatin1(name));
    };
    // One step back of each kind: burn to name goes up from row 4 to row 0, while title to name
    // stays in row 0 and goes left. Without this test a check that reported nothing would let the
    // walks above pass.
    EXPECT_EQ(testsupport::readingOrderProblems({w("burn"), w("name")}, &scrambled.window),
              QStringList(QStringLiteral("burn -> name")));
    EXPECT_EQ(testsupport::readingOrderProblems({w("title"), w("name")}, &scrambled.window),
              QStringList(QStringLiteral("title -> name")));
    scrambled.window.hide();
}

}  // namespace
