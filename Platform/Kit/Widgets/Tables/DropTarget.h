#pragma once
// What tables and outlines share: cells as the delegate dresses them, the drag a data source
// is shown, and the selection that refuses rows and reports each change once.

#include <QAbstractItemView>
#include <QColor>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMimeData>

#include <functional>
#include <optional>
#include <vector>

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

// Keeps refused rows out of the selection and posts `notification` once per change of the
// selected set, with `object` as its object.
class SelectionGuard : public QItemSelectionModel {
  public:
    using Allow = std::function<bool(const QModelIndex&)>;
    using Key = std::function<quintptr(const QModelIndex&)>;

    SelectionGuard(QAbstractItemView* view, QString notification, const void* object, Allow allow,
                   Key key);

    void select(const QItemSelection& selection, SelectionFlags command) override;
    void select(const QModelIndex& index, SelectionFlags command) override;
    // Posts when the selected set differs from the last one posted.
    void NoteChange();
    // Forgets changes during a reload; the set is compared again afterwards.
    void setQuiet(bool quiet) { quiet_ = quiet; }

  private:
    std::vector<quintptr> Current() const;
    void TickForAssistiveToggle(const QItemSelection& selection, SelectionFlags command);

    QString notification_;
    const void* object_;
    Allow allow_;
    Key key_;
    std::vector<quintptr> last_;
    bool quiet_ = false;
};

}  // namespace platform::kit
