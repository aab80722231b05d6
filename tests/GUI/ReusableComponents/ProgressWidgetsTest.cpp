// The progress widgets by their pixels, grabbed offscreen with fixed colours.

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>
#include <vector>

#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/ReusableComponents/BurnCustomProgress.h"
#include "GUI/ReusableComponents/BurnCustomProgressCell.h"
#include "GUI/ReusableComponents/EmbossTextField.h"
#include "GUI/ReusableComponents/OpaqueProgressIndicator.h"
#include "GUI/ReusableComponents/SegmentRing.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "tests/GUI/ReusableComponents/ProgressGallery.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using gui::BurnCustomProgress;

// Works on a widget that was never shown, and brings each grab to one pixel format so that the
// colour thresholds below mean the same for all.
QImage Grab(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Fill blue at alpha 0.2 over any grey or transparent ground leaves blue well above red.
bool IsFilled(QRgb pixel) {
    // Over grey 200, for example, the fill gives red 160 and blue 211, a difference of 51. Bare
    // grey gives 0 and the red border a negative number, so neither passes for filled.
    return qBlue(pixel) - qRed(pixel) > 20;
}

// The middle of segment i (0 is just right of 12 o'clock, then clockwise) of a ring centred
// at `centre` with outer radius `radius`.
QPoint SegmentMiddle(QPointF centre, qreal radius, int i) {
    // Angles run clockwise because y grows downwards, and 270 degrees is the top. Segment 0 lies
    // at 300 degrees; with centre (48, 48) and radius 48 the sample is 42 from the centre, at (69,
    // 12). Segment 11 comes to 630 degrees, which is the top again.
    const qreal radians = (270.0 + 30.0 * (i + 1)) * std::numbers::pi / 180.0;
    const qreal middle = radius * 7 / 8;
    return QPoint(qRound(centre.x() + middle * std::cos(radians)),
                  qRound(centre.y() + middle * std::sin(radians)));
}

// Keeps the segments in clockwise order, so a comparison catches a wrong segment as well as a
// wrong number of them. The ring must lie inside the image, since each sample is read without a
// bounds check here.
std::vector<bool> FilledSegments(const QImage& image, QPointF centre, qreal radius) {
    std::vector<bool> filled;
    for (int i = 0; i < 12; ++i)
        filled.push_back(IsFilled(image.pixel(SegmentMiddle(centre, radius, i))));
    return filled;
}

// Leaves out awakeFromNib, so no test that uses this ring depends on the colours in the defaults.
std::unique_ptr<BurnCustomProgress> FixedColourRing(int percentage, QSize size = {96, 96}) {
    auto view = std::make_unique<BurnCustomProgress>();
    view->setCirclePath(BurnCustomProgress::createCirclePath());
    view->setBorderColorFillColorTextColor(Qt::red, Qt::blue, Qt::black);
    view->setPercentage(percentage);
    view->resize(size);
    return view;
}

// Dark pixels (text) inside `box`.
int DarkPixels(const QImage& image, const QRect& box, int level = 90) {
    // QRect's bottom and right are its last row and column, hence the inclusive loops.
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The alpha test keeps fully transparent pixels out, whose colour channels may be 0
            // and would otherwise count as black text.
            count += qAlpha(p) > 128 && qRed(p) < level && qGreen(p) < level && qBlue(p) < level;
        }
    return count;
}

// The pairs around each step fix where a segment turns on: 7 gives none and 8 one, 15 one and 16
// two, 95 eleven and 96 all twelve. Values above 100 keep the ring full and negative ones keep it
// empty.
TEST(BurnCustomProgress, SegmentsFillClockwiseFromJustRightOfTheTop) {
    const struct {
        int percentage;
        int filled;
    } cases[] = {{0, 0},   {7, 0},   {8, 1},    {15, 1},   {16, 2},  {50, 6},
                 {95, 11}, {96, 12}, {100, 12}, {120, 12}, {-5, 0}, {-80, 0}};
    for (const auto& c : cases) {
        const auto view = FixedColourRing(c.percentage);
        const std::vector<bool> filled = FilledSegments(Grab(*view), {48, 48}, 48);
        // Only a run from segment 0 onwards is right: 16 % expects two filled, then ten empty.
        std::vector<bool> expected(12, false);
        std::fill_n(expected.begin(), c.filled, true);
        EXPECT_EQ(filled, expected) << c.percentage << " %";
    }
    // 8 % fills the segment at one o'clock: right of the centre and near the top.
    const QPoint first = SegmentMiddle({48, 48}, 48, 0);
    // Checks the helper's own geometry: the point is (69, 12), within both bounds, so the samples
    // above did start at one o'clock.
    EXPECT_GT(first.x(), 48 + 10);
    EXPECT_LT(first.y(), 48 - 30);
}

// The ring stops at twelve segments, but the number itself is not clamped: 120 is kept and drawn
// as it is.
TEST(BurnCustomProgress, ThePercentageShowsUnchangedInTheMiddle) {
    const auto over = FixedColourRing(120);
    const QImage image = Grab(*over);
    EXPECT_EQ(gui::percentageText(over->percentage()), "120 %");
    // The box runs from x 24 to 71 and y 38 to 57, centred on the ring's middle at (48, 48).
    EXPECT_GT(DarkPixels(image, QRect(24, 38, 48, 20)), 10);
    // Outside the text's box the middle stays clear.
    EXPECT_EQ(DarkPixels(image, QRect(40, 20, 16, 10)), 0);
}

// The view is twice as wide as high, so the ring takes its radius of 48 from the height and its
// centre moves to x 96.
TEST(BurnCustomProgress, AWideViewDrawsARingAsHighAsItIsCentred) {
    const auto wide = FixedColourRing(100, {192, 96});
    const QImage image = Grab(*wide);
    EXPECT_EQ(FilledSegments(image, {96, 48}, 48), std::vector<bool>(12, true));
    // 96 across: filled just inside x 48 and 144, nothing drawn outside them.
    EXPECT_TRUE(IsFilled(image.pixel(51, 48)));
    // Both samples lie 45 from the centre, just within the radius of 48.
    EXPECT_TRUE(IsFilled(image.pixel(141, 48)));
    // 44 and 148 lie 52 from the centre, just past the ring. 4 and 188 would be filled if the ring
    // were stretched to the view's full width.
    for (const int x : {4, 44, 148, 188})
        EXPECT_FALSE(IsFilled(image.pixel(x, 48))) << x;
}

// Both views first load one set of colours; the defaults then change and a single post must bring
// the new set to each. The first set has to differ from the second, or the final checks would pass
// without a reload.
TEST(BurnCustomProgress, OneColourNotificationReloadsEveryLiveView) {
    platform::kit::UserDefaults& defaults = platform::kit::UserDefaults::standard();
    defaults.setColorForKey(0xFF112233, gui::PYQBorderColor);
    defaults.setColorForKey(0xFF445566, gui::PYQFillColor);
    defaults.setColorForKey(0xFF778899, gui::PYQTextColor);
    BurnCustomProgress first, second;
    first.awakeFromNib();
    second.awakeFromNib();
    // Shows that awakeFromNib itself reads the defaults, before any notification is posted.
    EXPECT_EQ(first.fillColor(), QColor(0x44, 0x55, 0x66));

    defaults.setColorForKey(0xFFAA0000, gui::PYQBorderColor);
    defaults.setColorForKey(0xFF00BB00, gui::PYQFillColor);
    defaults.setColorForKey(0xFF0000CC, gui::PYQTextColor);
    {
        // This view is destroyed before the post, which must then reach the two living views
        // without calling into the dead one.
        BurnCustomProgress released;
        released.awakeFromNib();
    }
    platform::kit::NotificationCenter::defaultCenter().post(gui::PYQ_ColorDidChangeNotification);
    for (const BurnCustomProgress* view : {&first, &second}) {
        EXPECT_EQ(view->borderColor(), QColor(0xAA, 0, 0));
        EXPECT_EQ(view->fillColor(), QColor(0, 0xBB, 0));
        EXPECT_EQ(view->textColor(), QColor(0, 0, 0xCC));
    }
    // The standard defaults are shared by the whole process, so the keys are removed lest later
    // tests read these colours.
    for (const QString& key : {gui::PYQBorderColor, gui::PYQFillColor, gui::PYQTextColor})
        defaults.removeObjectForKey(key);
}

// The path is compared by pointer: a view has none until awakeFromNib, keeps the one it has when
// given null, and takes over exactly the object it is handed.
TEST(BurnCustomProgress, SettingTheCurrentPathOrNoneChangesNothing) {
    BurnCustomProgress view;
    EXPECT_EQ(view.circlePath(), nullptr);
    view.awakeFromNib();
    const BurnCustomProgress::SegmentPath current = view.circlePath();
    ASSERT_NE(current, nullptr);
    view.setCirclePath(current);
    view.setCirclePath(nullptr);
    EXPECT_EQ(view.circlePath(), current);
    const BurnCustomProgress::SegmentPath other = BurnCustomProgress::createCirclePath();
    view.setCirclePath(other);
    EXPECT_EQ(view.circlePath(), other);
}

// Follows one cell from running to cancelled, counting its action on the way. Cancelling is final
// here: the 50 set afterwards leaves the percentage at 0.
TEST(BurnCustomProgressCell, ACancelledCellShowsCancelledInRedAndStaysAtZero) {
    gui::BurnCustomMultipleProgress control;
    control.resize(320, 60);
    gui::BurnCustomProgressCell& cell = control.cell();
    int actions = 0;
    cell.setAction([&](gui::BurnCustomProgressCell&) { ++actions; });
    cell.setDriveNameString(QStringLiteral("RECORDER 1"));
    cell.setObjectValue(64);
    cell.setObjectValue(QStringLiteral("99"));  // not a number: ignored
    EXPECT_EQ(cell.percentage(), 64);
    // Only the 64 fired the action; neither the drive name nor the ignored string did.
    EXPECT_EQ(actions, 1);

    // Taken before the cancelling, so the later pointer checks show that a copy shares the
    // indicator and the button with its original and does not get its own.
    const gui::BurnCustomProgressCell copy = cell;
    cell.cancelAction();
    cell.setPercentage(50);
    EXPECT_TRUE(cell.isCancelled());
    EXPECT_EQ(cell.percentage(), 0);
    EXPECT_EQ(cell.objectValue(), QVariant(0));
    EXPECT_EQ(cell.statusString(), "Cancelled");
    EXPECT_EQ(cell.progressIndicator()->maximum(), 0);  // indeterminate
    EXPECT_EQ(copy.progressIndicator(), cell.progressIndicator());
    EXPECT_EQ(copy.cancelButton(), cell.cancelButton());
    // The cancelling and the 50 set after it bring two more actions between them, although the
    // percentage stays at 0.
    EXPECT_EQ(actions, 3);

    const QImage image = Grab(control);
    // The status column (x 60 to 310, the top 30 points) holds red text.
    int red = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 60; x < 310; ++x) {
            // The scan starts right of the ring, so the red counted can only come from the text
            // column.
            const QRgb p = image.pixel(x, y);
            red += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
        }
    EXPECT_GT(red, 20);
    // "0 %" in black in the circle's middle, and no segment filled.
    EXPECT_GT(DarkPixels(image, QRect(15, 22, 40, 16)), 5);
    // The circle is 50 across, so the radius is 25 and the samples lie about 22 from its centre.
    EXPECT_EQ(FilledSegments(image, {30, 30}, 25), std::vector<bool>(12, false));
}

// 96 is the lowest percentage that fills all twelve segments, so every sample must be tinted
// green.
TEST(BurnCustomProgressCell, TheRingFillsInGreenBesideTheTexts) {
    gui::BurnCustomMultipleProgress control;
    control.resize(320, 60);
    control.cell().setPercentage(96);  // "96 %" stays inside the ring
    const QImage image = Grab(control);
    // Circle area: 5 to 55 across, the whole 60 high; ring of 50 across centred at (30, 30).
    for (int i = 0; i < 12; ++i) {
        const QRgb p = image.pixel(SegmentMiddle({30, 30}, 25, i));
        EXPECT_GT(qGreen(p) - qRed(p), 20) << i;
    }
}

// Renders the same title in a plain label and in the embossed field, then compares the bounds of
// the black and of the white pixels.
TEST(EmbossTextField, AWhiteCopyOnePointLeftAndUp) {
    // Returns the smallest rectangle around the matching pixels. Uniting with an empty QRect gives
    // the other rectangle, so no starting value is needed, and no match leaves it empty.
    auto boundsOf = [](const QImage& image, auto pick) {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (pick(image.pixel(x, y)))
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    // Takes over the field and deletes it. Grey 128 lies between the black limit of 60 and the
    // white limit of 200, so the ground counts as neither.
    auto render = [](platform::kit::TextField* field) {
        QWidget ground;
        QPalette grey = ground.palette();
        grey.setColor(QPalette::Window, QColor(128, 128, 128));
        grey.setColor(QPalette::Text, Qt::black);
        grey.setColor(QPalette::WindowText, Qt::black);
        ground.setPalette(grey);
        ground.setAutoFillBackground(true);
        field->setParent(&ground);
        field->setStringValue(QStringLiteral("Title"));
        field->move(10, 10);
        field->resize(120, 30);
        ground.resize(150, 50);
        const QImage image = Grab(ground);
        // Deleting the child first takes it out of the ground widget's children, so that widget's
        // destructor does not delete it again.
        delete field;
        return image;
    };
    const QImage plain = render(platform::kit::TextField::label(QString()));
    const QImage embossed = render(new gui::EmbossTextField);
    const auto black = [](QRgb p) { return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60; };
    const auto white = [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200; };
    const QRect text = boundsOf(plain, black);
    ASSERT_FALSE(text.isEmpty());
    // Without white in the plain label, any white in the other picture must come from the
    // embossing.
    EXPECT_TRUE(boundsOf(plain, white).isEmpty());
    EXPECT_EQ(boundsOf(embossed, black), text);
    const QRect shadow = boundsOf(embossed, white);
    // Left and top are the edges where the white copy sticks out; further in, the black text
    // covers parts of it.
    EXPECT_EQ(shadow.left(), text.left() - 1);
    EXPECT_EQ(shadow.top(), text.top() - 1);
}

TEST(OpaqueProgressIndicator, FillsLightGreyUnderTheBar) {
    gui::OpaqueProgressIndicator bar;
    bar.setTextVisible(false);
    bar.setValue(0);
    bar.resize(200, 24);
    // With this attribute Qt does not erase the background first, so the widget has to paint every
    // pixel itself.
    EXPECT_TRUE(bar.testAttribute(Qt::WA_OpaquePaintEvent));
    const QImage image = Grab(bar);
    const QRgb grey = gui::OpaqueProgressIndicator::groundColor().rgb();
    int ground = 0;
    // One grey corner is enough, as the style may draw its bar over the others.
    for (const QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 23), QPoint(199, 23)})
        ground += image.pixel(corner) == grey;
    EXPECT_GT(ground, 0);
}

TEST(ProgressGallery, EachWidgetGrabbedToPng) {
    const std::unique_ptr<QWidget> gallery = progressgallery::MakeGallery();
    gallery->show();
    // The condition never holds, so this pumps events up to the limit and lets the shown window
    // lay itself out and paint.
    testsupport::pumpUntil([] { return false; }, 50);
    const QPixmap look = gallery->grab();
    // The first row alone holds six rings of 96, which is 576 before any spacing.
    EXPECT_GT(look.width(), 500);
    EXPECT_TRUE(look.save(QStringLiteral(QM_PROGRESS_GALLERY_PNG)));
}

}  // namespace
