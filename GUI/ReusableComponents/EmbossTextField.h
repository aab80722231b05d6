#pragma once
// A text field whose text stands on a white copy of itself one point left and up.

#include <memory>

#include "Platform/Kit/Widgets/Controls/TextField.h"

namespace gui {

class EmbossTextField : public platform::kit::TextField {
  public:
    explicit EmbossTextField(QWidget* parent = nullptr, bool editable = false);
    ~EmbossTextField() override;
    EmbossTextField(const EmbossTextField&) = delete;
    EmbossTextField& operator=(const EmbossTextField&) = delete;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Paints the white copy: the same field, never shown, with white text and no ground.
    std::unique_ptr<platform::kit::TextField> shadow_;
};

}  // namespace gui
