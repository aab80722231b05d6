#include "GUI/AudioLayout/AudioLayoutCtlr.h"

namespace gui {

using platform::kit::DraggingInfo;
using platform::kit::DropOperation;
using platform::kit::TableView;

bool AudioLayoutCtlr::tableViewWriteRowsToPasteboard(TableView& /*view*/,
                                                     const QList<int>& /*rows*/,
                                                     platform::kit::Pasteboard& /*pasteboard*/) {
    return false;
}

unsigned AudioLayoutCtlr::tableViewValidateDropProposedRowProposedDropOperation(
    TableView& /*view*/, const DraggingInfo& /*info*/, int /*row*/, DropOperation /*operation*/) {
    return platform::kit::kDragOperationNone;
}

bool AudioLayoutCtlr::tableViewAcceptDropRowDropOperation(TableView& /*view*/,
                                                          const DraggingInfo& /*info*/,
                                                          int /*row*/,
                                                          DropOperation /*operation*/) {
    return false;
}

void AudioLayoutCtlr::recursiveAddNodeChildrenRow(const QString& /*folder*/, int /*row*/) {}

}  // namespace gui
