/*
 * Draws burn progress as a cell: a ring with its percentage on the left, the status above the
 * drive name on the right. The cell is not a widget itself, so setPercentage() stores the value,
 * has the control view repaint through updateCell() and then fires the action.
 * BurnCustomMultipleProgress is such a view: it owns one cell, registers itself with it and paints
 * it over its whole area.
 */
#include "GUI/ReusableComponents/BurnCustomProgressCell.h"

#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include "GUI/ReusableComponents/SegmentRing.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"

namespace gui {
namespace {

// The cell's columns (points): circle, then the texts.
constexpr qreal kInset = 5;
constexpr qreal kCircleWidth = 50;
constexpr qreal kTextWidth = 250;
constexpr qreal kStatusHeight = 30;
constexpr qreal kGapHeight = 15;

QColor WithAlpha(Qt::GlobalColor color, qreal alpha) {
    QColor result(color);
    result.setAlphaF(alpha);
    return result;
}

// Cuts `amount` off the left of `rest` and answers it.
QRectF CutLeft(QRectF& rest, qreal amount) {
    // The slice is clamped to what is left, so a frame that is too narrow gives a smaller or empty
    // column, not a negative rest.
    const QRectF slice(rest.x(), rest.y(), std::min(amount, rest.width()), rest.height());
    rest.setLeft(slice.right());
    return slice;
}

QRectF CutTop(QRectF& rest, qreal amount) {
    const QRectF slice(rest.x(), rest.y(), rest.width(), std::min(amount, rest.height()));
    rest.setTop(slice.bottom());
    return slice;
}

}  // namespace

// Both widgets are created without a parent, so the destructor has to delete them.
BurnCustomProgressCell::Parts::Parts()
    : cancelButton(new QPushButton), progressIndicator(new QProgressBar) {
    cancelButton->setGeometry(QRect());
    progressIndicator->setGeometry(QRect());
}

BurnCustomProgressCell::Parts::~Parts() {
    for (QWidget* part : {static_cast<QWidget*>(cancelButton.data()),
                          static_cast<QWidget*>(progressIndicator.data())}) {
        // A part that is already gone is skipped; the other is still detached and deleted.
        if (part == nullptr)
            continue;
        part->setParent(nullptr);
        delete part;
    }
}

BurnCustomProgressCell::BurnCustomProgressCell()
    : circlePath_(createCirclePath()), parts_(std::make_shared<Parts>()) {
    setPercentage(0);
}

void BurnCustomProgressCell::setPercentage(int percentage) {
    // Once cancelled, a late report counts as 0: setPercentage(40) stores 0, though the view and
    // the action are still told.
    m_percentage = m_cancel ? 0 : percentage;
    if (controlView_ != nullptr)
        controlView_->updateCell(*this);
    // Comes last so that the action sees the new percentage; it fires even when the value has not
    // changed.
    sendActionToTarget();
}

void BurnCustomProgressCell::setObjectValue(const QVariant& value) {
    const int type = value.metaType().id();
    // Other types, such as strings and booleans, are ignored and leave the percentage alone,
    // although toInt() could convert some of them.
    const bool number = type == QMetaType::Int || type == QMetaType::UInt ||
                        type == QMetaType::LongLong || type == QMetaType::ULongLong ||
                        type == QMetaType::Double || type == QMetaType::Float;
    if (number)
        setPercentage(value.toInt());
}

void BurnCustomProgressCell::sendActionToTarget() {
    if (action_ && controlView_ != nullptr)
        action_(*this);
}

void BurnCustomProgressCell::cancelAction() {
    // The flag and the status text are set before setPercentage(0), because that call triggers the
    // repaint and the action, and both should find the cancelled state.
    m_cancel = true;
    statusStr = QStringLiteral("Cancelled");
    if (QProgressBar* bar = progressIndicator())
        bar->setRange(0, 0);
    setPercentage(0);
}

void BurnCustomProgressCell::setProgressIndicatorIndeterminate() {
    setIndeterminate = true;
}

QPushButton* BurnCustomProgressCell::cancelButton() const {
    return parts_->cancelButton;
}

QProgressBar* BurnCustomProgressCell::progressIndicator() const {
    return parts_->progressIndicator;
}

QPainterPath BurnCustomProgressCell::createCirclePath() {
    return createSegmentPath();
}

void BurnCustomProgressCell::drawCircleView(QPainter& painter, const QRectF& area,
                                            QWidget*) const {
    drawSegmentRing(painter, area, circlePath_, m_percentage, WithAlpha(Qt::blue, 0.6),
                    WithAlpha(Qt::green, 0.2));
}

void BurnCustomProgressCell::drawWithFrameInView(QPainter& painter, const QRectF& frame,
                                                 QWidget* view) const {
    // For a frame of 400 by 60 at the origin, the circle spans x 5 to 55 and the texts x 60 to
    // 310; the status takes y 0 to 30, the gap 30 to 45 and the drive name the remaining 45 to 60.
    QRectF rest = frame.translated(kInset, 0);
    const QRectF circle = CutLeft(rest, kCircleWidth);
    QRectF text = CutLeft(rest, kTextWidth).translated(kInset, 0);
    const QRectF status = CutTop(text, kStatusHeight);
    CutTop(text, kGapHeight);
    const QRectF driveName = text;

    const QFont font = boldSystemFont12();
    drawCentredText(painter, status, statusStr, font, Qt::red);
    drawCircleView(painter, circle, view);
    // Drawn after the ring so that the figure lies on top of it.
    drawCentredText(painter, circle, percentageText(m_percentage), font, Qt::black);
    drawCentredText(painter, driveName, driveNameStr, font, Qt::black);
}

BurnCustomMultipleProgress::BurnCustomMultipleProgress(QWidget* parent) : QWidget(parent) {
    // Without a control view, setPercentage() would neither repaint nor fire the action.
    cell_.setControlView(this);
}

BurnCustomMultipleProgress::~BurnCustomMultipleProgress() {
    platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
}

void BurnCustomMultipleProgress::updateCell(const BurnCustomProgressCell&) {
    update();
}

void BurnCustomMultipleProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    cell_.drawWithFrameInView(painter, QRectF(rect()), this);
}

}  // namespace gui
