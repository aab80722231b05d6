#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"
#include "tests/Platform/Kit/Widgets/TestLayouts.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using namespace platform::kit;

class SheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::registerTestLayouts();
        controller.addAction(QStringLiteral("okSheet"),
                             [this](QObject*) { Sheet::end(sheet(), kOKButton); });
        controller.addAction(QStringLiteral("cancelSheet"),
                             [this](QObject*) { Sheet::end(sheet(), kCancelButton); });
        controller.showWindow();
    }
    void TearDown() override {
        Sheet::end(sheet(), -1);
        controller.window()->hide();
    }
    QDialog* sheet() { return controller.outlet<QDialog>(QStringLiteral("optionsSheet")); }
    Window* window() { return controller.window(); }

    WindowController controller{testsupport::kTestWindowLayout};
    std::vector<int> codes;
    Sheet::EndHandler record = [this](int code) { codes.push_back(code); };
};

TEST_F(SheetTest, BeginReturnsAtOnceAndEndCallsTheHandlerOnceWithTheCode) {
    ASSERT_TRUE(Sheet::begin(sheet(), window(), record));
    EXPECT_EQ(window()->attachedSheet(), sheet());
    EXPECT_TRUE(sheet()->isVisible());
    EXPECT_TRUE(codes.empty());
    // It hangs from the middle of the window's top edge.
    EXPECT_EQ(sheet()->frameGeometry().y(), window()->geometry().y());
    EXPECT_NEAR(sheet()->frameGeometry().center().x(), window()->geometry().center().x(), 1);
    EXPECT_FALSE(window()->performClose());  // not while the sheet waits
    EXPECT_TRUE(window()->isVisible());
    Sheet::end(sheet(), 42);
    Sheet::end(sheet(), 43);
    EXPECT_EQ(codes, std::vector<int>{42});
    EXPECT_EQ(window()->attachedSheet(), nullptr);
    EXPECT_FALSE(sheet()->isVisible());
}

// A text set while the sheet is up (a failure after a wait) is shown whole: a wrapped text
// makes the sheet taller, still hanging from its window's top edge.
TEST_F(SheetTest, ASheetGrowsToATextSetWhileItIsUp) {
    QDialog panel(window());
    auto* column = new QVBoxLayout(&panel);
    auto* text = new QLabel(QStringLiteral("Connecting..."));
    text->setWordWrap(true);
    text->setMinimumWidth(300);
    column->addWidget(text);
    column->addWidget(new QPushButton(QStringLiteral("Cancel")));
    ASSERT_TRUE(Sheet::begin(&panel, window(), record));
    const QSize first = panel.size();
    text->setText(QString(QStringLiteral("The server did not answer. ")).repeated(12));
    auto fits = [text] { return text->height() >= text->heightForWidth(text->width()); };
    EXPECT_TRUE(testsupport::pumpUntil(fits));
    EXPECT_GT(panel.height(), first.height());
    EXPECT_EQ(panel.width(), first.width());
    EXPECT_EQ(panel.frameGeometry().y(), window()->geometry().y());
    // A shorter text leaves it as it is: a sheet does not shrink under the user's eyes.
    const QSize grown = panel.size();
    text->setText(QStringLiteral("Done."));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.size(), grown);
    Sheet::end(&panel, 0);
}

// A sheet or alert asked for while one is up waits for it and is shown after it, in the
// order asked for; the script sees an alert when a person would.
TEST_F(SheetTest, SheetsAskedForWhileOneIsUpAreShownInTurn) {
    ASSERT_TRUE(Sheet::begin(sheet(), window(), record));
    QDialog other(window());
    int otherCalls = 0;
    EXPECT_TRUE(Sheet::begin(&other, window(), [&](int) { ++otherCalls; }));
    EXPECT_FALSE(Sheet::begin(&other, window(), {})) << "begun once";
    EXPECT_TRUE(Sheet::isAttached(&other));
    EXPECT_FALSE(other.isVisible());
    AlertResponder responder;
    EXPECT_TRUE(Alert::beginSheet(window(), AlertStyle::Warning, QStringLiteral("Drive Busy"),
                                  QStringLiteral("Device In Use"), {}, record));
    EXPECT_EQ(window()->attachedSheet(), sheet());

    Sheet::end(sheet(), 1);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window()->attachedSheet() == &other; }));
    EXPECT_TRUE(other.isVisible());
    EXPECT_TRUE(responder.shown().empty());
    EXPECT_EQ(codes, std::vector<int>{1});

    Sheet::end(&other, 0);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return codes.size() == 2; }));
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].title, QStringLiteral("Drive Busy"));
    EXPECT_EQ(codes, (std::vector<int>{1, kAlertFirstButtonReturn}));
    EXPECT_EQ(otherCalls, 1);
    EXPECT_EQ(window()->attachedSheet(), nullptr);
}

// What an end handler shows next belongs to the same exchange: it comes before the sheets
// that wait.
TEST_F(SheetTest, AnEndHandlersNextSheetComesBeforeThoseWaiting) {
    QDialog followUp(window());
    QDialog waiting(window());
    ASSERT_TRUE(
        Sheet::begin(sheet(), window(), [&](int) { Sheet::begin(&followUp, window(), record); }));
    ASSERT_TRUE(Sheet::begin(&waiting, window(), record));
    Sheet::end(sheet(), 1);
    EXPECT_EQ(window()->attachedSheet(), &followUp);
    Sheet::end(&followUp, 2);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window()->attachedSheet() == &waiting; }));
    Sheet::end(&waiting, 3);
    EXPECT_EQ(codes, (std::vector<int>{2, 3}));
}

// A waiting sheet ended before its turn (a short task's progress) answers at once and is
// never shown; a waiting panel deleted meanwhile is passed over.
TEST_F(SheetTest, AWaitingSheetEndedOrDeletedBeforeItsTurnIsNeverShown) {
    ASSERT_TRUE(Sheet::begin(sheet(), window(), {}));
    QDialog ended(window());
    auto* deleted = new QDialog(window());
    QDialog last(window());
    ASSERT_TRUE(Sheet::begin(&ended, window(), record));
    ASSERT_TRUE(Sheet::begin(deleted, window(), record));
    ASSERT_TRUE(Sheet::begin(&last, window(), record));
    Sheet::end(&ended, 7);
    EXPECT_EQ(codes, std::vector<int>{7});
    EXPECT_FALSE(Sheet::isAttached(&ended));
    delete deleted;
    Sheet::end(sheet(), 1);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window()->attachedSheet() == &last; }));
    EXPECT_FALSE(ended.isVisible());
    Sheet::end(&last, 8);
    EXPECT_EQ(codes, (std::vector<int>{7, 8}));
}

// Sheets still waiting go with their window, their handlers never called.
TEST_F(SheetTest, WaitingSheetsGoWithTheirWindow) {
    auto* doomed = new Window;
    doomed->show();
    auto* up = new QDialog(doomed);
    auto* waiting = new QDialog(doomed);
    ASSERT_TRUE(Sheet::begin(up, doomed, record));
    ASSERT_TRUE(Sheet::begin(waiting, doomed, record));
    AlertResponder responder;
    ASSERT_TRUE(Alert::beginSheet(doomed, AlertStyle::Warning, QStringLiteral("Late"), QString(),
                                  {}, record));
    delete doomed;
    QCoreApplication::processEvents();
    EXPECT_TRUE(codes.empty());
    EXPECT_TRUE(responder.shown().empty());
}

// The same alert asked for again while it is up or waits says nothing new: it is not shown
// twice; another alert waits its turn, and once answered the first may be asked again.
TEST_F(SheetTest, TheSameAlertIsNotShownTwiceWhileItIsUpOrWaits) {
    ASSERT_TRUE(Sheet::begin(sheet(), window(), record));
    const auto ask = [&](const char* title) {
        return Alert::beginSheet(window(), AlertStyle::Warning, QString::fromLatin1(title),
                                 QStringLiteral("Message"), {}, record);
    };
    EXPECT_TRUE(ask("Too Many Tracks"));
    EXPECT_FALSE(ask("Too Many Tracks"));
    EXPECT_TRUE(ask("Invalid Track"));
    Sheet::end(sheet(), 1);
    QStringList seen;
    const auto answerShown = [&] {
        auto* box = qobject_cast<QMessageBox*>(window()->attachedSheet());
        if (box == nullptr)
            return false;
        seen << box->text();
        box->findChild<QPushButton*>(QStringLiteral("alertButton0"))->click();
        return true;
    };
    ASSERT_TRUE(testsupport::pumpUntil(answerShown));
    EXPECT_FALSE(ask("Invalid Track"));
    ASSERT_TRUE(testsupport::pumpUntil(answerShown));
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("Too Many Tracks"), QStringLiteral("Invalid Track")}));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return codes.size() == 3; }));
    EXPECT_TRUE(ask("Too Many Tracks"));
    ASSERT_TRUE(testsupport::pumpUntil(answerShown));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return codes.size() == 4; }));
}

// What must be read now is shown as the call returns: behind a sheet it would come only after
// the work that sheet watches had ended. Asked again while it is up, it is said once.
TEST_F(SheetTest, AnAlertToldAtOnceIsShownOnTheCallWhateverTheWindowHolds) {
    const auto freeStanding = [] {
        QList<QMessageBox*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget);
                box != nullptr && box->parentWidget() == nullptr && box->isVisible())
                boxes << box;
        return boxes;
    };
    const struct {
        const char* window;
        bool sheet;  // the alert hangs from the window as its sheet
    } cases[] = {{"free", true}, {"with a sheet up", false}, {"hidden", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        const QString state = QString::fromLatin1(c.window);
        if (state == u"with a sheet up")
            ASSERT_TRUE(Sheet::begin(sheet(), window(), record));
        if (state == u"hidden")
            window()->hide();
        for (int asked = 0; asked < 2; ++asked)
            Alert::tellAtOnce(window(), AlertStyle::Warning, QStringLiteral("Cannot Quit"),
                              QStringLiteral("At work"));
        auto* attached = qobject_cast<QMessageBox*>(window()->attachedSheet());
        const QList<QMessageBox*> boxes = freeStanding();
        QMessageBox* box = c.sheet ? attached : (boxes.size() == 1 ? boxes[0] : nullptr);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(boxes.size(), c.sheet ? 0 : 1);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->text(), QStringLiteral("Cannot Quit"));
        EXPECT_EQ(box->informativeText(), QStringLiteral("At work"));
        if (!c.sheet && state != u"hidden")
            EXPECT_EQ(window()->attachedSheet(), sheet());  // the window's own sheet stays
        box->findChild<QPushButton*>(QStringLiteral("alertButton0"))->click();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !box->isVisible(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Sheet::end(sheet(), -1);
        controller.showWindow();
    }
    EXPECT_TRUE(freeStanding().isEmpty());
}

TEST_F(SheetTest, ReturnAndEscapePressTheDefaultAndCancelButtons) {
    const struct {
        Qt::Key key;
        int code;
    } cases[] = {{Qt::Key_Return, kOKButton}, {Qt::Key_Escape, kCancelButton}};
    for (const auto& c : cases) {
        codes.clear();
        ASSERT_TRUE(Sheet::begin(sheet(), window(), record));
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(sheet(), &press);
        EXPECT_EQ(codes, std::vector<int>{c.code}) << c.key;
    }
}

TEST_F(SheetTest, AVisibleAlertSheetAnswersWithTheButtonClicked) {
    beep();
    const int beeps = beepCount();
    ASSERT_TRUE(Alert::beginSheet(window(), AlertStyle::Critical, QStringLiteral("Drive Busy"),
                                  QStringLiteral("Device In Use"),
                                  {QStringLiteral("OK"), QStringLiteral("Cancel")}, record));
    auto* box = qobject_cast<QMessageBox*>(window()->attachedSheet());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), QStringLiteral("Drive Busy"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Device In Use"));
    auto* ok = box->findChild<QPushButton*>(QStringLiteral("alertButton0"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    ok->click();
    EXPECT_EQ(window()->attachedSheet(), nullptr);
    // The answer comes once the box is done with the click.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<int>{kAlertFirstButtonReturn});
    EXPECT_EQ(beepCount(), beeps);  // an alert does not beep by itself
}

// Details of thousands of lines are made only when asked for: the box comes up without them,
// and its details button shows them, a line a row, to read and copy, without answering it.
TEST_F(SheetTest, AnAlertsDetailsAreLaidOutOnlyWhenAskedFor) {
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines << QStringLiteral("/nowhere/file%1: not found").arg(i);
    const QString details = lines.join(u'\n');
    ASSERT_TRUE(Alert::beginSheet(window(), AlertStyle::Warning, QStringLiteral("Left out"),
                                  QStringLiteral("These were not added:"), {}, record, details));
    auto* box = qobject_cast<QMessageBox*>(window()->attachedSheet());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->findChild<QListView*>(), nullptr);
    auto* show = box->findChild<QPushButton*>(QStringLiteral("alertDetailsButton"));
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->accessibleName(), QStringLiteral("Show Details..."));
    show->click();
    auto* list = box->findChild<QListView*>(QStringLiteral("alertDetails"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    ASSERT_EQ(list->model()->rowCount(), lines.size());
    EXPECT_EQ(list->model()->index(19999, 0).data().toString(), lines.back());
    EXPECT_EQ(show->accessibleName(), QStringLiteral("Hide Details..."));
    EXPECT_EQ(window()->attachedSheet(), box);
    // Copy takes every line when none is chosen, else the lines chosen in their order.
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), details);
    list->selectionModel()->select(list->model()->index(7, 0), QItemSelectionModel::Select);
    list->selectionModel()->select(list->model()->index(3, 0), QItemSelectionModel::Select);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lines[3] + u'\n' + lines[7]);
    show->click();
    EXPECT_FALSE(list->isVisible());
    box->findChild<QPushButton*>(QStringLiteral("alertButton0"))->click();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<int>{kAlertFirstButtonReturn});
}

// As a "Don't Save" does: the answer closes the window, alert and all.
TEST_F(SheetTest, AnAnswerMayDeleteTheWindowItsAlertHangsFrom) {
    auto* doomed = new Window;
    doomed->show();
    bool answered = false;
    ASSERT_TRUE(Alert::beginSheet(doomed, AlertStyle::Warning, QStringLiteral("Save?"),
                                  QString(), {QStringLiteral("Save"), QStringLiteral("Don't Save")},
                                  [&](int) {
                                      answered = true;
                                      delete doomed;
                                  }));
    auto* box = qobject_cast<QMessageBox*>(doomed->attachedSheet());
    ASSERT_NE(box, nullptr);
    box->findChild<QPushButton*>(QStringLiteral("alertButton1"))->click();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return answered; }));
}

TEST_F(SheetTest, ResponderAnswersAlertsThroughTheEventLoop) {
    AlertResponder responder({kAlertSecondButtonReturn});
    ASSERT_TRUE(Alert::beginSheet(window(), AlertStyle::Warning, QStringLiteral("Title"),
                                  QStringLiteral("Message"),
                                  {QStringLiteral("Save"), QStringLiteral("Cancel")}, record));
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(window()->attachedSheet(), nullptr);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<int>{kAlertSecondButtonReturn});
    // Modal runs answer at once; the script ran out, so the first button.
    EXPECT_EQ(Alert::runModal(AlertStyle::Critical, QStringLiteral("T"), QStringLiteral("M"), {}),
              kAlertFirstButtonReturn);
    ASSERT_EQ(responder.shown().size(), 2u);
    EXPECT_EQ(responder.shown()[0].buttons,
              (QStringList{QStringLiteral("Save"), QStringLiteral("Cancel")}));
    EXPECT_EQ(responder.shown()[1].buttons, QStringList{QStringLiteral("OK")});
}

}  // namespace
