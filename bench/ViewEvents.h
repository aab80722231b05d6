#pragma once
// What the view benchmarks share: a person's keys, clicks and wheel sent to a widget as the
// window system sends them, and the longest turn of the main thread a step causes.

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "Platform/Kit/Core/Threads/MainThread.h"

namespace bench {

inline double milliseconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The longest turn of the main thread that `step` caused: the step itself, then each turn of
// the event loop until the workers and the work `busy` tells of (done a slice per turn) have
// ended and the loop is idle. With QM_BENCH_TURNS set, every turn is printed.
inline double longest(
    const std::function<void()>& step, const std::function<bool()>& busy = [] { return false; }) {
    QElapsedTimer timer;
    timer.start();
    step();
    double longest = milliseconds(timer);
    static const bool verbose = qEnvironmentVariableIsSet("QM_BENCH_TURNS");
    if (verbose)
        std::printf("  step %.1f\n", longest);
    for (int idle = 0; idle < 5;) {
        timer.restart();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double turn = milliseconds(timer);
        if (verbose)
            std::printf("  turn %.1f\n", turn);
        longest = std::max(longest, turn);
        if (platform::kit::liveWorkers() != 0)
            QThread::msleep(2);
        else if (!busy())
            ++idle;
    }
    return longest;
}

inline void key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = {},
                const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

inline void type(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        key(widget, 0, {}, QString(c));
}

inline void click(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = {}) {
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                        Qt::NoButton, modifiers);
    QApplication::sendEvent(widget, &release);
}

// A notch down (or up, for a negative count) at the widget's middle.
inline void wheel(QWidget* widget, int notches) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// A view scrolls to the row clicked last once a double-click is ruled out: a step that
// scrolls elsewhere first waits for it.
inline void settleAfterClick() {
    QThread::msleep(static_cast<unsigned long>(QApplication::doubleClickInterval() + 150));
    QCoreApplication::processEvents();
}

}  // namespace bench
