#pragma once
// A cell that draws the percentage ring in fixed colours beside a status line (red) and a
// drive name (black), and the control that hosts one. Copies share the cell's cancel button
// and progress bar.

#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class QProgressBar;
class QPushButton;

namespace gui {

class BurnCustomMultipleProgress;

class BurnCustomProgressCell {
  public:
    // Called with the cell whenever its percentage is set.
    using Action = std::function<void(BurnCustomProgressCell& cell)>;

    BurnCustomProgressCell();
    BurnCustomProgressCell(const BurnCustomProgressCell& other) = default;
    BurnCustomProgressCell& operator=(const BurnCustomProgressCell& other) = default;

    // Stores it (0 once cancelled), has the control redraw the cell and sends the action.
    void setPercentage(int percentage);
    int percentage() const { return m_percentage; }
    QVariant objectValue() const { return m_percentage; }
    // A number sets the percentage; anything else is ignored.
    void setObjectValue(const QVariant& value);
    void sendActionToTarget();
    void setAction(Action action) { action_ = std::move(action); }
    void setControlView(BurnCustomMultipleProgress* view) { controlView_ = view; }

    // The texts; the caller redraws.
    void setStatusString(const QString& status) { statusStr = status; }
    void setDriveNameString(const QString& name) { driveNameStr = name; }
    const QString& statusString() const { return statusStr; }
    const QString& driveNameString() const { return driveNameStr; }

    // Cancelled for good: status "Cancelled", the bar indeterminate, the percentage 0.
    void cancelAction();
    bool isCancelled() const { return m_cancel; }
    void setProgressIndicatorIndeterminate();
    bool isIndeterminate() const { return setIndeterminate; }
    QPushButton* cancelButton() const;
    QProgressBar* progressIndicator() const;

    static QPainterPath createCirclePath();
    const QPainterPath& circlePath() const { return circlePath_; }
    void setCirclePath(const QPainterPath& path) { circlePath_ = path; }
    // The ring in `area`: blue outlines, green fill.
    void drawCircleView(QPainter& painter, const QRectF& area, QWidget* view) const;
    // Circle, percentage, status and drive name in their columns of `frame`.
    void drawWithFrameInView(QPainter& painter, const QRectF& frame, QWidget* view) const;
    static bool isFlipped() { return true; }
    static bool isOpaque() { return false; }

  private:
    // The button and the bar, shared by copies; the last copy takes them out of any window
    // and deletes them.
    struct Parts {
        Parts();
        ~Parts();
        Parts(const Parts&) = delete;
        Parts& operator=(const Parts&) = delete;
        QPointer<QPushButton> cancelButton;
        QPointer<QProgressBar> progressIndicator;
    };

    QPainterPath circlePath_;
    int m_percentage = 0;
    QString statusStr;
    QString driveNameStr;
    bool m_cancel = false;
    bool setIndeterminate = false;
    std::shared_ptr<Parts> parts_;
    Action action_;
    BurnCustomMultipleProgress* controlView_ = nullptr;
};

// The control that hosts one BurnCustomProgressCell and draws it over its whole area.
class BurnCustomMultipleProgress : public QWidget {
  public:
    explicit BurnCustomMultipleProgress(QWidget* parent = nullptr);
    ~BurnCustomMultipleProgress() override;
    BurnCustomMultipleProgress(const BurnCustomMultipleProgress&) = delete;
    BurnCustomMultipleProgress& operator=(const BurnCustomMultipleProgress&) = delete;

    BurnCustomProgressCell& cell() { return cell_; }
    const BurnCustomProgressCell& cell() const { return cell_; }
    void updateCell(const BurnCustomProgressCell& cell);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    BurnCustomProgressCell cell_;
};

}  // namespace gui
