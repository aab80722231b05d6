// What a screen reader (and the end-to-end suite) reads: every control, view and window of the
// application's layouts and panels carries the name a person sees, never an object name.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include "GUI/Chooser/LayoutSelectLayout.h"
#include "GUI/DiscInfo/DiscInfoLayout.h"
#include "GUI/DriveInfo/DeviceInfoLayout.h"
#include "GUI/DriveInfo/DriveUpdaterLayout.h"
#include "GUI/Erase/EraseLayouts.h"
#include "GUI/Shell/AboutPanel.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using namespace platform::kit;

// A failure lists all problems found under the root at once, and the caller's loop goes on to the
// next window.
void ExpectNamedForPeople(const QWidget* root) {
    const QStringList problems = testsupport::accessibilityProblems(root);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// Registration must come before the names are read, since the loop visits only what the registry
// holds. A layout with a new register function is covered once it is called here.
TEST(Accessibility, EveryRegisteredLayoutNamesItsControlsAsAPersonSeesThem) {
    gui::registerLayoutSelectLayout();
    gui::registerDeviceInfoLayout();
    gui::registerDriveUpdaterLayout();
    gui::registerEraseLayouts();
    gui::registerDiscInfoLayout();
    const QStringList names = LayoutRegistry::shared().names();
    // Without this, an empty registry would let the loop pass having checked nothing.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Each controller builds its window from the layout's name and lives for one round, so no
        // window carries over to the next.
        WindowController owner(name);
        Window* window = owner.window();
        ASSERT_NE(window, nullptr);
        ExpectNamedForPeople(window);
    }
}

// Proves that the walk can fail, without which the empty results expected in the other tests would
// mean little.
TEST(Accessibility, TheWalkFindsObjectNamesAndNamelessControls) {
    Window window;
    window.setObjectName(QStringLiteral("someWindow"));
    window.setTitle(QStringLiteral("Burn"));
    auto* leaked = new QWidget(&window);
    leaked->setObjectName(QStringLiteral("contentView"));
    leaked->setAccessibleName(QStringLiteral("contentView"));
    auto* nameless = new QPushButton(&window);  // an image-only button without its title
    nameless->setObjectName(QStringLiteral("ejectButton"));
    // One problem is the view whose accessible name repeats its object name, the other is the
    // button with neither text nor accessible name. The window's own object name does not count,
    // because it has a title.
    EXPECT_EQ(testsupport::accessibilityProblems(&window).size(), 2);
    nameless->setAccessibleName(QStringLiteral("Eject"));
    // Clearing the name is enough for a plain view: it may stay nameless, while a button may not.
    leaked->setAccessibleName(QString());
    EXPECT_TRUE(testsupport::accessibilityProblems(&window).isEmpty());
    Window untitled;
    EXPECT_EQ(testsupport::accessibilityProblems(&untitled).size(), 1);
}

// The disc information window's values are named by their captions, which label them, and
// read as their values: not a value read as its own name with no caption.
TEST(Accessibility, DiscInformationValuesAreNamedAndLabelledByTheirCaptions) {
    gui::registerDiscInfoLayout();
    WindowController owner(gui::kDiscInfoLayout);
    const struct {
        const char* outlet;
        const char* captionKey;
    } facts[] = {{"discType", "Disc Type Label"},
                 {"numTracks", "Tracks Label"},
                 {"extractSectorsField", "Blocks Label"}};
    for (const auto& f : facts) {
        SCOPED_TRACE(f.outlet);
        auto* value = owner.window()->findChild<QLabel*>(QString::fromLatin1(f.outlet));
        ASSERT_NE(value, nullptr);
        // The text is set here so that the value differs from the caption and the two cannot be
        // confused below.
        value->setText(QStringLiteral("Audio CD"));
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(value);
        ASSERT_NE(shown, nullptr);
        const QString caption = gui::GuiString(f.captionKey);
        // The name may be shorter than the caption, for example by a closing colon. An empty name
        // is a prefix of any caption, so the next check has to rule it out.
        EXPECT_TRUE(caption.startsWith(shown->text(QAccessible::Name)));
        EXPECT_FALSE(shown->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(shown->text(QAccessible::Value), QStringLiteral("Audio CD"));
        ASSERT_NE(shown->textInterface(), nullptr);
        EXPECT_EQ(shown->textInterface()->text(0, -1), QStringLiteral("Audio CD"));
        // Each relation pairs an interface with its role; exactly one label is expected, and its
        // name is the full caption.
        const auto labels = shown->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front().first->text(QAccessible::Name), caption);
    }
}

TEST(Accessibility, TheAboutPanelNamesItsPicture) {
    gui::AboutPanel about;
    // The panel is shown before the check so that the walk sees the window with its text filled
    // in.
    about.show(QStringLiteral("Drive database 1.0"));
    ExpectNamedForPeople(about.window());
    about.window()->hide();
}

}  // namespace
