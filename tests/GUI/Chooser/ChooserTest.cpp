#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "GUI/Chooser/ProjectKinds.h"
#include "GUI/Chooser/TTLayoutWinCtlr.h"
#include "GUI/Chooser/VideoTSDocument.h"
#include "GUI/Defaults/ApplicationDefaults.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TrackingArea.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using namespace platform::kit;
using gui::TTLayoutWinCtlr;

class ProjectDocument final : public Document, public gui::VideoTSDocument {
  public:
    void setAsVideoTSDoc() override { videoTS = true; }
    bool videoTS = false;
};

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
        UserDefaults::standard().removeObjectForKey(gui::PYQNoPopUpDrawerKey);
        gui::registerApplicationDefaults(UserDefaults::standard());
        chooser = std::make_unique<TTLayoutWinCtlr>();
        chooser->showWindow();
    }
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
    QString CurrentType() {
        Document* current = DocumentController::shared().currentDocument();
        return current != nullptr ? current->fileType() : QString();
    }

    testsupport::ScopedTimeScale fast{0.01};
    std::unique_ptr<TTLayoutWinCtlr> chooser;
};

TEST_F(ChooserTest, RestingOnTheMp3ControlOpensTheDrawerWithItsTexts) {
    RestOn("mp3CDBtn");
    EXPECT_TRUE(chooser->isTrackingTimerRunning());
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
    chooser->windowDidBecomeKey(*chooser->window());
    EXPECT_TRUE(Outlet<QCheckBox>("drawerCheckbox")->isChecked());
    RestOn("mp3CDBtn");
    EXPECT_FALSE(chooser->isTrackingTimerRunning());
    testsupport::pumpUntil([] { return false; }, 50);
    EXPECT_FALSE(DrawerOpen());
}

TEST_F(ChooserTest, SwitchingTheCheckboxOnClosesTheOpenDrawerAndStoresYes) {
    RestOn("dataCDBtn");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return DrawerOpen(); }));
    Outlet<QCheckBox>("drawerCheckbox")->click();
    EXPECT_FALSE(DrawerOpen());
    EXPECT_TRUE(UserDefaults::standard().boolForKey(gui::PYQNoPopUpDrawerKey));
    UserDefaults reread(UserDefaults::standard().storePath());
    EXPECT_TRUE(reread.boolForKey(gui::PYQNoPopUpDrawerKey));
}

TEST_F(ChooserTest, AnyPopUpOpeningClosesTheDrawer) {
    RestOn("audioCDBtn");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return DrawerOpen(); }));
    PopUpButton elsewhere;
    NotificationCenter::defaultCenter().post(kPopUpButtonWillPopUpNotification, &elsewhere);
    EXPECT_FALSE(DrawerOpen());
}

TEST_F(ChooserTest, EachButtonOpensItsKindAndHidesTheChooser) {
    for (const gui::ProjectKind& kind : gui::kProjectKinds) {
        if (kind.documentType == nullptr)
            continue;
        SCOPED_TRACE(kind.outlet);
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
        DocumentController::shared().closeAllDocuments();
        chooser->showWindow();
        auto* popUp = Outlet<PopUpButton>(c.outlet);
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
        EXPECT_EQ(popUp->currentIndex(), 0);
        // The title item shows the chosen kind's picture and no text.
        EXPECT_TRUE(popUp->itemText(0).isEmpty());
        EXPECT_FALSE(popUp->itemIcon(c.index).isNull());
        EXPECT_EQ(popUp->itemIcon(0).cacheKey(), popUp->itemIcon(c.index).cacheKey());
    }
}

TEST_F(ChooserTest, EveryDeclaredOutletExistsWithItsType) {
    EXPECT_TRUE(LayoutRegistry::shared()
                    .missingOutlets(gui::kLayoutSelectLayout, *chooser->window())
                    .isEmpty());
}

TEST_F(ChooserTest, SplashShowsWhileTheLaunchRests) {
    bool splashShown = false;
    TTLayoutWinCtlr::setSplashProbe(
        [&] { splashShown = Outlet<QWidget>("splashScreenPanel")->isVisible(); });
    chooser->showSplashWindow();
    TTLayoutWinCtlr::setSplashProbe({});
    EXPECT_TRUE(splashShown);
    EXPECT_FALSE(Outlet<QWidget>("splashScreenPanel")->isVisible());
}

// A look: the chooser, and its drawer describing the MP3 kind.
TEST_F(ChooserTest, ChooserAndDrawerAreGrabbedToPng) {
    RestOn("mp3CDBtn");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return DrawerOpen(); }));
    const QPixmap window = chooser->window()->grab();
    const QPixmap description = drawer()->grab();
    QPixmap picture(std::max(window.width(), description.width()),
                    window.height() + description.height());
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, window);
        painter.drawPixmap(0, window.height(), description);
    }
    EXPECT_TRUE(picture.save(QStringLiteral(QM_CHOOSER_PNG)));
}

}  // namespace
