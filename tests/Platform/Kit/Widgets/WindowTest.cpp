#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "Platform/Kit/Widgets/Controls/Matrix.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"
#include "tests/Platform/Kit/Widgets/TestLayouts.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using namespace platform::kit;

class TestController : public WindowController {
  public:
    TestController() : WindowController(testsupport::kTestWindowLayout) {
        addAction(QStringLiteral("burnDisc"),
                  [this](QObject* sender) { burns.push_back(tag(sender)); });
        addAction(QStringLiteral("speedChosen"), [this](QObject*) { ++speedChoices; });
    }
    void awakeFromNib() override { ++awoke; }
    bool windowShouldClose(Window& window) override {
        ++closeQuestions;
        return allowClose && WindowController::windowShouldClose(window);
    }
    void windowWillClose(Window&) override { ++willClose; }
    void windowDidBecomeKey(Window&) override { ++becameKey; }
    QSize windowWillResizeToSize(Window&, QSize proposed) override {
        return QSize(std::max(proposed.width(), 300), proposed.height());
    }

    std::vector<int> burns;
    int speedChoices = 0;
    int awoke = 0;
    int closeQuestions = 0;
    int willClose = 0;
    int becameKey = 0;
    bool allowClose = false;
};

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override { testsupport::registerTestLayouts(); }
};

TEST_F(WindowTest, LayoutGivesOutletsByNameAndTypeAndAwakesOnce) {
    TestController controller;
    ASSERT_NE(controller.window(), nullptr);
    controller.window();
    EXPECT_EQ(controller.awoke, 1);
    EXPECT_NE(controller.outlet<PopUpButton>(QStringLiteral("speedPopUp")), nullptr);
    EXPECT_NE(controller.outlet<TableView>(QStringLiteral("trackTable")), nullptr);
    EXPECT_NE(controller.outlet<Window>(QStringLiteral("testWindow")), nullptr);
    // The right name with the wrong type, and a name that is not there.
    EXPECT_EQ(controller.outlet<TextField>(QStringLiteral("speedPopUp")), nullptr);
    EXPECT_EQ(controller.outlet<QPushButton>(QStringLiteral("noSuchButton")), nullptr);
    EXPECT_EQ(tag(controller.outlet<QPushButton>(QStringLiteral("burnButton"))), 7);
}

TEST_F(WindowTest, ActionsReachTheControllersMembersWithTheSender) {
    TestController controller;
    controller.outlet<QPushButton>(QStringLiteral("burnButton"))->click();
    EXPECT_EQ(controller.burns, std::vector<int>{7});
    emit controller.outlet<PopUpButton>(QStringLiteral("speedPopUp"))->activated(2);
    EXPECT_EQ(controller.speedChoices, 1);
    // An action with no member behind it does nothing.
    controller.outlet<QPushButton>(QStringLiteral("okButton"))->click();
}

TEST_F(WindowTest, EveryRegisteredLayoutHasItsDeclaredOutlets) {
    const LayoutRegistry& registry = LayoutRegistry::shared();
    ASSERT_FALSE(registry.names().isEmpty());
    for (const QString& name : registry.names()) {
        WindowController controller(name);
        ASSERT_NE(controller.window(), nullptr) << name.toStdString();
        EXPECT_EQ(registry.missingOutlets(name, *controller.window()), QStringList())
            << name.toStdString();
    }
}

TEST_F(WindowTest, MissingOutletsAreNamedWithTheirType) {
    LayoutRegistry registry;
    registry.add(QStringLiteral("Broken"),
                 {Outlet::of<QPushButton>(QStringLiteral("okButton")),
                  Outlet::of<TableView>(QStringLiteral("list"))},
                 [](WindowController&) {
                     auto window = std::make_unique<Window>();
                     (new QWidget(window.get()))->setObjectName(QStringLiteral("list"));
                     return window;
                 });
    WindowController owner(QStringLiteral("Broken"));
    const auto window = registry.build(QStringLiteral("Broken"), owner);
    EXPECT_EQ(registry.missingOutlets(QStringLiteral("Broken"), *window),
              (QStringList{QStringLiteral("okButton (QPushButton)"),
                           QStringLiteral("list (platform::kit::TableView)")}));
    EXPECT_EQ(registry.build(QStringLiteral("Unknown"), owner), nullptr);
}

TEST_F(WindowTest, FrameTopLeftPointIsInBottomLeftScreenCoordinates) {
    TestController controller;
    Window* window = controller.window();
    window->resize(400, 300);
    window->show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const struct { QPoint topLeft; } cases[] = {{{100, 700}}, {{0, screen.height()}}, {{250, 300}}};
    for (const auto& c : cases) {
        window->setFrameTopLeftPoint(c.topLeft);
        const QRect frame = window->frameGeometry();
        EXPECT_EQ(frame.x(), c.topLeft.x());
        EXPECT_EQ(frame.y(), screen.height() - c.topLeft.y());
        // frame() answers in the same coordinates: its top edge is the point given.
        EXPECT_EQ(window->frame().y() + window->frame().height(), c.topLeft.y());
        EXPECT_EQ(window->frame().x(), c.topLeft.x());
    }
    window->hide();
}

TEST_F(WindowTest, AShownWindowStaysShownWhenItsZoomButtonChanges) {
    TestController controller;
    Window* window = controller.window();
    window->resize(400, 300);
    window->show();
    window->setFrameTopLeftPoint({120, 600});
    const QRect frame = window->frame();
    for (const bool enabled : {false, true, true}) {
        window->setZoomButtonEnabled(enabled);
        EXPECT_TRUE(window->isVisible()) << enabled;
        EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint), enabled);
        EXPECT_EQ(window->frame().topLeft(), frame.topLeft());
    }
    window->hide();
    window->setZoomButtonEnabled(false);
    EXPECT_FALSE(window->isVisible()) << "a hidden window stays hidden";
}

TEST_F(WindowTest, DelegateDecidesAboutClosingAndResizing) {
    TestController controller;
    Window* window = controller.window();
    window->makeKeyAndOrderFront();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return controller.becameKey > 0; }));
    EXPECT_FALSE(window->performClose());
    EXPECT_TRUE(window->isVisible());
    controller.allowClose = true;
    EXPECT_TRUE(window->performClose());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(controller.closeQuestions, 2);
    EXPECT_EQ(controller.willClose, 1);

    window->show();
    window->resize(120, 200);
    EXPECT_EQ(window->width(), 300);
    // A resize from code is the window's own: the delegate is not asked.
    window->setFrameSize(QSize(150, 400));
    EXPECT_EQ(window->size(), QSize(150, 400));
    window->resize(160, 410);
    EXPECT_EQ(window->size(), QSize(300, 410));
    EXPECT_EQ(window->sizeBeforeResize(), QSize(150, 400));
    window->hide();
}

TEST_F(WindowTest, MiniaturizeTitleAndZoom) {
    TestController controller;
    Window* window = controller.window();
    window->setTitle(QStringLiteral("Audio CD"));
    window->setDocumentEdited(true);
    EXPECT_TRUE(window->isWindowModified());
    window->setZoomButtonEnabled(false);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    window->resize(400, 300);
    window->makeKeyAndOrderFront();
    window->center();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window->frameGeometry().center().x(), screen.center().x());
    window->miniaturize();
    EXPECT_TRUE(window->isMiniaturized());
    window->deminiaturize();
    EXPECT_FALSE(window->isMiniaturized());
    window->orderOut();
    EXPECT_FALSE(window->isVisible());
}

// A title longer than a title bar is shown with its middle elided: its start and its end
// stay, and no more than a screen's width of it is laid out again at each paint.
TEST_F(WindowTest, ALongTitleIsElidedInTheMiddle) {
    TestController controller;
    Window* window = controller.window();
    const int width = window->screen()->geometry().width();
    struct Case {
        const char* name;
        QString title;
        bool elided;
    };
    const Case cases[] = {
        {"short", QStringLiteral("Audio CD"), false},
        {"as long as fits", QString(width / 16, u'n'), false},
        {"100,000 characters",
         QStringLiteral("Start") + QString(100'000, u'x') + QStringLiteral("End"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->setTitle(c.title);
        const QString shown = window->windowTitle().chopped(3);
        EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("[*]")));
        if (!c.elided) {
            EXPECT_EQ(shown, c.title);
            continue;
        }
        EXPECT_LE(shown.size(), width);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Startxx")));
        EXPECT_TRUE(shown.endsWith(QStringLiteral("xxEnd")));
        EXPECT_TRUE(shown.contains(QChar(0x2026)));
    }
}

// What assistive tools read: every control, view and window of a layout is named as a person
// sees it, never by its object name.
TEST_F(WindowTest, EveryRegisteredLayoutNamesItsControlsAsAPersonSeesThem) {
    const QStringList names = LayoutRegistry::shared().names();
    ASSERT_GE(names.size(), 2);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        WindowController owner(name);
        Window* window = owner.window();
        ASSERT_NE(window, nullptr);
        const QStringList problems = testsupport::accessibilityProblems(window);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    }
}

}  // namespace
