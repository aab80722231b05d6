#pragma once
// What tables and outlines share: cells as the delegate dresses them and the drag a data
// source is shown.

#include <QAbstractItemView>
#include <QColor>
#include <QIcon>
#include <QMimeData>

#include <optional>

#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"

namespace platform::kit {

enum class DropOperation { On = 0, Above = 1 };

// A pop-up column's value is the index of the chosen item, read and written through the
// data source; the cell shows that item's title.
enum class ColumnKind { Text, CheckBox, PopUp };

struct TableColumn {
    QString identifier;
    QString title;
    ColumnKind kind = ColumnKind::Text;
    bool editable = false;
    QStringList popUpTitles = {};  // PopUp only
    QList<int> popUpTags = {};     // PopUp only; the items' tags, 0 where missing
};

// What willDisplayCell may change before a cell is drawn.
struct Cell {
    // Set when the view asks only whether the cell is enabled (once for every row it lays
    // out, thousands at a time): a delegate leaves out what only drawing needs, the image.
    bool stateOnly = false;
    bool enabled = true;
    std::optional<int> state;  // a check box's state, overriding the value
    QColor textColor;          // invalid: the default
    QIcon image;
};

class DraggingInfo {
  public:
    explicit DraggingInfo(const QMimeData& data) : pasteboard_(data) {}
    const Pasteboard& draggingPasteboard() const { return pasteboard_; }
    // The object that wrote one of `types`' items in this process; null for file drags.
    QObject* draggingSource(const QStringList& types) const;

  private:
    Pasteboard pasteboard_;
};

// The drag a data source may see: null for a payload that is not ours, or that offers none
// of `registered` types (pasteboard type names).
std::optional<DraggingInfo> acceptableDrag(const QMimeData* data, const QStringList& registered);

}  // namespace platform::kit
