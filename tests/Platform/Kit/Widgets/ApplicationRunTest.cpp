// The application object itself, which owns this program's one QApplication.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Application/Application.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace {

using namespace platform::kit;

class ClosingDelegate : public AppDelegate {
  public:
    void applicationDidFinishLaunching() override {
        window.show();
        DocumentController::shared().openUntitledDocumentOfType(QStringLiteral("Run Test"), false);
        // The last window closes; the application keeps running until it is told to quit,
        // here by Ctrl+Q in a window that has no menu.
        QTimer::singleShot(0, qApp, [this] {
            window.close();
            QTimer::singleShot(0, qApp, [this] {
                QKeyEvent quit(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
                QApplication::sendEvent(&window, &quit);
            });
        });
    }
    bool applicationOpenFile(const QString& path) override {
        opened << path;
        return true;
    }
    TerminateReply applicationShouldTerminate() override {
        asked = true;
        return TerminateReply::Now;
    }

    Window window;
    QStringList opened;
    bool asked = false;
};

TEST(ApplicationRun, ClosingTheLastWindowDoesNotQuitAndQuitEndsTheLoop) {
    struct Plain : Document {};
    DocumentController::shared().registerType(QStringLiteral("Run Test"), {QStringLiteral("qrt")},
                                              [] { return std::make_unique<Plain>(); });
    auto* app = static_cast<Application*>(qApp);
    EXPECT_FALSE(app->quitOnLastWindowClosed());
    ClosingDelegate delegate;
    EXPECT_EQ(app->run(delegate), 0);
    EXPECT_TRUE(delegate.asked);
    EXPECT_EQ(delegate.opened, QStringList{QStringLiteral("project.qrt")});
    EXPECT_TRUE(DocumentController::shared().documents().empty());
}

// A document whose window, as a project window does, observes the shared centre and leaves it
// when it goes.
class ObservingDocument : public Document {
  public:
    ObservingDocument() {
        NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("Changed"), nullptr,
                                                        [](const Notification&) {});
        window.show();
    }
    ~ObservingDocument() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        std::fputs("document closed\n", stderr);
    }
    Window window;
};

class WindingUpDelegate : public AppDelegate {
  public:
    void applicationWillTerminate() override { std::fputs("wound up\n", stderr); }
};

// A library may end the program with exit() while the loop runs (Qt does when the X
// connection is lost): the delegate winds up and the documents close in the exit handlers,
// before the shared objects go, and nothing is touched after it went (ASan ends the program
// with another code when something is).
TEST(ApplicationRunDeathTest, AnExitWithDocumentsOpenWindsUpAndClosesThemFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DocumentController::shared().registerType(
                QStringLiteral("Observing"), {QStringLiteral("qob")},
                [] { return std::make_unique<ObservingDocument>(); });
            WindingUpDelegate delegate;
            Application::launch(delegate, {});
            DocumentController::shared().openUntitledDocumentOfType(QStringLiteral("Observing"),
                                                                    true);
            QCoreApplication::processEvents();
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "wound up(.|\n)*document closed");
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    // A path argument, as a file manager passes a document.
    static char path[] = "project.qrt";
    char* arguments[] = {argv[0], path, nullptr};
    int count = 2;
    Application app(count, arguments);
    return RUN_ALL_TESTS();
}
