/*
 * Checks the kit's pop-up buttons, matrices, text fields, tab views, drawers, tracking areas and
 * colour wells, along with the free helpers that give plain Qt widgets tags, actions and key
 * equivalents. The tests drive widgets by code or by the signal or call that input would cause,
 * then read back the widget, a list filled by a lambda, or a NotificationRecorder built before the
 * step it watches. Much of it turns on one distinction: a value set by code runs no action, while
 * a click, a key step or an assistive tool's action does.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabBar>

#include "Platform/Kit/Widgets/Controls/ColorWell.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/Matrix.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Controls/TrackingArea.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using namespace platform::kit;
using testsupport::NotificationRecorder;

// The menu the pop-up tests share: row 0 is "Title" (tag 0), row 1 "16x" (tag 16), row 2 the
// separator and row 3 "128x" (tag 128). The expected indexes in those tests rest on this order.
PopUpButton* Speeds(QWidget* parent, bool pullsDown) {
    auto* popUp = new PopUpButton(parent, pullsDown);
    popUp->addItemWithTitle(QStringLiteral("Title"), 0);
    popUp->addItemWithTitle(QStringLiteral("16x"), 16);
    popUp->addSeparator();
    popUp->addItemWithTitle(QStringLiteral("128x"), 128);
    return popUp;
}

TEST(PopUpButton, SelectsByTagAndReportsTheSelectedTag) {
    Window window;
    // Both kinds must answer alike about the selected item; they differ just in currentIndex(),
    // checked last.
    for (bool pullsDown : {false, true}) {
        PopUpButton* popUp = Speeds(&window, pullsDown);
        EXPECT_TRUE(popUp->selectItemWithTag(128)) << pullsDown;
        EXPECT_EQ(popUp->tagOfSelectedItem(), 128);
        EXPECT_EQ(popUp->titleOfSelectedItem(), QStringLiteral("128x"));
        // No item carries tag 7. The call reports that and leaves the earlier choice standing, so
        // the tag still reads 128.
        EXPECT_FALSE(popUp->selectItemWithTag(7));
        EXPECT_EQ(popUp->tagOfSelectedItem(), 128);
        EXPECT_EQ(popUp->indexOfItemWithTag(16), 1);
        EXPECT_EQ(popUp->count(), 4);  // the separator keeps its place
        // A pull-down goes on showing its title in row 0, so the choice can't be read from
        // currentIndex(). The plain pop-up shows the chosen row, which is 3 and not 2 because the
        // separator takes a row.
        EXPECT_EQ(popUp->currentIndex(), pullsDown ? 0 : 3);
    }
}

TEST(PopUpButton, PullDownKeepsItsTitleAfterAChoice) {
    Window window;
    PopUpButton* pullDown = Speeds(&window, true);
    int actions = 0;
    // The check inside the action makes sure the choice is already recorded when the action runs,
    // even though the button goes back to showing its title.
    setAction(pullDown, [&](QObject* sender) {
        ++actions;
        EXPECT_EQ(static_cast<PopUpButton*>(sender)->tagOfSelectedItem(), 16);
    });
    // These two steps stand for a person's pick: the combo box moves its index and then emits
    // activated(). Setting the index alone emits no activated(), so the signal is sent by hand.
    pullDown->setCurrentIndex(1);
    emit pullDown->activated(1);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(pullDown->currentIndex(), 0);
    EXPECT_EQ(pullDown->currentText(), QStringLiteral("Title"));
    // The chosen row is remembered apart from the shown one: row 1 was picked while currentIndex()
    // is back at 0.
    EXPECT_EQ(pullDown->indexOfSelectedItem(), 1);
}

TEST(PopUpButton, OpeningPostsWillPopUpOnceAndTracksThePopUp) {
    Window window;
    window.show();
    for (bool pullsDown : {false, true}) {
        PopUpButton* popUp = Speeds(&window, pullsDown);
        // A new recorder for each pass, so that the count of 1 belongs to this button alone. The
        // count is asserted because received()[0] is read right after it.
        NotificationRecorder recorder({kPopUpButtonWillPopUpNotification});
        popUp->showPopup();
        ASSERT_EQ(recorder.count(kPopUpButtonWillPopUpNotification), 1);
        EXPECT_EQ(recorder.received()[0].object, popUp);
        // What pauses default-mode timers while the menu is open.
        EXPECT_NE(QApplication::activePopupWidget(), nullptr);
        // Closes the menu before the next pass; otherwise the check for an active pop-up could be
        // met by the one left open here.
        popUp->hidePopup();
    }
}

TEST(PopUpButton, ImageOnlyKeepsItsTitleForAssistiveTools) {
    PopUpButton popUp(nullptr, true);
    // With an icon alone there is no text to read out, so the title moves to the accessible name
    // and the text of row 0 is left empty.
    popUp.setImageOnly(QIcon(), QStringLiteral("Action"));
    EXPECT_EQ(popUp.accessibleName(), QStringLiteral("Action"));
    EXPECT_TRUE(popUp.itemText(0).isEmpty());
}

// A value label (one given the caption beside it as its name) is read as its caption and
// its value; a plain label is read as what it shows.
TEST(ValueLabels, TheCaptionIsTheNameAndTheValueTheText) {
    Window window;
    auto* caption = new QLabel(QStringLiteral("Recorders ticked:"), &window);
    // Tools listening made the label's accessible as its text was set, before its caption.
    auto* value = new QLabel(QStringLiteral("0"), &window);
    // Qt keeps one accessible interface per object once it has been asked for. Asking here, before
    // named() runs, sets up the harder order: the query after named() must still give an interface
    // that knows the caption.
    ASSERT_NE(QAccessible::queryAccessibleInterface(value), nullptr);
    named(value, QStringLiteral("count"), QStringLiteral("Recorders ticked"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(value);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Recorders ticked"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("0"));
    ASSERT_NE(accessible->textInterface(), nullptr);
    // The interface was fetched before this change, so reading "3" from it shows that it follows
    // the label and holds no copy of the old text.
    value->setText(QStringLiteral("3"));
    EXPECT_EQ(accessible->textInterface()->text(0, -1), QStringLiteral("3"));
    EXPECT_EQ(accessible->textInterface()->characterCount(), 1);
    // Markup is left out of what is read. Offsets count in the plain text "Data Disc, 12 MB Used",
    // where 5 to 9, end excluded, is "Disc"; an end of -1 means the whole text.
    value->setText(QStringLiteral("<b>Data Disc</b>, 12 MB Used"));
    EXPECT_EQ(accessible->textInterface()->text(0, -1), QStringLiteral("Data Disc, 12 MB Used"));
    EXPECT_EQ(accessible->textInterface()->text(5, 9), QStringLiteral("Disc"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Recorders ticked"));

    // A field whose caption is taken back again is read by its value.
    value->setAccessibleName(QString());
    // With no caption left, the name falls back to the label's text, again without its markup.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Data Disc, 12 MB Used"));

    // This label never went through named(), so its name is the text it shows, colon included.
    QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(caption);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->text(QAccessible::Name), QStringLiteral("Recorders ticked:"));
}

// Assistive tools toggle a tick box or radio button by its action, and set a slider through
// its value: the control's action runs as for a person's click or drag, once, and the state
// they read is the control's.
TEST(AccessibleControls, AToggleOrAValueSetActsAsThePersonsClickOrDrag) {
    Window window;
    auto* box = named(new QCheckBox(QStringLiteral("&Span"), &window), QStringLiteral("span"),
                      QStringLiteral("Span over several discs"));
    auto* matrix = new Matrix(&window);
    matrix->addCell(QStringLiteral("Close disc"), 1);
    matrix->addCell(QStringLiteral("Leave open"), 2);
    auto* slider = new QSlider(Qt::Horizontal, &window);
    slider->setRange(0, 8);
    slider->setValue(8);
    // Logs the actions in order, with the value at the time for the matrix and slider, so that one
    // comparison checks how often, in what order and with what state they ran.
    QStringList fired;
    setAction(box, [&](QObject*) { fired << QStringLiteral("box"); });
    setAction(matrix,
              [&](QObject*) { fired << QStringLiteral("matrix %1").arg(matrix->selectedTag()); });
    setAction(slider, [&](QObject*) { fired << QStringLiteral("slider %1").arg(slider->value()); });

    QAccessibleInterface* tick = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(tick, nullptr);
    ASSERT_NE(tick->actionInterface(), nullptr);
    EXPECT_EQ(tick->role(), QAccessible::CheckBox);
    // The name given by named() wins over the button's own text "&Span".
    EXPECT_EQ(tick->text(QAccessible::Name), QStringLiteral("Span over several discs"));
    EXPECT_TRUE(tick->state().checkable);
    for (const QString& action :
         {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
        // Read anew in each pass, because toggle and press both flip the box: it goes from off to
        // on, then back to off.
        const bool before = box->isChecked();
        tick->actionInterface()->doAction(action);
        EXPECT_NE(box->isChecked(), before) << action.toStdString();
        EXPECT_EQ(tick->state().checked, box->isChecked()) << action.toStdString();
    }
    // The box is off after the two passes, so this is a real change of state, and the log must
    // still hold just the two earlier entries.
    box->setChecked(true);  // code, as the window sets a stored switch: no action
    EXPECT_EQ(fired, (QStringList{QStringLiteral("box"), QStringLiteral("box")}));

    fired.clear();
    // Buttons come in the order the cells were added, so index 1 is "Leave open" with tag 2, and
    // the log reads "matrix 2".
    QAbstractButton* leaveOpen = matrix->group()->buttons().at(1);
    QAccessibleInterface* radio = QAccessible::queryAccessibleInterface(leaveOpen);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->role(), QAccessible::RadioButton);
    radio->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(fired, QStringList{QStringLiteral("matrix 2")});
    EXPECT_TRUE(radio->state().checked);

    fired.clear();
    QAccessibleInterface* knob = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(knob, nullptr);
    QAccessibleValueInterface* value = knob->valueInterface();
    ASSERT_NE(value, nullptr);
    // The range and position offered to tools are the slider's own: 0 to 8, standing at 8.
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 8);
    EXPECT_EQ(value->currentValue().toInt(), 8);
    // From 8 this moves to 3 and fires, the repeat changes nothing, and 40 is held to the maximum
    // 8 and fires again: three calls, two actions.
    value->setCurrentValue(3);
    value->setCurrentValue(3);   // where it stands: no move
    value->setCurrentValue(40);  // beyond the end: the end
    EXPECT_EQ(fired, (QStringList{QStringLiteral("slider 3"), QStringLiteral("slider 8")}));
    // A disabled slider can't be moved through its accessible value either: setting 1 leaves it at
    // 8.
    slider->setEnabled(false);
    value->setCurrentValue(1);
    EXPECT_EQ(slider->value(), 8);
}

TEST(Matrix, SelectsByRowAndTag) {
    Matrix matrix;
    matrix.addCell(QStringLiteral("Close disc"), 1);
    matrix.addCell(QStringLiteral("Leave open"), 2);
    // Adding cells selects none of them; -1 stands for no selected row.
    EXPECT_EQ(matrix.selectedRow(), -1);
    EXPECT_TRUE(matrix.selectCellWithTag(2));
    EXPECT_EQ(matrix.selectedRow(), 1);
    EXPECT_EQ(matrix.selectedTag(), 2);
    // An unknown tag is refused with false. Rows count from 0 in the order of adding, while tags
    // are the caller's own numbers, so row 0 here has tag 1.
    EXPECT_FALSE(matrix.selectCellWithTag(9));
    matrix.selectCellAtRow(0);
    EXPECT_EQ(matrix.selectedTag(), 1);
    int actions = 0;
    // The action's sender must be the matrix, not the cell button that was clicked.
    setAction(&matrix, [&](QObject* sender) {
        EXPECT_EQ(sender, &matrix);
        ++actions;
    });
    // The click moves the choice from row 0 to row 1. One button goes off and another on, yet the
    // action runs once.
    matrix.cellAtRow(1)->click();
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(matrix.selectedRow(), 1);
}

TEST(TextField, EditingEndPostsOnlyForEditableFields) {
    NotificationRecorder recorder({kControlTextDidEndEditingNotification});
    TextField field;
    field.setStringValue(QStringLiteral("Volume"));
    // The signal is emitted by hand, so the test needs neither focus nor key events.
    emit field.editingFinished();
    ASSERT_EQ(recorder.count(kControlTextDidEndEditingNotification), 1);
    EXPECT_EQ(recorder.received()[0].object, &field);
    // A label is the same class made read-only. It emits the same signal below, but the count must
    // stay at 1. It has no parent, so the test deletes it at the end.
    TextField* label = TextField::label(QStringLiteral("12 MB"));
    EXPECT_FALSE(label->isEditable());
    emit label->editingFinished();
    EXPECT_EQ(recorder.count(kControlTextDidEndEditingNotification), 1);
    field.setIntValue(74);
    EXPECT_EQ(field.intValue(), 74);
    delete label;
}

TEST(TabView, TheShouldSelectQuestionMayRefuseATab) {
    TabView tabs;
    // The first tab added becomes the selected one, which is why "iso" is what a refusal falls
    // back to.
    tabs.addTabViewItem(new QWidget, QStringLiteral("iso"), QStringLiteral("ISO 9660"));
    tabs.addTabViewItem(new QWidget, QStringLiteral("udf"), QStringLiteral("UDF"));
    tabs.addTabViewItem(new QWidget, QStringLiteral("hfs"), QStringLiteral("HFS"));
    QStringList asked;
    QStringList selected;
    // Logs the question before answering it, so refused tabs appear in `asked` but must not appear
    // in `selected`.
    tabs.setShouldSelect([&](const QString& identifier) {
        asked << identifier;
        return identifier != u"udf";
    });
    tabs.setDidSelect([&](const QString& identifier) { selected << identifier; });
    EXPECT_FALSE(tabs.selectTabViewItemWithIdentifier(QStringLiteral("udf")));
    EXPECT_EQ(tabs.identifierOfSelectedItem(), QStringLiteral("iso"));
    // The tab bar has moved by itself here, so a refusal has to put both the bar and the page back
    // to "iso".
    tabs.tabBar()->setCurrentIndex(1);  // as a click on the tab does
    EXPECT_EQ(tabs.identifierOfSelectedItem(), QStringLiteral("iso"));
    EXPECT_EQ(tabs.currentWidget()->objectName(), QStringLiteral("iso"));
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_TRUE(tabs.selectTabViewItemWithIdentifier(QStringLiteral("hfs")));
    // "udf" was asked about twice, once for the call and once for the tab bar. Going back to "iso"
    // adds no question and no report of a selection.
    EXPECT_EQ(asked, (QStringList{"udf", "udf", "hfs"}));
    EXPECT_EQ(selected, QStringList{"hfs"});
    EXPECT_FALSE(tabs.selectTabViewItemWithIdentifier(QStringLiteral("none")));
}

TEST(TabView, IdentifiersAreObjectNamesAndSelectionIsReported) {
    TabView tabs;
    QStringList selected;
    tabs.addTabViewItem(new QWidget, QStringLiteral("iso"), QStringLiteral("ISO 9660"));
    tabs.addTabViewItem(new QWidget, QStringLiteral("udf"), QStringLiteral("UDF"));
    // Set after the tabs were added, so the first tab's becoming current is not in the list.
    tabs.setDidSelect([&](const QString& id) { selected << id; });
    EXPECT_TRUE(tabs.selectTabViewItemWithIdentifier(QStringLiteral("udf")));
    // No tab has this identifier; the answer is false and "udf" stays selected.
    EXPECT_FALSE(tabs.selectTabViewItemWithIdentifier(QStringLiteral("hfs")));
    EXPECT_EQ(tabs.identifierOfSelectedItem(), QStringLiteral("udf"));
    EXPECT_EQ(selected, QStringList{QStringLiteral("udf")});
}

TEST(Drawer, OpensOnTheOppositeEdgeWhenItsOwnWouldLeaveTheScreen) {
    Window window;
    window.resize(300, 200);
    window.show();
    Drawer drawer(&window, Drawer::Edge::Bottom);
    drawer.setContentView(new QLabel(QStringLiteral("Data CD"), &drawer));
    const QRect screen = window.screen()->availableGeometry();
    // `below` is the side expected for a window whose top stands at `y`.
    struct Case {
        const char* where;
        int y;
        bool below;
    };
    // The window is 200 pixels high. With its top 210 above the screen's bottom it ends about 10
    // pixels short of it, too little for a drawer below, so the drawer must open above. Near the
    // top there is room below.
    for (const Case& c : {Case{"at the top", screen.top() + 20, true},
                          Case{"at the bottom edge", screen.bottom() - 210, false}}) {
        // The window moves while the drawer is closed. The side is worked out on each opening, as
        // the same drawer ends up on different sides in the two passes.
        window.move(screen.left() + 20, c.y);
        drawer.open();
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(screen.contains(drawer.geometry())) << c.where;
        EXPECT_EQ(drawer.geometry().top() > frame.top(), c.below) << c.where;
        drawer.close();
    }
}

TEST(Drawer, OpenCloseAndTogglePostWillAndDidInOrder) {
    Window window;
    window.resize(300, 200);
    window.show();
    Drawer drawer(&window, Drawer::Edge::Right);
    drawer.setContentView(new QLabel(QStringLiteral("Options")));
    NotificationRecorder recorder({kDrawerWillOpenNotification, kDrawerDidOpenNotification,
                                   kDrawerWillCloseNotification, kDrawerDidCloseNotification});
    drawer.open();
    drawer.open();  // already open: nothing
    EXPECT_EQ(drawer.state(), Drawer::State::Open);
    EXPECT_TRUE(drawer.isVisible());
    // right() is the last column inside the frame, so the drawer starts one further on: a frame at
    // x 100 and 300 wide ends at 399, and the drawer's x is 400.
    EXPECT_EQ(drawer.geometry().x(), window.frameGeometry().right() + 1);
    drawer.toggle();
    EXPECT_EQ(drawer.state(), Drawer::State::Closed);
    EXPECT_FALSE(drawer.isVisible());
    QStringList names;
    for (const auto& n : recorder.received()) {
        names << n.name;
        EXPECT_EQ(n.object, &drawer);
    }
    // Comparing the whole list checks the order and also that the second open() posted nothing.
    EXPECT_EQ(names, (QStringList{kDrawerWillOpenNotification, kDrawerDidOpenNotification,
                                  kDrawerWillCloseNotification, kDrawerDidCloseNotification}));
}

TEST(TrackingArea, EnterAndLeaveCarryTheUserData) {
    QWidget view;
    view.resize(200, 100);
    // One entry per event: the rectangle's user data, and true for entering or false for leaving.
    std::vector<std::pair<QString, bool>> events;
    TrackingArea area(&view, [&](const QVariant& data, bool entered) {
        events.emplace_back(data.toString(), entered);
    });
    // The two rectangles meet without overlapping: this one covers x 0 to 99 and the next starts
    // at 100, so a point is in one of them at most.
    area.addTrackingRect(QRect(0, 0, 100, 100), QStringLiteral("audio"));
    const int data = area.addTrackingRect(QRect(100, 0, 100, 100), QStringLiteral("data"));
    area.mouseMovedTo(QPoint(10, 10));
    area.mouseMovedTo(QPoint(20, 10));  // still inside: nothing new
    // A single move across the border gives two events, the leave of "audio" before the enter of
    // "data".
    area.mouseMovedTo(QPoint(150, 10));
    // The pointer is inside this rectangle when it is removed. No leave is reported for it, which
    // is why "data" has an enter but no leave in the expected list.
    area.removeTrackingRect(data);
    area.mouseMovedTo(QPoint(10, 10));
    // The false says the pointer has left the view. The point itself, (0, 0), lies inside "audio",
    // so the flag must win over the position for the leave to be reported.
    area.mouseMovedTo(QPoint(), false);
    const std::vector<std::pair<QString, bool>> expected{{QStringLiteral("audio"), true},
                                                         {QStringLiteral("audio"), false},
                                                         {QStringLiteral("data"), true},
                                                         {QStringLiteral("audio"), true},
                                                         {QStringLiteral("audio"), false}};
    EXPECT_EQ(events, expected);
}

TEST(ColorWell, AChosenColourRunsTheActionAndAClickOpensTheDialog) {
    Window window;
    window.show();
    auto* well = new ColorWell(&window);
    int actions = 0;
    setAction(well, [&](QObject*) { ++actions; });
    // A click just opens the dialog; the action waits until a colour is accepted.
    well->click();
    ASSERT_NE(well->openDialog(), nullptr);
    EXPECT_TRUE(well->openDialog()->isVisible());
    EXPECT_EQ(actions, 0);
    // Stands for picking a colour and pressing OK. The well must take the colour over and run its
    // action once.
    well->openDialog()->setCurrentColor(QColor(0x12, 0x34, 0x56));
    well->openDialog()->accept();
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(well->color(), QColor(0x12, 0x34, 0x56));
}

TEST(ControlHelpers, TagsKeyEquivalentsAndIndicators) {
    Window window;
    auto* ok = new QPushButton(QStringLiteral("OK"), &window);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &window);
    auto* erase = new QPushButton(QStringLiteral("Erase"), &window);
    setTag(ok, 1);
    EXPECT_EQ(tag(ok), 1);
    // A widget that was never given a tag reads as 0.
    EXPECT_EQ(tag(cancel), 0);
    // Return makes the button the window's default, Escape makes it the one cancelButtonOf()
    // finds, and a plain letter becomes Ctrl with that letter.
    setKeyEquivalent(ok, QStringLiteral("\r"));
    setKeyEquivalent(cancel, QStringLiteral("\x1b"));
    setKeyEquivalent(erase, QStringLiteral("e"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(cancelButtonOf(&window), cancel);
    EXPECT_EQ(erase->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));

    QProgressBar bar;
    // 50 of 200 is a quarter. Comparing value times 4 with the maximum checks the proportion
    // without fixing the scale the bar uses inside.
    setDoubleValue(&bar, 50.0, 200.0);
    EXPECT_EQ(bar.value() * 4, bar.maximum());
    // A total of 0 gives no proportion to work out; the bar has to show 0.
    setDoubleValue(&bar, 5.0, 0.0);
    EXPECT_EQ(bar.value(), 0);
    // A QProgressBar whose minimum and maximum are both 0 shows Qt's busy indicator.
    setIndeterminate(&bar, true);
    EXPECT_EQ(bar.maximum(), 0);
    QSlider slider;
    // Five steps are the positions 0 to 4.
    setSliderSteps(&slider, 5);
    EXPECT_EQ(slider.maximum(), 4);
    int moves = 0;
    setAction(&slider, [&](QObject*) { ++moves; });
    slider.setValue(2);                                          // by code: no action
    slider.triggerAction(QAbstractSlider::SliderSingleStepAdd);  // as a key press does
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(slider.value(), 3);
    // Goes from 3 to 4 and makes the second action. The repeat at the end of the range and the
    // setValue(0) by code add none, so the count ends at 2.
    slider.triggerAction(QAbstractSlider::SliderToMaximum);
    slider.triggerAction(QAbstractSlider::SliderToMaximum);  // no change: no second action
    slider.setValue(0);
    EXPECT_EQ(moves, 2);
}

TEST(ControlHelpers, FunctionKeyCharactersBecomeTheirKeys) {
    struct Case {
        char16_t character;
        Qt::Key key;
    };
    // The F keys are taken as one run counted from F1, so F1 + 4 is F5 and F1 + 11 is F12, the
    // last one accepted.
    const Case cases[] = {
        {kDeleteCharacter, Qt::Key_Backspace},
        {kDeleteFunctionKey, Qt::Key_Delete},
        {kUpArrowFunctionKey, Qt::Key_Up},
        {kDownArrowFunctionKey, Qt::Key_Down},
        {kLeftArrowFunctionKey, Qt::Key_Left},
        {kRightArrowFunctionKey, Qt::Key_Right},
        {kHomeFunctionKey, Qt::Key_Home},
        {kEndFunctionKey, Qt::Key_End},
        {kPageUpFunctionKey, Qt::Key_PageUp},
        {kPageDownFunctionKey, Qt::Key_PageDown},
        {kF1FunctionKey, Qt::Key_F1},
        {kF1FunctionKey + 4, Qt::Key_F5},
        {kF1FunctionKey + 11, Qt::Key_F12},
        {u'a', Qt::Key_A},
        {u'1', Qt::Key_1},
    };
    for (const Case& c : cases) {
        // Traced as a number, because many of these characters have no printable form.
        SCOPED_TRACE(static_cast<int>(c.character));
        const QString key(QChar(c.character));
        // The second argument says whether Ctrl is added to the key.
        EXPECT_EQ(keySequenceForKeyEquivalent(key, false), QKeySequence(c.key));
        EXPECT_EQ(keySequenceForKeyEquivalent(key, true), QKeySequence(Qt::CTRL | c.key));
    }
    // No key means no shortcut at all, even when Ctrl is asked for.
    EXPECT_TRUE(keySequenceForKeyEquivalent(QString(), true).isEmpty());
    // F13 and beyond, and other private-use characters, are no key of ours.
    EXPECT_TRUE(keySequenceForKeyEquivalent(QString(QChar(char16_t(0xF710))), false).isEmpty());

    QPushButton remove;
    // Passing false keeps Ctrl out, so Delete works alone. The helper serves buttons and, below,
    // menu actions alike.
    setKeyEquivalent(&remove, QString(QChar(kDeleteFunctionKey)), false);
    EXPECT_EQ(remove.shortcut(), QKeySequence(Qt::Key_Delete));
    QAction help;
    setKeyEquivalent(&help, QString(QChar(kF1FunctionKey)), false);
    EXPECT_EQ(help.shortcut(), QKeySequence(Qt::Key_F1));
}

}  // namespace
