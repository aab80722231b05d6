#pragma once
// The data disc document, also the DVD-Video project: the chooser opens an untitled data
// disc and then turns it into a DVD-Video disc through its window.

#include "GUI/Chooser/VideoTSDocument.h"
#include "GUI/Documents/LayoutDocument.h"

namespace gui {

// `DataWindow` is the data disc window; it answers setAsVideoTSDoc once its layout is built.
template <class DataWindow>
class DataDocOf : public LayoutDocument<DataWindow>, public VideoTSDocument {
  public:
    // Passed on to the window; nothing without one.
    void setAsVideoTSDoc() override {
        if (DataWindow* window = this->layoutWindow())
            window->setAsVideoTSDoc();
    }
};

class DataWinCtlr;
// The data disc document of the program.
using DataDoc = DataDocOf<DataWinCtlr>;

}  // namespace gui
