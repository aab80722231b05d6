/*
 * Restarts a single-shot timer at an input event, so that personPaused() is called once the
 * application has been quiet for the whole interval. Each restart is paired with personActs(). The
 * callback given to watchPauses() takes the same path through the event queue, so the timer is
 * touched only on this object's thread.
 */
#include "Platform/Kit/Widgets/Application/PauseWatch.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"

namespace platform::kit {
namespace {

bool IsInput(const QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::MouseMove:
            return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
        default:
            return false;
    }
}

}  // namespace

PauseWatch::PauseWatch(std::chrono::milliseconds pause) {
    pause_.setObjectName(QStringLiteral("pauseTimer"));
    pause_.setSingleShot(true);
    pause_.setInterval(pause);
    connect(&pause_, &QTimer::timeout, this, [] { personPaused(); });
    // The application object must exist before a PauseWatch is made.
    QCoreApplication::instance()->installEventFilter(this);
    // Posted, since the worker asks under its lock and from any thread.
    watchPauses([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A request counts as an act, so a full interval passes before the pause is
                // reported.
                personActs();
                pause_.start();
            },
            Qt::QueuedConnection);
    });
}

PauseWatch::~PauseWatch() {
    // The callback captures this object, so it is withdrawn before the object goes.
    watchPauses(nullptr);
}

bool PauseWatch::eventFilter(QObject*, QEvent* event) {
    if (IsInput(event)) {
        personActs();
        pause_.start();
    }
    return false;
}

}  // namespace platform::kit
