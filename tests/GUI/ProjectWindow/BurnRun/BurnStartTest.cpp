// The start of a project window's burn, which plans the disc on a worker: the sheet
// prepares while the poll waits, a cancel during the plan, a refused start.

#include "Base/EngineErrors.h"
#include "GUI/ProjectWindow/BurnRun/EngineStart.h"
#include "tests/GUI/ProjectWindow/BurnRun/BurnRunFixture.h"

namespace projectwindowtest {
namespace burnrun {

// The start plans the disc on a worker: it returns with the sheet saying Preparing and the
// poll waiting for the engine, which then burns the image.
TEST_F(BurnRunTest, TheStartReturnsBeforeThePlanWithTheSheetPreparing) {
    Launch();
    OpenDataWindow();
    const fs::path iso = dir.Path() / "planned.iso";
    window->ISOImageWriterPath = QString::fromStdString(iso.string());
    BurnTo(kIsoWriterDeviceRef);
    Until([&] { return window->starts == 1; }, "the start");
    EXPECT_EQ(window->modeAtStart, QStringLiteral("Phase Preparing"));
    EXPECT_FALSE(window->pollingAtStart);
    WaitForResult();
    EXPECT_TRUE(Text("ASMsgField").startsWith(QStringLiteral("Burn Complete")));
    EXPECT_EQ(window->sizedImageBytes, fs::file_size(iso));
    Press("ASOkButton");
}

// Cancel pressed while the engine still plans: the poll does not come back, the engine's
// threads see the cancel as they start, and the burn ends cancelled.
TEST_F(BurnRunTest, ACancelWhileThePlanRunsEndsCancelled) {
    Launch();
    OpenDataWindow();
    window->ISOImageWriterPath = QString::fromStdString((dir.Path() / "cancelled.iso").string());
    window->cancelAtStart = true;
    BurnTo(kIsoWriterDeviceRef);
    Until([&] { return window->starts == 1; }, "the start");
    EXPECT_EQ(Text("PSburnModeField"), QStringLiteral("Burn Cancelling"));
    WaitForResult();
    EXPECT_EQ(Text("ASMsgField"), QStringLiteral("Burn Cancelled"));
    EXPECT_EQ(window->burnTimer, nullptr);
    EXPECT_EQ(window->cancelTimer, nullptr);
    Press("ASOkButton");
}

// The cancel's poll ends the burn only once the engine's start has returned on its worker,
// which reads the handle until then: the result's OK deletes it.
TEST_F(BurnRunTest, ACancelEndsOnlyOnceTheEngineStartReturned) {
    Launch();
    OpenDataWindow();
    window->dstDriveRef = kIsoWriterDeviceRef;
    window->gui::BaseLayoutWinCtlr::BSstartDiscBurn(window->window());
    ASSERT_TRUE(Attached("progressSheet"));
    window->runTimeSharedData = nullptr;  // every thread ended
    window->startCancelBurnTimer();
    ASSERT_NE(window->cancelTimer, nullptr);
    window->engineStarting = true;
    window->cancelBurnProgressFunction(*window->cancelTimer);
    EXPECT_TRUE(Attached("progressSheet"));
    EXPECT_NE(window->cancelTimer, nullptr);
    window->engineStarting = false;
    window->cancelBurnProgressFunction(*window->cancelTimer);
    EXPECT_FALSE(Attached("progressSheet"));
    EXPECT_EQ(window->cancelTimer, nullptr);
    EXPECT_EQ(Text("ASMsgField"), QStringLiteral("Burn Cancelled"));
    Press("ASOkButton");
}

// A start the engine refuses on its worker is reported on the main thread with the engine's
// code, the window whole again and the caller's own step taken.
TEST_F(BurnRunTest, AStartTheEngineRefusesIsReportedWithItsCode) {
    Launch();
    OpenDataWindow();
    window->dstDriveRef = kIsoWriterDeviceRef;
    window->gui::BaseLayoutWinCtlr::BSstartDiscBurn(window->window());
    ASSERT_TRUE(Attached("progressSheet"));
    window->BPRef = 0x7FFFFFF0;  // no such handle
    bool afterFailure = false;
    gui::startEngineBurn(*window, [&] { afterFailure = true; });
    Until([&] { return afterFailure; }, "the refusal");
    EXPECT_FALSE(Attached("progressSheet"));
    EXPECT_FALSE(window->windowIsSmall);
    EXPECT_EQ(window->BPRef, 0u);
    EXPECT_EQ(window->burnTimer, nullptr);
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_EQ(alerts.shown().back().title, QString::number(engine_error::kBadBurnHandle));
}

}  // namespace burnrun
}  // namespace projectwindowtest
