#include <gtest/gtest.h>

#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Application/Application.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using namespace platform::kit;

class RecordingDelegate : public AppDelegate {
  public:
    void applicationWillFinishLaunching() override { calls << QStringLiteral("will"); }
    bool applicationOpenFile(const QString& path) override {
        calls << QStringLiteral("open ") + path;
        return true;
    }
    void applicationDidFinishLaunching() override { calls << QStringLiteral("did"); }
    TerminateReply applicationShouldTerminate() override {
        calls << QStringLiteral("should");
        return reply;
    }
    void applicationWillTerminate() override { calls << QStringLiteral("will terminate"); }

    QStringList calls;
    TerminateReply reply = TerminateReply::Cancel;
};

TEST(Application, LaunchRunsFromTheEventLoopInOrder) {
    RecordingDelegate delegate;
    Application::launch(
        delegate, Application::pathArguments({QStringLiteral("quillmar"), QStringLiteral("-style"),
                                              QStringLiteral("a.qrz"), QStringLiteral("b.cdcp")}));
    EXPECT_TRUE(delegate.calls.isEmpty());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return delegate.calls.size() == 4; }));
    EXPECT_EQ(delegate.calls, (QStringList{"will", "open a.qrz", "open b.cdcp", "did"}));
    EXPECT_EQ(Application::delegate(), &delegate);
    EXPECT_GT(Application::appKitVersion(), 663);
}

TEST(Application, QuitReviewsDocumentsThenAsksTheDelegate) {
    struct Edited : Document {};
    DocumentController& documents = DocumentController::shared();
    documents.registerType(QStringLiteral("Quit Test"), {QStringLiteral("qqt")},
                           [] { return std::make_unique<Edited>(); });
    Document* document = documents.openUntitledDocumentOfType(QStringLiteral("Quit Test"), false);
    document->updateChangeCount(Document::Change::Done);

    RecordingDelegate delegate;
    Application::launch(delegate, {});
    ASSERT_TRUE(testsupport::pumpUntil([&] { return delegate.calls.size() == 2; }));
    delegate.calls.clear();
    {
        AlertResponder cancel({kAlertSecondButtonReturn});
        Application::terminate();
        EXPECT_TRUE(delegate.calls.isEmpty());  // the review stopped the quit
        EXPECT_EQ(cancel.shown().size(), 1u);
    }
    {
        AlertResponder dontSave({kAlertThirdButtonReturn, kAlertThirdButtonReturn});
        Application::terminate();  // the delegate cancels
        EXPECT_EQ(delegate.calls, QStringList{"should"});
        EXPECT_FALSE(Application::isTerminating());
        delegate.reply = AppDelegate::TerminateReply::Now;
        Application::terminate();
    }
    EXPECT_EQ(delegate.calls, (QStringList{"should", "should", "will terminate"}));
    EXPECT_TRUE(Application::isTerminating());
    EXPECT_TRUE(documents.documents().empty());
    endTerminationForTesting();
    testsupport::pumpUntil([] { return false; }, 20);
}

}  // namespace
