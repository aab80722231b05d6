#pragma once
// Tells the freeing worker when the person has paused, so that the pages freed after a large
// document go back to the system between a person's inputs rather than under one.

#include <QObject>
#include <QTimer>

#include <chrono>

namespace platform::kit {

class PauseWatch final : public QObject {
  public:
    // A second without a key, a click, a wheel turn or a drag is a pause.
    static constexpr std::chrono::milliseconds kPause{1000};

    // Watches the application's inputs while it lives; one at a time.
    explicit PauseWatch(std::chrono::milliseconds pause = kPause);
    ~PauseWatch() override;
    PauseWatch(const PauseWatch&) = delete;
    PauseWatch& operator=(const PauseWatch&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QTimer pause_{this};  // named "pauseTimer"
};

}  // namespace platform::kit
