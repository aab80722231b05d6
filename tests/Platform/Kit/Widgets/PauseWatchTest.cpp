// The watch of pauses: which of the person's events end a pause, and the freed pages it holds
// going back once its timer has seen a pause.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <functional>
#include <memory>

#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"
#include "Platform/Kit/Widgets/Application/PauseWatch.h"

namespace {

using namespace platform::kit;
using namespace std::chrono_literals;

struct EventRow {
    const char* name;
    std::function<std::unique_ptr<QEvent>()> make;
    bool endsAPause;
};

std::unique_ptr<QEvent> Mouse(QEvent::Type type, Qt::MouseButtons held) {
    const QPointF at(5, 5);
    return std::make_unique<QMouseEvent>(type, at, at, Qt::NoButton, held, Qt::NoModifier);
}

TEST(PauseWatchTest, ThePersonsInputsEndAPauseAndNothingElseDoes) {
    const PauseWatch watch(1h);
    auto* timer = watch.findChild<QTimer*>(QStringLiteral("pauseTimer"));
    ASSERT_NE(timer, nullptr);
    QWidget target;
    const EventRow rows[] = {
        {"key press",
         [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier); },
         true},
        {"click", [] { return Mouse(QEvent::MouseButtonPress, Qt::LeftButton); }, true},
        {"drag", [] { return Mouse(QEvent::MouseMove, Qt::LeftButton); }, true},
        {"wheel",
         [] {
             return std::make_unique<QWheelEvent>(QPointF(5, 5), QPointF(5, 5), QPoint(),
                                                  QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                                  Qt::NoScrollPhase, false);
         },
         true},
        {"pointer passing over", [] { return Mouse(QEvent::MouseMove, Qt::NoButton); }, false},
        {"paint", [] { return std::make_unique<QEvent>(QEvent::UpdateRequest); }, false},
    };
    for (const EventRow& row : rows) {
        SCOPED_TRACE(row.name);
        timer->stop();
        const auto event = row.make();
        QCoreApplication::sendEvent(&target, event.get());
        EXPECT_EQ(timer->isActive(), row.endsAPause);
    }
}

// Pages freed are held while the person acts; the pause the watch times after the freeing
// lets them go, on the freeing worker.
TEST(PauseWatchTest, FreedPagesGoBackOnceThePersonHasPaused) {
    const PauseWatch watch(0ms);
    const int before = freedMemoryReturns();
    struct Freed {};
    freeOffMainThread(std::make_unique<Freed>());
    waitForFreeing();
    EXPECT_EQ(freedMemoryReturns(), before) << "given back before the watch timed a pause";
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QWidget target;
    QCoreApplication::sendEvent(&target, &key);
    waitForFreeing();
    EXPECT_EQ(freedMemoryReturns(), before) << "given back while the person acts";
    // The restart the worker posted and the pause timed from it, each in a turn of its own.
    for (int turn = 0; turn < 100 && freedMemoryReturns() == before; ++turn) {
        QCoreApplication::processEvents();
        waitForFreeing();
    }
    EXPECT_EQ(freedMemoryReturns(), before + 1);
}

}  // namespace
