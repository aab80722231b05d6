/*
 * Paints a segmented percentage ring with the figure at its centre, in colours read from the user
 * defaults. awakeFromNib() has to run before the ring can appear: it subscribes to colour changes,
 * makes the segment path and loads the colours. From then on a notification leads through
 * BPcolorDidChange() to the colour setters and one repaint. Painting only reads the members.
 */
#include "GUI/ReusableComponents/BurnCustomProgress.h"

#include <QPainter>

#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/ReusableComponents/SegmentRing.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"

namespace gui {
namespace {

using platform::kit::NotificationCenter;
using platform::kit::UserDefaults;

// The stored colour, or `current` when none is stored.
QColor StoredColor(const QString& key, const QColor& current) {
    const std::optional<UserDefaults::Argb> argb = UserDefaults::standard().colorForKey(key);
    return argb ? QColor::fromRgba(*argb) : current;
}

// Takes the colour by value, so the caller's stored colour keeps its own alpha.
QColor WithAlpha(QColor color, qreal alpha) {
    color.setAlphaF(alpha);
    return color;
}

}  // namespace

BurnCustomProgress::BurnCustomProgress(QWidget* parent)
    : QWidget(parent), m_font(boldSystemFont12()) {}

BurnCustomProgress::~BurnCustomProgress() {
    // The registered lambda captures `this`, so the registration must not outlive the view.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void BurnCustomProgress::awakeFromNib() {
    // Dropping an earlier registration first keeps a repeated call from leaving two, which would
    // reload the colours twice per change.
    NotificationCenter::defaultCenter().removeObserver(this, PYQ_ColorDidChangeNotification,
                                                       nullptr);
    NotificationCenter::defaultCenter().addObserver(
        this, PYQ_ColorDidChangeNotification, nullptr,
        [this](const platform::kit::Notification& notification) {
            BPcolorDidChange(&notification);
        });
    // setCirclePath() does not redraw; the colour load after it does, and so brings the new ring
    // on screen.
    setCirclePath(createCirclePath());
    BPcolorDidChange();
}

void BurnCustomProgress::BPcolorDidChange(const platform::kit::Notification*) {
    // The present colours serve as fallbacks, so a key missing from the defaults leaves its colour
    // as it was.
    setBorderColorFillColorTextColor(StoredColor(PYQBorderColor, m_BorderColor),
                                     StoredColor(PYQFillColor, m_FillColor),
                                     StoredColor(PYQTextColor, m_TextColor));
}

void BurnCustomProgress::setBorderColorFillColorTextColor(const QColor& border,
                                                          const QColor& fill,
                                                          const QColor& text) {
    // Each setter is told not to display, which leaves the repaint to the single Redraw(true) once
    // all three colours agree.
    setFillColorDisplay(fill, false);
    setBorderColorDisplay(border, false);
    setTextColorDisplay(text, false);
    Redraw(true);
}

void BurnCustomProgress::setBorderColorDisplay(const QColor& color, bool display) {
    m_BorderColor = color;
    Redraw(display);
}

void BurnCustomProgress::setFillColorDisplay(const QColor& color, bool display) {
    m_FillColor = color;
    Redraw(display);
}

void BurnCustomProgress::setTextColorDisplay(const QColor& color, bool display) {
    m_TextColor = color;
    Redraw(display);
}

void BurnCustomProgress::setFont(const QFont& font) {
    m_font = font;
    Redraw(true);
}

BurnCustomProgress::SegmentPath BurnCustomProgress::createCirclePath() {
    return std::make_shared<const QPainterPath>(createSegmentPath());
}

void BurnCustomProgress::setCirclePath(SegmentPath path) {
    if (path == nullptr || path == m_circlePath)
        return;
    m_circlePath = std::move(path);
}

void BurnCustomProgress::drawCircle(QPainter& painter) {
    // Before a path is set the ring is skipped, but paintEvent() still draws the text.
    if (m_circlePath == nullptr)
        return;
    drawSegmentRing(painter, QRectF(QPointF(0, 0), QSizeF(size())), *m_circlePath, m_percentage,
                    WithAlpha(m_BorderColor, 0.6), WithAlpha(m_FillColor, 0.2));
}

void BurnCustomProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawCircle(painter);
    drawCentredText(painter, QRectF(rect()), percentageText(m_percentage), m_font, m_TextColor);
}

void BurnCustomProgress::Redraw(bool display) {
    // update() only schedules painting, so several calls before the event loop runs normally merge
    // into one paintEvent().
    if (display)
        update();
}

}  // namespace gui
