#pragma once
// The about panel: version, drive-database version and copyright.

#include <QString>

#include <memory>

namespace platform::kit {
class Window;
}

namespace gui {

class AboutPanel {
  public:
    AboutPanel();
    ~AboutPanel();
    AboutPanel(const AboutPanel&) = delete;
    AboutPanel& operator=(const AboutPanel&) = delete;

    // Fills the lines (an empty database line when `databaseLine` is empty), centres the
    // panel and brings it to the front.
    void show(const QString& databaseLine);
    platform::kit::Window* window() const { return window_.get(); }

  private:
    std::unique_ptr<platform::kit::Window> window_;
};

}  // namespace gui
