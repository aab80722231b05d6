#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QPixmap>

#include "Platform/Kit/Widgets/Windows/WindowController.h"
#include "tests/Platform/Kit/Widgets/TestLayouts.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using namespace platform::kit;

// The gallery holds every control; its picture is kept beside the test output for a look.
TEST(Gallery, EveryControlIsNamedAndTheWindowIsGrabbedToPng) {
    testsupport::registerTestLayouts();
    WindowController controller(testsupport::kGalleryLayout);
    Window* window = controller.window();
    window->show();
    testsupport::pumpUntil([] { return false; }, 50);
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->objectName().startsWith(QStringLiteral("gallery")))
            continue;
        // What the accessibility tree shows: a name, and never the object name.
        const QString name = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(control))
                                 ->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty()) << control->objectName().toStdString();
        EXPECT_NE(name, control->objectName());
    }
    const QPixmap picture = window->grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QStringLiteral(QM_GALLERY_PNG)));
    // Something was drawn: the picture is not one flat colour.
    const QImage image = picture.toImage();
    const QRgb corner = image.pixel(0, 0);
    int differing = 0;
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7)
            differing += image.pixel(x, y) != corner ? 1 : 0;
    }
    EXPECT_GT(differing, 100);
    window->hide();
}

}  // namespace
