#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace {

using namespace platform::kit;

// A window with a list (the focus) and one button whose action notes the list's current row
// as it runs: what a layout's action reads of its outline.
struct KeyedWindow {
    KeyedWindow() {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(list);
        column->addWidget(button);
        for (int row = 0; row < 6; ++row)
            list->addItem(QStringLiteral("row %1").arg(row));
        QObject::connect(button, &QPushButton::clicked, button,
                         [this] { rowsAtAction.push_back(list->currentRow()); });
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        list->setFocus();
        list->setCurrentRow(3);
    }
    Window window;
    QListWidget* list = new QListWidget(&window);
    QPushButton* button = new QPushButton(QStringLiteral("Act"), &window);
    std::vector<int> rowsAtAction;
};

struct KeyCase {
    const char* name;
    QString keyEquivalent;
    bool command;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

const KeyCase kKeyCases[] = {
    {"forward delete", QString(QChar(kDeleteFunctionKey)), false, Qt::Key_Delete, Qt::NoModifier},
    {"command b", QStringLiteral("b"), true, Qt::Key_B, Qt::ControlModifier},
    {"function key", QString(QChar(kF1FunctionKey + 4)), false, Qt::Key_F5, Qt::NoModifier},
    {"return", QStringLiteral("\r"), true, Qt::Key_Return, Qt::NoModifier},
    {"keypad enter", QStringLiteral("\r"), true, Qt::Key_Enter, Qt::KeypadModifier},
};

// The action runs at the key, on the row chosen at the key: a key that follows at once (Up,
// Select All) changes nothing of what it saw, and the focus stays in the list.
TEST(KeyEquivalents, TheActionRunsAtTheKeyOnWhatWasChosenAtIt) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        KeyedWindow shown;
        setKeyEquivalent(shown.button, c.keyEquivalent, c.command);
        QTest::keyClick(shown.list, c.key, c.modifiers);
        EXPECT_EQ(shown.rowsAtAction, std::vector<int>{3});
        QTest::keyClick(shown.list, Qt::Key_Up);
        QTest::keyClick(shown.list, Qt::Key_A, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(shown.rowsAtAction, std::vector<int>{3});
        EXPECT_EQ(shown.list->currentRow(), 2);
        EXPECT_EQ(QApplication::focusWidget(), shown.list);
        EXPECT_FALSE(shown.button->isDown());
    }
}

// A disabled or hidden button does nothing at its key; enabled again, the key acts again.
TEST(KeyEquivalents, ADisabledOrHiddenButtonIgnoresItsKey) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        KeyedWindow shown;
        setKeyEquivalent(shown.button, c.keyEquivalent, c.command);
        shown.button->setEnabled(false);
        QTest::keyClick(shown.list, c.key, c.modifiers);
        shown.button->setEnabled(true);
        shown.button->hide();
        QTest::keyClick(shown.list, c.key, c.modifiers);
        QApplication::processEvents();
        EXPECT_TRUE(shown.rowsAtAction.empty());
        shown.button->show();
        QTest::keyClick(shown.list, c.key, c.modifiers);
        EXPECT_EQ(shown.rowsAtAction, std::vector<int>{3});
    }
}

// Return in a sheet performs the sheet's default button, never its window's.
TEST(KeyEquivalents, ReturnInASheetIsTheSheetsOwn) {
    KeyedWindow shown;
    setKeyEquivalent(shown.button, QStringLiteral("\r"));
    QDialog sheet(&shown.window);
    auto* ok = new QPushButton(QStringLiteral("OK"), &sheet);
    setKeyEquivalent(ok, QStringLiteral("\r"));
    int oks = 0;
    QObject::connect(ok, &QPushButton::clicked, &sheet, [&] { ++oks; });
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(oks, 1);
    EXPECT_TRUE(shown.rowsAtAction.empty());
}

}  // namespace
