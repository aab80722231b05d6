#pragma once
// The circular twelve-segment percentage view of the burn progress sheet and of the
// preferences' colour sample. Its colours are the user's, reloaded on every
// PYQ_ColorDidChangeNotification.

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QWidget>

#include <memory>

namespace platform::kit {
struct Notification;
}

namespace gui {

// Posted (no object) when the progress colours of the user defaults changed.
inline const QString PYQ_ColorDidChangeNotification =
    QStringLiteral("PYQ_ColorDidChangeNotification");

class BurnCustomProgress : public QWidget {
  public:
    using SegmentPath = std::shared_ptr<const QPainterPath>;

    // Percentage 0, no colours or segment path yet, a bold system font of 12 points.
    explicit BurnCustomProgress(QWidget* parent = nullptr);
    ~BurnCustomProgress() override;
    BurnCustomProgress(const BurnCustomProgress&) = delete;
    BurnCustomProgress& operator=(const BurnCustomProgress&) = delete;

    // Follows colour changes from now on, makes the segment path and loads the colours.
    void awakeFromNib();
    // Reloads the three colours from the user defaults.
    void BPcolorDidChange(const platform::kit::Notification* notification = nullptr);

    // Sets all three and redraws once.
    void setBorderColorFillColorTextColor(const QColor& border, const QColor& fill,
                                          const QColor& text);
    void setBorderColorDisplay(const QColor& color, bool display);
    void setFillColorDisplay(const QColor& color, bool display);
    void setTextColorDisplay(const QColor& color, bool display);
    const QColor& borderColor() const { return m_BorderColor; }
    const QColor& fillColor() const { return m_FillColor; }
    const QColor& textColor() const { return m_TextColor; }
    // The percentage text's font; redraws. (Not the widget's own font.)
    void setFont(const QFont& font);
    const QFont& font() const { return m_font; }

    // The percentage only; the caller redraws. Any value: above 100 fills all twelve
    // segments, below 8 none.
    void setPercentage(int percentage) { m_percentage = percentage; }
    void incrementPercentage(int delta) { m_percentage += delta; }
    void resetPercentage() { m_percentage = 0; }
    int percentage() const { return m_percentage; }

    static SegmentPath createCirclePath();
    const SegmentPath& circlePath() const { return m_circlePath; }
    // Ignored for no path and for the current one.
    void setCirclePath(SegmentPath path);

    void drawCircle(QPainter& painter);
    static bool isFlipped() { return true; }
    static bool isOpaque() { return false; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Redraw(bool display);

    QFont m_font;
    SegmentPath m_circlePath;
    QColor m_BorderColor;
    QColor m_FillColor;
    QColor m_TextColor;
    int m_percentage = 0;
};

}  // namespace gui
