#include "tests/support/Kit/KitTesting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

#include "Platform/Kit/Core/Threads/Timer.h"

namespace testsupport {

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::usleep(200);
    }
    return true;
}

NotificationRecorder::NotificationRecorder(std::vector<QString> names) {
    for (const QString& name : names) {
        platform::kit::NotificationCenter::defaultCenter().addObserver(
            this, name, nullptr,
            [this](const platform::kit::Notification& n) { received_.push_back(n); });
    }
}

NotificationRecorder::~NotificationRecorder() {
    platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
}

int NotificationRecorder::count(const QString& name) const {
    return static_cast<int>(std::count_if(received_.begin(), received_.end(),
                                          [&](const auto& n) { return n.name == name; }));
}

ScopedTimeScale::ScopedTimeScale(double factor) : previous_(platform::kit::timeScale()) {
    platform::kit::setTimeScale(factor);
}

ScopedTimeScale::~ScopedTimeScale() {
    platform::kit::setTimeScale(previous_);
}

ScopedStringTables::ScopedStringTables()
    : bundle_(platform::kit::Bundle::main().resourcePath(), QString(), {}) {
    platform::kit::Bundle::setMain(&bundle_);
}

ScopedStringTables::~ScopedStringTables() {
    platform::kit::Bundle::setMain(nullptr);
}

void ScopedStringTables::set(const QString& table, const QByteArray& text) {
    bundle_.setStringTable(table, platform::kit::StringTable::parse(text));
}

}  // namespace testsupport
