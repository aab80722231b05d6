/*
 * Checks how pictures are found by name, the helpers that painting relies on for flipped
 * coordinates, arcs and colours, and what is read ahead at start. Most picture tests lay out a
 * temporary resource folder and user folder, and where two files compete the colour of the centre
 * pixel tells which one was used. The paint tests compare results with numbers worked out by hand.
 * The last test makes its bundle the main one, which is state shared by the process, and takes it
 * back before checking anything.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include "Platform/Kit/Core/Resources/Bundle.h"
#include "Platform/Kit/Widgets/Application/FirstUseWarming.h"
#include "Platform/Kit/Widgets/Drawing/PaintHelpers.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::Q;
using namespace platform::kit;

// The rectangle fills the whole picture, so the centre pixel is green at whatever size it is
// drawn.
constexpr char kSquareSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
    "<rect width=\"16\" height=\"16\" fill=\"#00ff00\"/></svg>";

// The folder is made first because saving an image does not create missing ones. A failed
// assertion returns from this helper alone; the test that called it goes on.
void WritePng(const std::filesystem::path& path, QColor color) {
    std::filesystem::create_directories(path.parent_path());
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(Q(path), "PNG"));
}

// A null icon gives 0, which QColor reads as black, so it matches none of the red, green and blue
// looked for. The centre is taken from the size received: an 8 by 8 PNG is read at (4, 4).
QRgb CentreOf(const QIcon& icon) {
    const QImage image = icon.pixmap(16, 16).toImage();  // a small PNG stays small
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

TEST(BundleImage, PngAndSvgFromResourcesTheUsersFolderFirstUnknownIsNull) {
    testsupport::TempDir dir;
    WritePng(dir.Path() / "res/Images/red.png", Qt::red);
    WritePng(dir.Path() / "res/Images/shared.png", Qt::red);
    WritePng(dir.Path() / "user/Images/shared.png", Qt::blue);
    dir.WriteFile("res/Images/green.svg", kSquareSvg);
    // Has the right name and ending but cannot be decoded, which separates finding a file from
    // reading a picture.
    dir.WriteFile("res/Images/broken.png", "not a picture");
    const Bundle bundle(Q(dir.Path() / "res"), Q(dir.Path() / "user"), {});
    EXPECT_EQ(bundle.userImagesPath(), Q(dir.Path() / "user/Images"));

    EXPECT_EQ(QColor(CentreOf(bundle.image("red"))), QColor(Qt::red));
    EXPECT_EQ(QColor(CentreOf(bundle.image("green"))), QColor(Qt::green));
    // Both folders hold this name, red in the resources and blue in the user's, so blue shows that
    // the user's wins.
    EXPECT_EQ(QColor(CentreOf(bundle.image("shared"))), QColor(Qt::blue));
    // The last two names hold a slash. Joined to the resource folder itself, each would reach
    // red.png, which exists, so a null result shows they are not followed as paths from there.
    for (const char* name : {"unknown", "broken", "", "../res/Images/red", "Images/red"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(bundle.image(QString::fromLatin1(name)).isNull());
    }
    // Cached: the same picture after its file went away.
    const qint64 key = bundle.image("red").cacheKey();
    std::filesystem::remove(dir.Path() / "res/Images/red.png");
    // An icon loaded afresh would get another key. Two null icons would also compare equal, but
    // red was shown to draw above.
    EXPECT_EQ(bundle.image("red").cacheKey(), key);
}

TEST(BundleImage, DesignNamesWithoutAFileComeFromTheIconTheme) {
    testsupport::TempDir dir;
    // Nothing is written to either folder here, so a picture that is found cannot come from a file
    // of the bundle.
    const Bundle bundle(Q(dir.Path() / "res"), Q(dir.Path() / "user"), {});
    for (const char* name : {"CdIcon", "cdimage", "Folder", "FSIconImage-Default"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(bundle.image(QString::fromLatin1(name)).isNull());
    }
}

TEST(BundleImage, OurOwnPicturesAllDraw) {
    const Bundle bundle(Q(testsupport::SourceDir() / "Resources"), QString(), {});
    const QDir images(bundle.resourcePath() + QStringLiteral("/Images"));
    const QStringList files = images.entryList({QStringLiteral("*.svg")});
    // An empty list would let the loop below pass without checking a single picture.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QImage picture =
            bundle.image(QFileInfo(file).completeBaseName()).pixmap(48, 48).toImage();
        ASSERT_FALSE(picture.isNull());
        // Counts samples that are not fully transparent. A 48 by 48 picture gives 12 by 12, or
        // 144, of them, and at least 21 must show something.
        int drawn = 0;
        for (int y = 0; y < picture.height(); y += 4) {
            for (int x = 0; x < picture.width(); x += 4)
                drawn += qAlpha(picture.pixel(x, y)) > 0 ? 1 : 0;
        }
        EXPECT_GT(drawn, 20);
    }
}

TEST(PaintHelpers, FlippedCoordinatesMeasureFromTheBottom) {
    EXPECT_EQ(flippedPoint({10, 0}, 100), QPointF(10, 100));
    EXPECT_EQ(flippedPoint({10, 30}, 100), QPointF(10, 70));
    // A rectangle's origin moves from its bottom edge to its top one, so its height counts too:
    // 100 - 10 - 30 = 60. Flipping twice gives the first rectangle back.
    EXPECT_EQ(flippedRect({5, 10, 20, 30}, 100), QRectF(5, 60, 20, 30));
    EXPECT_EQ(flippedRect(flippedRect({5, 10, 20, 30}, 100), 100), QRectF(5, 10, 20, 30));
    EXPECT_EQ(flippedTransform(100).map(QPointF(3, 0)), QPointF(3, 100));

    // A dot drawn at y 2 from the bottom lands two rows above the bottom row.
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setTransform(flippedTransform(image.height()));
    // Covers y 2 to 3 from the bottom, which the transform turns into 8 to 7 from the top of ten
    // rows: row 7.
    painter.fillRect(QRectF(4, 2, 1, 1), Qt::black);
    painter.end();
    EXPECT_EQ(QColor(image.pixel(4, 7)), QColor(Qt::black));
}

TEST(PaintHelpers, ArcsTurnAsTheDesignSays) {
    const QPointF centre(50, 50);
    EXPECT_NEAR(pointOnCircle(centre, 10, 90).y(), 60, 1e-9);  // y grows upwards
    EXPECT_NEAR(pointOnCircle(centre, 10, 0).x(), 60, 1e-9);
    struct Case {
        qreal start, end;
        bool clockwise;
        // Both ends alone cannot tell the two ways round apart. From 0 to 90 clockwise the arc
        // sweeps 270 degrees, so its middle lies at 0 - 135, which is 225; counter-clockwise it is
        // 45.
        qreal midAngle;
    };
    const Case cases[] = {
        {0, 90, false, 45},   // counter-clockwise through the upper right
        {0, 90, true, 225},   // clockwise the long way round
        {90, 0, true, 45},    // clockwise the short way
        {350, 10, false, 0},  // across the zero angle
        {-90, 90, false, 0},
    };
    for (const Case& c : cases) {
        // Packs both angles into one number: 350 to 10 reads as 350010. The direction is left out,
        // so the first two cases both read as 90.
        SCOPED_TRACE(c.start * 1000 + c.end);
        // The path starts empty, so the arc has to begin it at its own start; a line drawn in from
        // the origin would fail the first check.
        QPainterPath path;
        appendArc(path, centre, 10, c.start, c.end, c.clockwise);
        const QPointF begin = path.pointAtPercent(0);
        const QPointF middle = path.pointAtPercent(0.5);
        const QPointF end = path.pointAtPercent(1);
        const QPointF wantBegin = pointOnCircle(centre, 10, c.start);
        const QPointF wantMiddle = pointOnCircle(centre, 10, c.midAngle);
        const QPointF wantEnd = pointOnCircle(centre, 10, c.end);
        // The tolerance is wider than for the points above because a painter path holds curves
        // that only approximate a circle.
        EXPECT_NEAR(begin.x(), wantBegin.x(), 0.05);
        EXPECT_NEAR(begin.y(), wantBegin.y(), 0.05);
        EXPECT_NEAR(middle.x(), wantMiddle.x(), 0.05);
        EXPECT_NEAR(middle.y(), wantMiddle.y(), 0.05);
        EXPECT_NEAR(end.x(), wantEnd.x(), 0.05);
        EXPECT_NEAR(end.y(), wantEnd.y(), 0.05);
    }
}

TEST(PaintHelpers, ColoursFromAarrggbbText) {
    // Alpha comes first: 80 is 128. With six digits there is no alpha and the colour is opaque.
    EXPECT_EQ(colorFromArgbString("#80FF0000"), QColor(255, 0, 0, 128));
    EXPECT_EQ(colorFromArgbString("#00ff00"), QColor(0, 255, 0, 255));
    // QColor itself would take a name such as "red"; here anything but a hash and the full digits,
    // even with one trailing space, gives the fallback colour.
    for (const char* bad : {"", "#", "red", "#12345", "#GG000000", "80FF0000", "#80FF0000 "}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(colorFromArgbString(QString::fromLatin1(bad), Qt::cyan), QColor(Qt::cyan));
    }
    EXPECT_EQ(argbStringFromColor(QColor(1, 2, 3, 4)), QStringLiteral("#04010203"));
    EXPECT_EQ(colorFromArgbString(argbStringFromColor(QColor(9, 8, 7, 6))), QColor(9, 8, 7, 6));
}

}  // namespace

namespace {

// Compares text, not files, so another spelling of the same folder, such as one with a trailing
// slash, does not match.
bool Holds(const std::vector<std::string>& paths, const std::filesystem::path& path) {
    return std::find(paths.begin(), paths.end(), path.string()) != paths.end();
}

// What is read ahead at start covers the main bundle's pictures, both of its picture folders,
// Qt's picture plug-ins and the alerts' theme icons.
TEST(FirstUseWarming, CoversTheBundlesPicturesThePluginsAndTheAlertIcons) {
    testsupport::TempDir dir;
    Bundle bundle(Q(dir.Path() / "res"), Q(dir.Path() / "user"), {});
    // The main bundle has to be set before the setting is asked for. It is cleared straight after,
    // ahead of the assertion that can leave the test early, so no pointer to this local bundle
    // stays behind.
    Bundle::setMain(&bundle);
    const FirstUseSetting setting = firstUseSetting();
    Bundle::setMain(nullptr);
    EXPECT_TRUE(Holds(setting.folders, dir.Path() / "res/Images"));
    EXPECT_TRUE(Holds(setting.folders, dir.Path() / "user/Images"));
    // With no library path this gives an empty string, which the next line stops at, rather than
    // looking for a bare "/imageformats".
    const QString plugins = QCoreApplication::libraryPaths().value(0);
    ASSERT_FALSE(plugins.isEmpty());
    EXPECT_TRUE(Holds(setting.folders, (plugins + QStringLiteral("/imageformats")).toStdString()));
    for (const char* name : {"dialog-warning", "dialog-question", "media-optical"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(std::find(setting.iconNames.begin(), setting.iconNames.end(), name),
                  setting.iconNames.end());
    }
    EXPECT_NE(std::find(setting.iconThemes.begin(), setting.iconThemes.end(), "Adwaita"),
              setting.iconThemes.end());
}

}  // namespace
