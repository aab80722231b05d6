// Every project window as a person works it with the keyboard: Tab reaches its controls from
// the top left to the bottom right, the order the window shows them in.

#include <gtest/gtest.h>

#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/RecorderModel.h"
#include "Platform/Kit/Widgets/Keyboard/FocusOrder.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "tests/GUI/Desktop/DocumentsFixture.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using namespace platform::emulator;

using ProjectWindowKeysTest = desktoptest::DocumentsFixture;

TEST_F(ProjectWindowKeysTest, TabFollowsTheLayoutInEveryProjectWindow) {
    Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    for (const char* type :
         {"Data CD", "Picture CD", "MP3 CD", "Audio CD", "LiveAudio CD", "Mixed CD", "CD Extra",
          "VCD Movie", "SVCD Movie", "CD Copy", "MultipleCDCopy CD"}) {
        SCOPED_TRACE(type);
        gui::ProjectDocument* document = NewDocument(QString::fromLatin1(type));
        ASSERT_NE(document, nullptr);
        QWidget* window = document->windowControllers().front()->window();
        window->resize(900, 640);
        const QList<QWidget*> walk = testsupport::tabWalk(window);
        // Every control the window shows enabled is reached, each once, in reading order.
        QList<QWidget*> enabled = platform::kit::tabStopsInReadingOrder(window);
        enabled.removeIf([](const QWidget* stop) { return !stop->isEnabled(); });
        EXPECT_EQ(walk, enabled);
        EXPECT_GE(walk.size(), 5);
        EXPECT_EQ(testsupport::readingOrderProblems(walk, window), QStringList());
        document->close();
    }
}

}  // namespace
