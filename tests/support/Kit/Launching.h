#pragma once
// Launching as the application does, for tests that hand over a delegate of their own.

#include <QStringList>
#include <QTimer>

#include <memory>

#include "Platform/Kit/Widgets/Application/Application.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "tests/support/Kit/KitTesting.h"

namespace testsupport {

// Launches and serves the event loop until every step the launch queued has run, the opening
// of `paths` included: a marker queued in a turn after the launch's first step lands behind
// the steps that step queues, and the files read on workers have opened or failed. False on
// the time-out. A test must not end with steps still
// queued: they hold its delegate.
inline bool launchAndWait(platform::kit::AppDelegate& delegate, const QStringList& paths = {}) {
    auto launched = std::make_shared<bool>(false);
    platform::kit::Application::launch(delegate, paths);
    QTimer::singleShot(0, [launched] { QTimer::singleShot(0, [launched] { *launched = true; }); });
    return pumpUntil([&] {
        return *launched && !platform::kit::DocumentController::shared().isOpeningDocuments();
    });
}

}  // namespace testsupport
