#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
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

TEST_F(SheetTest, ASecondSheetIsRefusedWhileOneIsAttached) {
    ASSERT_TRUE(Sheet::begin(sheet(), window(), record));
    QDialog other(window());
    int otherCalls = 0;
    EXPECT_FALSE(Sheet::begin(&other, window(), [&](int) { ++otherCalls; }));
    EXPECT_FALSE(other.isVisible());
    AlertResponder responder;
    EXPECT_FALSE(Alert::beginSheet(window(), AlertStyle::Warning, QStringLiteral("Drive Busy"),
                                   QStringLiteral("Device In Use"), {}, record));
    EXPECT_TRUE(responder.shown().empty());
    Sheet::end(sheet(), 1);
    EXPECT_TRUE(Sheet::begin(&other, window(), [&](int) { ++otherCalls; }));
    Sheet::end(&other, 0);
    EXPECT_EQ(otherCalls, 1);
    EXPECT_EQ(codes, std::vector<int>{1});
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
