/*
 * Drives the project chooser through its named outlets and checks the drawer, the documents it
 * opens, the splash and the window itself. Resting on a control starts a timer that opens a
 * describing drawer, while a button or pull-down item opens a document through the shared
 * DocumentController and hides the chooser. Defaults, documents and notifications live in
 * process-wide objects, so the fixture puts them in a known state before each test and closes the
 * documents after it. Timed behaviour needs the event loop, which the tests run with pumpUntil,
 * whereas effects checked straight after a call must have happened within it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include "GUI/Chooser/ProjectKinds.h"
#include "GUI/Chooser/TTLayoutWinCtlr.h"
#include "GUI/Chooser/VideoTSDocument.h"
#include "GUI/Defaults/ApplicationDefaults.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TrackingArea.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using namespace platform::kit;
using gui::TTLayoutWinCtlr;

// Records the setAsVideoTSDoc call, which lets a test tell a plain "Data CD" from one opened
// through the pull-down item that asks for a VideoTS disc.
class ProjectDocument final : public Document, public gui::VideoTSDocument {
  public:
    void setAsVideoTSDoc() override { videoTS = true; }
    bool videoTS = false;
};

// The names the fixture registers; a name outside this list, such as "No Such Kind", is what makes
// an open fail.
const char* const kTypes[] = {"CD Copy",      "Data CD",           "Audio CD",   "Mixed CD",
                              "CD Extra",     "VCD Movie",         "SVCD Movie", "MP3 CD",
                              "LiveAudio CD", "MultipleCDCopy CD", "Picture CD"};

class ChooserTest : public ::testing::Test {
  protected:
    ChooserTest() {
        for (const char* type : kTypes) {
            DocumentController::shared().registerType(
                QString::fromLatin1(type), {}, [] { return std::make_unique<ProjectDocument>(); });
        }
        // A choice stored by an earlier test would keep the drawer shut, so it is removed before
        // the chooser is built.
        UserDefaults::standard().removeObjectForKey(gui::PYQNoPopUpDrawerKey);
        gui::registerApplicationDefaults(UserDefaults::standard());
        chooser = std::make_unique<TTLayoutWinCtlr>();
        chooser->showWindow();
    }
    // The chooser goes first, then the documents it opened, since the shared controller would
    // otherwise carry them into the next test.
    ~ChooserTest() override {
        chooser.reset();
        DocumentController::shared().closeAllDocuments();
    }

    template <class T>
    T* Outlet(const char* name) {
        return chooser->outlet<T>(QString::fromLatin1(name));
    }
    Drawer* drawer() { return Outlet<Drawer>("drawer"); }
    bool DrawerOpen() { return drawer()->state() == Drawer::State::Open; }
    // The pointer comes to rest on the control, as its hover rectangle sees it.
    void RestOn(const char* outlet) {
        chooser->trackingArea()->mouseMovedTo(Outlet<QWidget>(outlet)->geometry().center());
    }
    // Gives an empty string when no document is open, so a comparison fails with a message instead
    // of crashing on a null pointer.
    QString CurrentType() {
        Document* current = DocumentController::shared().currentDocument();
        return current != nullptr ? current->fileType() : QString();
    }

    // Declared before the chooser, so the shortened time already applies when the chooser is built
    // and lasts until it is gone.
    testsupport::ScopedTimeScale fast{0.01};
    std::unique_ptr<TTLayoutWinCtlr> chooser;
};

TEST_F(ChooserTest, RestingOnTheMp3ControlOpensTheDrawerWithItsTexts) {
    RestOn("mp3CDBtn");
    EXPECT_TRUE(chooser->isTrackingTimerRunning());
    // The drawer opens only after the timer fires, which takes a running event loop. The texts are
    // worth checking only once it is open, hence the assertion that ends the test.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return DrawerOpen(); }));
    EXPECT_EQ(Outlet<QLabel>("drawerTitle")->text(), gui::GuiString(gui::GuiKey("MP3 CD String")));
    EXPECT_EQ(Outlet<QLabel>("drawerDesc")->text(),
              gui::GuiString(gui::GuiKey("Full MP3 CD Description")));

    // Leaving the control stops the timer and closes the drawer.
    chooser->trackingArea()->mouseMovedTo(QPoint(), false);
    EXPECT_FALSE(chooser->isTrackingTimerRunning());
    EXPECT_FALSE(DrawerOpen());
}

TEST_F(ChooserTest, WithTheDrawerSwitchedOffNoTimerRuns) {
    UserDefaults::standard().setBoolForKey(true, gui::PYQNoPopUpDrawerKey);
    // The default was changed without going through the chooser; becoming the key window is what
    // makes it take the stored value over into the checkbox.
    chooser->windowDidBecomeKey(*chooser->window());
    EXPECT_TRUE(Outlet<QCheckBox>("drawerCheckbox")->isChecked());
    RestOn("mp3CDBtn");
    EXPECT_FALSE(chooser->isTrackingTimerRunning());
    // A condition that is never true keeps events running until the limit, so a timer started by
    // mistake would get its chance to open the drawer.
    testsupport::pumpUntil([] { return false; }, 50);
    EXPECT_FALSE(DrawerOpen());
}

TEST_F(ChooserTest, SwitchingTheCheckboxOnClosesTheOpenDrawerAndStoresYes) {
    RestOn("dataCDBtn");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return DrawerOpen(); }));
    Outlet<QCheckBox>("drawerCheckbox")->click();
    EXPECT_FALSE(DrawerOpen());
    EXPECT_TRUE(UserDefaults::standard().boolForKey(gui::PYQNoPopUpDrawerKey));
    ASSERT_TRUE(UserDefaults::standard().flush());
    // A second object on the same store path has to get the value from what flush wrote, not from
    // the shared object's memory.
    UserDefaults reread(UserDefaults::standard().storePath());
    EXPECT_TRUE(reread.boolForKey(gui::PYQNoPopUpDrawerKey));
}

TEST_F(ChooserTest, AnyPopUpOpeningClosesTheDrawer) {
    RestOn("audioCDBtn");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return DrawerOpen(); }));
    PopUpButton elsewhere;
    // The sender is a pop-up that does not belong to the chooser, so this passes only if the
    // chooser listens to every sender.
    NotificationCenter::defaultCenter().post(kPopUpButtonWillPopUpNotification, &elsewhere);
    EXPECT_FALSE(DrawerOpen());
}

TEST_F(ChooserTest, EachButtonOpensItsKindAndHidesTheChooser) {
    for (const gui::ProjectKind& kind : gui::kProjectKinds) {
        // Kinds without a document type open nothing by a plain click, so there is no type to
        // compare.
        if (kind.documentType == nullptr)
            continue;
        SCOPED_TRACE(kind.outlet);
        // The previous round's open hid the window.
        chooser->showWindow();
        Outlet<QPushButton>(kind.outlet)->click();
        EXPECT_EQ(CurrentType(), QString::fromLatin1(kind.documentType));
        EXPECT_FALSE(chooser->window()->isVisible());
    }
}

TEST_F(ChooserTest, PullDownItemsOpenTheirKinds) {
    const struct {
        const char* outlet;
        int index;
        const char* type;  // null: nothing opens
        // Whether the opened document must have been told to be a VideoTS one; only the third item
        // of "vcdSVCDBtn" asks for that.
        bool videoTS;
    } cases[] = {
        {"mixedModeCDExtraBtn", 1, "Mixed CD", false},
        {"mixedModeCDExtraBtn", 2, "CD Extra", false},
        {"vcdSVCDBtn", 1, "VCD Movie", false},
        {"vcdSVCDBtn", 2, "SVCD Movie", false},
        {"vcdSVCDBtn", 3, "Data CD", true},
        {"vcdSVCDBtn", 0, nullptr, false},
        {"mixedModeCDExtraBtn", 0, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.outlet) + " item " + std::to_string(c.index));
        // Leftovers from the previous case would spoil the check that index 0, the title item,
        // opens nothing.
        DocumentController::shared().closeAllDocuments();
        chooser->showWindow();
        auto* popUp = Outlet<PopUpButton>(c.outlet);
        // Emits the signal a choice would send, so no menu has to be opened.
        emit popUp->activated(c.index);
        if (c.type == nullptr) {
            EXPECT_TRUE(DocumentController::shared().documents().empty());
            EXPECT_TRUE(chooser->window()->isVisible());
            continue;
        }
        EXPECT_EQ(CurrentType(), QString::fromLatin1(c.type));
        auto* document =
            dynamic_cast<ProjectDocument*>(DocumentController::shared().currentDocument());
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->videoTS, c.videoTS);
        EXPECT_FALSE(chooser->window()->isVisible());
        // The selection is back on the title, so the control shows the picture copied there and
        // the same item can be chosen again.
        EXPECT_EQ(popUp->currentIndex(), 0);
        // The title item shows the chosen kind's picture and no text.
        EXPECT_TRUE(popUp->itemText(0).isEmpty());
        EXPECT_FALSE(popUp->itemIcon(c.index).isNull());
        // Equal cache keys mean that both items share one icon, not merely two that look alike.
        EXPECT_EQ(popUp->itemIcon(0).cacheKey(), popUp->itemIcon(c.index).cacheKey());
    }
}

TEST_F(ChooserTest, EveryDeclaredOutletExistsWithItsType) {
    EXPECT_TRUE(LayoutRegistry::shared()
                    .missingOutlets(gui::kLayoutSelectLayout, *chooser->window())
                    .isEmpty());
}

TEST_F(ChooserTest, SplashIsPaintedAndTimersKeepFiringWhileItShows) {
    bool splashShown = false;
    QImage painted;
    // The probe runs inside showSplashWindow and captures locals by reference. It is set on the
    // class, not on one chooser, so it is cleared right after the call, before those locals go
    // away.
    TTLayoutWinCtlr::setSplashProbe([&] {
        auto* splash = Outlet<QWidget>("splashScreenPanel");
        splashShown = splash->isVisible();
        painted = splash->grab().toImage();
    });
    int ticks = 0;
    // Held through a QPointer because this test does not own the timer; it is invalidated once the
    // splash ends, as its callback counts into a local.
    QPointer<Timer> ticker = Timer::scheduled(0.5, true, [&](Timer&) { ++ticks; });
    bool done = false;
    chooser->showSplashWindow([&] { done = true; });
    TTLayoutWinCtlr::setSplashProbe({});
    EXPECT_TRUE(splashShown);
    // showSplashWindow returns while the splash is still up; the callback comes later from the
    // event loop.
    EXPECT_FALSE(done);
    EXPECT_TRUE(Outlet<QWidget>("splashScreenPanel")->isVisible());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return done; }));
    ticker->invalidate();
    // The 3 seconds passed as a timer: the other timer fired meanwhile.
    EXPECT_GE(ticks, 2);
    EXPECT_FALSE(Outlet<QWidget>("splashScreenPanel")->isVisible());
    // The application's name is drawn: the picture is not one flat colour.
    ASSERT_FALSE(painted.isNull());
    // The corner stands for the background. Every second pixel in both directions is compared with
    // it, and the search stops at the first that differs.
    const QRgb corner = painted.pixel(0, 0);
    bool drawn = false;
    for (int y = 0; y < painted.height() && !drawn; y += 2) {
        for (int x = 0; x < painted.width() && !drawn; x += 2)
            drawn = painted.pixel(x, y) != corner;
    }
    EXPECT_TRUE(drawn);
}

TEST_F(ChooserTest, DestroyingTheChooserDuringTheSplashCancelsTheRest) {
    bool done = false;
    chooser->showSplashWindow([&] { done = true; });
    chooser.reset();
    // Events run on after the chooser is destroyed, so a splash timer that outlived it would still
    // call back and set the flag.
    testsupport::pumpUntil([] { return false; }, 100);
    EXPECT_FALSE(done);
}

TEST_F(ChooserTest, AnOpenThatFailsLeavesTheChooserShown) {
    // Collects the alerts shown while it is in scope. The count is taken before the second open,
    // so the one alert belongs to the unknown kind.
    AlertResponder alerts;
    EXPECT_EQ(chooser->newDocumentOfType(QStringLiteral("No Such Kind")), nullptr);
    EXPECT_TRUE(chooser->window()->isVisible());
    EXPECT_EQ(alerts.shown().size(), 1u);
    EXPECT_NE(chooser->newDocumentOfType(QStringLiteral("Audio CD")), nullptr);
    EXPECT_FALSE(chooser->window()->isVisible());
}

TEST_F(ChooserTest, TheChooserKeepsItsDesignedSize) {
    Window* window = chooser->window();
    const QSize designed = window->size();
    // Tries both ways of growing the window, then lets events run so that a late size change would
    // show. Equal minimum and maximum sizes are how Qt keeps a window fixed.
    window->resize(designed * 2);
    window->showMaximized();
    testsupport::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(window->size(), designed);
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
}

TEST_F(ChooserTest, EscapeAndCtrlWCloseTheChooserAsItsCloseButtonDoes) {
    struct Key {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Key& key : {Key{"Escape", Qt::Key_Escape, Qt::NoModifier},
                           Key{"Ctrl+W", Qt::Key_W, Qt::ControlModifier}}) {
        // A fresh count for each key, so a close reported twice or not at all is pinned to the key
        // that caused it.
        int closed = 0;
        chooser->setOnWindowClosed([&] { ++closed; });
        chooser->showWindow();
        // Pressed on a control, as a person does: the window gets what the control leaves.
        QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers);
        // sendEvent returns only after the event has been handled, passing from the button up to
        // its parents if ignored, so the window can be checked at once.
        QApplication::sendEvent(Outlet<QWidget>("dataCDBtn"), &press);
        EXPECT_FALSE(chooser->window()->isVisible()) << key.name;
        EXPECT_EQ(closed, 1) << key.name;
    }
}

// A look: the chooser, and its drawer describing the MP3 kind.
TEST_F(ChooserTest, ChooserAndDrawerAreGrabbedToPng) {
    RestOn("mp3CDBtn");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return DrawerOpen(); }));
    const QPixmap window = chooser->window()->grab();
    const QPixmap description = drawer()->grab();
    // As wide as the wider grab and as high as both together, with the drawer placed below the
    // window. A new pixmap's content is undefined, so the uncovered part is filled with white.
    QPixmap picture(std::max(window.width(), description.width()),
                    window.height() + description.height());
    picture.fill(Qt::white);
    {
        // The block ends the painter before the picture is saved.
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, window);
        painter.drawPixmap(0, window.height(), description);
    }
    EXPECT_TRUE(picture.save(QStringLiteral(QM_CHOOSER_PNG)));
}

}  // namespace
