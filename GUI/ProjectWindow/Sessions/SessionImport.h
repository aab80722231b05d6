#pragma once
// Previous sessions of the destination disc as the data outline sees them: the drag type of
// the session table, the check a drop on the outline makes, and the session tab's layout.

#include <QList>
#include <QString>

#include <optional>

#include "Engine/Device/DeviceTypes.h"

class QObject;
class QWidget;

namespace platform::kit {
class DraggingInfo;
}

namespace gui {

class BaseLayoutWinCtlr;

inline const QString PYQ_SessionImportTableViewPboardType =
    QStringLiteral("PYQ_SessionImportTableViewPboardType");

// The identifier of the data options drawer's previous-session tab.
inline const QString kSessionTabIdentifier = QStringLiteral("2");

// The sessions a drag offers: the drive and the session indexes, in drag order.
struct SessionDrag {
    deviceRef drive = 0;
    QList<int> rows;
};

// What a drop on `outline` may import: only a live drag of this process whose items the
// session table of `outline`'s own window wrote ([deviceRef, row, ...]), naming a drive the
// drive list holds. Null for anything else.
std::optional<SessionDrag> sessionDragFor(const platform::kit::DraggingInfo& info,
                                          const QObject* outline);

// The previous-session tab: the session table (columns "Session", "Title", "Date"), Import,
// Remove Import and the import-to-folder switch (SessionTabLayout.cpp).
QWidget* buildSessionTab(BaseLayoutWinCtlr& owner, QWidget* parent);

}  // namespace gui
