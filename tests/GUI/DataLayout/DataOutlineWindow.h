#pragma once
// A data disc window as the program's will be, for these tests: its outline served by the real
// data outline model, its record written with the volume name, and setAsVideoTSDoc recorded.

#include <QString>

#include <memory>

#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/Documents/DataDoc.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"

namespace datalayouttest {

class DataOutlineWinCtlr : public gui::BaseLayoutWinCtlr {
  public:
    DataOutlineWinCtlr();
    ~DataOutlineWinCtlr() override;

    void awakeFromNib() override;
    void loadLayout(LayoutFileIO& layoutFile) override;
    void saveLayout(LayoutFileIO& layoutFile) override;
    void setAsVideoTSDoc();

    // Makes the outline's model; called by the layout's builder, as a nib connects it.
    void installOutline(platform::kit::Window& window);
    gui::DataLayoutCtlr* outline() const { return outline_.get(); }

    int videoTSCalls = 0;
    bool awokeAtVideoTS = false;  // the layout was built when setAsVideoTSDoc arrived
    int loadedFormat = -1;        // FileFormat() of the record loaded

  private:
    std::unique_ptr<gui::DataLayoutCtlr> outline_;
};

using DataOutlineDoc = gui::DataDocOf<DataOutlineWinCtlr>;

// Registers "Data CD" as DataOutlineDoc with the program's extension.
void registerDataOutlineDocumentType();

}  // namespace datalayouttest
