#pragma once
// Test hooks: while a responder is installed no alert or panel is shown; each one is recorded
// and its scripted answer arrives through the event loop (at once for modal runs).

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

namespace platform::kit {

enum class AlertStyle { Warning, Informational, Critical };

// Answers of alerts: the button pressed, counted from the first.
inline constexpr int kAlertFirstButtonReturn = 1000;
inline constexpr int kAlertSecondButtonReturn = 1001;
inline constexpr int kAlertThirdButtonReturn = 1002;

// Answers of panels and of sheets ended by OK or Cancel.
inline constexpr int kOKButton = 1;
inline constexpr int kCancelButton = 0;

struct ShownAlert {
    AlertStyle style;
    QString title;
    QString message;
    QStringList buttons;
    // Shown on asking, whole, below the message: what the message shortens.
    QString details{};
};

class AlertResponder {
  public:
    // `answers` in order; once they run out every alert gets its first button.
    explicit AlertResponder(std::deque<int> answers = {});
    ~AlertResponder();
    AlertResponder(const AlertResponder&) = delete;
    AlertResponder& operator=(const AlertResponder&) = delete;

    static AlertResponder* installed();
    int answer(const ShownAlert& alert);
    const std::vector<ShownAlert>& shown() const { return shown_; }

  private:
    std::deque<int> answers_;
    std::vector<ShownAlert> shown_;
    AlertResponder* previous_;
};

struct PanelAnswer {
    int code = kCancelButton;
    QStringList paths;
};

struct ShownPanel {
    bool save;
    QStringList allowedTypes;
    QString defaultName;
};

class PanelResponder {
  public:
    // `answers` in order; once they run out every panel is cancelled.
    explicit PanelResponder(std::deque<PanelAnswer> answers = {});
    ~PanelResponder();
    PanelResponder(const PanelResponder&) = delete;
    PanelResponder& operator=(const PanelResponder&) = delete;

    static PanelResponder* installed();
    PanelAnswer answer(const ShownPanel& panel);
    const std::vector<ShownPanel>& shown() const { return shown_; }

  private:
    std::deque<PanelAnswer> answers_;
    std::vector<ShownPanel> shown_;
    PanelResponder* previous_;
};

}  // namespace platform::kit
