// The previous sessions of the destination disc and the tables whose data source is the window.

#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"

namespace gui {

using platform::kit::Notification;

void BaseLayoutWinCtlr::tabViewDidSelectTabViewItem(const QString& /*identifier*/) {}

int BaseLayoutWinCtlr::numberOfRowsInTableView(platform::kit::TableView& /*view*/) {
    return 0;
}

QVariant BaseLayoutWinCtlr::tableViewObjectValueForTableColumnRow(
    platform::kit::TableView& /*view*/, const QString& /*column*/, int /*row*/) {
    return {};
}

void BaseLayoutWinCtlr::tableViewSetObjectValueForTableColumnRow(platform::kit::TableView& /*view*/,
                                                                 const QVariant& /*value*/,
                                                                 const QString& /*column*/,
                                                                 int /*row*/) {}

void BaseLayoutWinCtlr::tableViewSelectionDidChange(const Notification& /*notification*/) {}

}  // namespace gui
