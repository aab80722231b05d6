// Shows the gallery window until it is closed, for a look on a real screen; --alert adds an
// alert sheet.

#include "Platform/Kit/Widgets/Application/Application.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"
#include "tests/Platform/Kit/Widgets/TestLayouts.h"

namespace {

class GalleryDelegate : public platform::kit::AppDelegate {
  public:
    void applicationDidFinishLaunching() override {
        controller_.showWindow();
        controller_.window()->setFrameTopLeftPoint(QPoint(40, 980));
        controller_.outlet<platform::kit::Drawer>(QStringLiteral("galleryDrawer"))->open();
        // The delegate is not handed argv, so the switch is read back from the application object,
        // which main built from it. Without the switch the window and its open drawer are shown
        // with no sheet.
        if (QCoreApplication::arguments().contains(QStringLiteral("--alert"))) {
            platform::kit::Alert::beginSheet(
                controller_.window(), platform::kit::AlertStyle::Critical,
                QStringLiteral("Drive Busy"), QStringLiteral("The recorder is in use."),
                {QStringLiteral("OK"), QStringLiteral("Cancel")}, {});
        }
    }

  private:
    platform::kit::WindowController controller_{testsupport::kGalleryLayout};
};

}  // namespace

int main(int argc, char** argv) {
    // The order matters: the delegate holds its controller as a member, built from kGalleryLayout,
    // so the application object and the registered layouts have to exist before the delegate does.
    platform::kit::Application app(argc, argv);
    testsupport::registerTestLayouts();
    GalleryDelegate delegate;
    return app.run(delegate);
}
