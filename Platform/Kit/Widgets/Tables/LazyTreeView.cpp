#include "Platform/Kit/Widgets/Tables/LazyTreeView.h"

#include "Platform/Kit/Core/Threads/TurnSlice.h"
#include "Platform/Kit/Widgets/Tables/LazyTreeAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>

namespace platform::kit {

LazyTreeView::LazyTreeView(QWidget* parent)
    : QAbstractItemView(parent), header_(new QHeaderView(Qt::Horizontal, this)) {
    header_->setSectionsMovable(true);
    header_->setFirstSectionMovable(false);
    header_->setStretchLastSection(true);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const auto relaid = [this] {
        updateGeometries();
        viewport()->update();
    };
    connect(header_, &QHeaderView::sectionResized, this, relaid);
    connect(header_, &QHeaderView::sectionMoved, this, relaid);
    connect(header_, &QHeaderView::geometriesChanged, this, relaid);
    typeAheadTurn_.setSingleShot(true);
    typeAheadTurn_.setInterval(0);
    connect(&typeAheadTurn_, &QTimer::timeout, this, [this] { TypeAheadSlice(); });
    expandTurn_.setSingleShot(true);
    expandTurn_.setInterval(0);
    connect(&expandTurn_, &QTimer::timeout, this, [this] { ExpandSlice(); });
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    installLazyTreeAccessibility();
}

// The header goes with the widget, after this part of it: its last signals find no view.
LazyTreeView::~LazyTreeView() {
    header_->disconnect(this);
    for (const QMetaObject::Connection& connection : modelConnections_)
        disconnect(connection);
}

void LazyTreeView::setModel(QAbstractItemModel* model) {
    expanding_.clear();
    QAbstractItemView::setModel(model);
    header_->setModel(model);
    rows_.reset(model, rootIndex());
    Reconnect();
    RowsChanged();
}

// Removals and moves are followed once they are done; the view's own slots see them before.
void LazyTreeView::Reconnect() {
    for (const QMetaObject::Connection& connection : modelConnections_)
        disconnect(connection);
    modelConnections_.clear();
    QAbstractItemModel* source = model();
    if (source == nullptr)
        return;
    modelConnections_.push_back(connect(source, &QAbstractItemModel::rowsRemoved, this,
                                        [this](const QModelIndex& parent) {
                                            rows_.recount(parent);
                                            RowsChanged();
                                        }));
    const auto moved = [this] {
        rows_.recountAll();
        RowsChanged();
    };
    modelConnections_.push_back(connect(source, &QAbstractItemModel::rowsMoved, this, moved));
    modelConnections_.push_back(connect(source, &QAbstractItemModel::layoutChanged, this, moved));
}

void LazyTreeView::setRootIndex(const QModelIndex& index) {
    expanding_.clear();
    QAbstractItemView::setRootIndex(index);
    rows_.reset(model(), index);
    RowsChanged();
}

void LazyTreeView::setColumnWidth(int column, int width) {
    header_->resizeSection(column, width);
}

int LazyTreeView::columnWidth(int column) const {
    return header_->sectionSize(column);
}

void LazyTreeView::resizeColumnToContents(int column) {
    const int title = header_->isHidden() ? 0 : header_->sectionSizeHint(column);
    header_->resizeSection(column, std::max(sizeHintForColumn(column), title));
}

void LazyTreeView::setExpansionHandlers(std::function<void(const QModelIndex&)> expanded,
                                        std::function<void(const QModelIndex&)> collapsed) {
    expanded_ = std::move(expanded);
    collapsed_ = std::move(collapsed);
}

void LazyTreeView::Changed() {
    updateGeometries();
    viewport()->update();
}

// The rows moved: what assistive technology holds of them is stale, and a type-ahead under
// way counted them as they were.
void LazyTreeView::RowsChanged() {
    typeAhead_.left = 0;
    Changed();
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&event);
    }
}

// The accessible child of a cell: the column titles come first, then the rows.
int LazyTreeView::AccessibleChild(const QModelIndex& index) const {
    const int row = rows_.rowOf(index.siblingAtColumn(0));
    return row < 0 ? -1 : (row + 1) * header_->count() + index.column();
}

// A row chosen otherwise ends a type-ahead under way.
void LazyTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    typeAhead_.left = 0;
    QAbstractItemView::currentChanged(current, previous);
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        if (const int child = AccessibleChild(current); child >= 0) {
            QAccessibleEvent event(this, QAccessible::Focus);
            event.setChild(child);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void LazyTreeView::selectionChanged(const QItemSelection& selected,
                                    const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected, deselected);
    if (!QAccessible::isActive())
        return;
    const auto tell = [this](const QItemSelection& range, QAccessible::Event kind) {
        const QModelIndex first = range.isEmpty() ? QModelIndex() : QModelIndex(range.first().topLeft());
        if (const int child = first.isValid() ? AccessibleChild(first) : -1; child >= 0) {
            QAccessibleEvent event(this, kind);
            event.setChild(child);
            QAccessible::updateAccessibility(&event);
        }
    };
    tell(selected, QAccessible::SelectionAdd);
    tell(deselected, QAccessible::SelectionRemove);
}

void LazyTreeView::expand(const QModelIndex& index) {
    if (!rows_.expand(index))
        return;
    RowsChanged();
    if (expanded_)
        expanded_(index.siblingAtColumn(0));
}

void LazyTreeView::collapse(const QModelIndex& index) {
    if (!rows_.collapse(index))
        return;
    RowsChanged();
    if (collapsed_)
        collapsed_(index.siblingAtColumn(0));
}

bool LazyTreeView::isExpanded(const QModelIndex& index) const {
    return rows_.isExpanded(index);
}

void LazyTreeView::expandRecursively(const QModelIndex& index, int depth) {
    expanding_.clear();
    if (model() == nullptr || !index.isValid())
        return;
    expand(index);
    if (depth == 0 || !isExpanded(index))
        return;
    expanding_.push_back({index.siblingAtColumn(0), 0, depth - 1});
    ExpandSlice();
}

// A folder of a million items is read a slice of rows per turn; the rows are counted again
// once per turn, not once per folder opened.
void LazyTreeView::ExpandSlice() {
    TurnSlice slice;
    bool opened = false;
    while (!expanding_.empty() && slice.more()) {
        Opening& top = expanding_.back();
        const QModelIndex folder = top.folder;
        if (!folder.isValid() || top.next >= model()->rowCount(folder)) {
            expanding_.pop_back();
            continue;
        }
        const QModelIndex child = model()->index(top.next++, 0, folder);
        const int depth = top.depth;
        if (!model()->hasChildren(child))
            continue;
        if (rows_.expand(child)) {
            opened = true;
            if (expanded_)
                expanded_(child);
        }
        if (depth != 0 && isExpanded(child))
            expanding_.push_back({child, 0, depth - 1});
    }
    if (opened)
        RowsChanged();
    if (!expanding_.empty())
        expandTurn_.start();
}

void LazyTreeView::reset() {
    expanding_.clear();
    QAbstractItemView::reset();
    rows_.reset(model(), rootIndex());
    rowHeight_ = 0;
    RowsChanged();
}

void LazyTreeView::doItemsLayout() {
    rowHeight_ = 0;
    QAbstractItemView::doItemsLayout();
    Changed();
}

void LazyTreeView::rowsInserted(const QModelIndex& parent, int start, int end) {
    rows_.recount(parent);
    QAbstractItemView::rowsInserted(parent, start, end);
    RowsChanged();
}

void LazyTreeView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                               const QList<int>& roles) {
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    viewport()->update();
}

void LazyTreeView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        rowHeight_ = 0;
    QAbstractItemView::changeEvent(event);
}

int LazyTreeView::indentation() const {
    return style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, this);
}

// Asked of the first row's cells alone: every row is one line high.
int LazyTreeView::rowHeight() const {
    if (rowHeight_ > 0)
        return rowHeight_;
    int height = fontMetrics().height();
    const QModelIndex first = rows_.indexAt(0);
    if (first.isValid() && model() != nullptr) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        for (int column = 0; column < header_->count(); ++column) {
            const QModelIndex cell = first.siblingAtColumn(column);
            if (QAbstractItemDelegate* delegate = itemDelegateForIndex(cell))
                height = std::max(height, delegate->sizeHint(option, cell).height());
        }
    }
    rowHeight_ = std::max(height, 1);
    return rowHeight_;
}

int LazyTreeView::TopRow() const {
    return verticalScrollBar()->value();
}

// Above the viewport too: a band from a row scrolled out of view (a shift-click, Shift+End)
// starts at that row.
int LazyTreeView::RowAtY(int y) const {
    const int height = rowHeight();
    return TopRow() + (y >= 0 ? y / height : -((height - 1 - y) / height));
}

QRect LazyTreeView::RowRect(int row) const {
    return {-horizontalOffset(), (row - TopRow()) * rowHeight(),
            std::max(header_->length(), viewport()->width()), rowHeight()};
}

QRect LazyTreeView::BranchRect(const QModelIndex& index, int row) const {
    const int start = header_->sectionViewportPosition(0);
    const int indent = indentation();
    return {start + rows_.levelOf(index) * indent, RowRect(row).top(), indent, rowHeight()};
}

QRect LazyTreeView::visualRect(const QModelIndex& index) const {
    const int row = rows_.rowOf(index);
    if (row < 0 || index.column() >= header_->count())
        return {};
    const QRect line = RowRect(row);
    int left = header_->sectionViewportPosition(index.column());
    int width = header_->sectionSize(index.column());
    if (index.column() == 0) {
        const int indent = (rows_.levelOf(index) + 1) * indentation();
        left += indent;
        width -= indent;
    }
    return {left, line.top(), std::max(width, 0), line.height()};
}

QModelIndex LazyTreeView::indexAt(const QPoint& point) const {
    const int row = RowAtY(point.y());
    const int column = header_->logicalIndexAt(point.x());
    if (point.y() < 0 || row < 0 || row >= rows_.count() || column < 0)
        return {};
    return rows_.indexAt(row).siblingAtColumn(column);
}

// Like Qt's tree view, an item scrolled to is shown: its ancestors are opened.
void LazyTreeView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || model() == nullptr)
        return;
    for (QModelIndex up = index.parent(); up.isValid() && up != rootIndex(); up = up.parent()) {
        if (!isExpanded(up))
            expand(up);
    }
    const int row = rows_.rowOf(index);
    if (row < 0)
        return;
    const int shown = std::max(viewport()->height() / rowHeight(), 1);
    QScrollBar* bar = verticalScrollBar();
    switch (hint) {
        case PositionAtTop:
            bar->setValue(row);
            break;
        case PositionAtBottom:
            bar->setValue(row - shown + 1);
            break;
        case PositionAtCenter:
            bar->setValue(row - shown / 2);
            break;
        case EnsureVisible:
            if (row < TopRow())
                bar->setValue(row);
            else if (row >= TopRow() + shown)
                bar->setValue(row - shown + 1);
            break;
    }
}

int LazyTreeView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int LazyTreeView::verticalOffset() const {
    return TopRow() * rowHeight();
}

// Laying out shows or hides scroll bars and resizes the header, which asks for another pass
// from inside this one; the outer pass repeats with fresh sizes instead, a bounded number of
// times, so that it settles whatever the scroll bars do.
void LazyTreeView::updateGeometries() {
    if (geometry_.busy) {
        geometry_.again = true;
        return;
    }
    const QScopedValueRollback busy(geometry_.busy, true);
    for (int pass = 0; pass < kGeometryPasses; ++pass) {
        geometry_.again = false;
        LayOutOnce();
        if (!geometry_.again)
            break;
    }
    QAbstractItemView::updateGeometries();
}

void LazyTreeView::LayOutOnce() {
    const int headerHeight = header_->isHidden() ? 0 : header_->sizeHint().height();
    if (viewportMargins() != QMargins(0, headerHeight, 0, 0))
        setViewportMargins(0, headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
    const int shown = std::max(viewport()->height() / rowHeight(), 1);
    QScrollBar* rowsBar = verticalScrollBar();
    rowsBar->setRange(0, std::max(rows_.count() - shown, 0));
    rowsBar->setPageStep(shown);
    rowsBar->setSingleStep(1);
    QScrollBar* columnsBar = horizontalScrollBar();
    columnsBar->setRange(0, std::max(header_->length() - viewport()->width(), 0));
    columnsBar->setPageStep(viewport()->width());
    columnsBar->setSingleStep(20);
    header_->setOffset(columnsBar->value());
}

void LazyTreeView::scrollContentsBy(int dx, int dy) {
    if (dx != 0)
        header_->setOffset(horizontalScrollBar()->value());
    if (dx != 0 || dy != 0) {
        updateEditorGeometries();
        viewport()->update();
    }
}

// A band of rows becomes one selection range per run of siblings.
void LazyTreeView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (selectionModel() == nullptr || model() == nullptr || rows_.count() == 0)
        return;
    const QRect band = rect.normalized();
    const int top = std::clamp(RowAtY(band.top()), 0, rows_.count() - 1);
    const int bottom = std::clamp(RowAtY(band.bottom()), 0, rows_.count() - 1);
    const int lastColumn = std::max(header_->count() - 1, 0);
    QItemSelection selection;
    for (int row = top; row <= bottom;) {
        const TreeRows::Siblings run = rows_.siblingsFrom(row);
        if (run.count <= 0)
            break;
        const int taken = std::min(run.count, bottom - row + 1);
        selection.append(QItemSelectionRange(
            model()->index(run.first, 0, run.parent),
            model()->index(run.first + taken - 1, lastColumn, run.parent)));
        row += taken;
    }
    selectionModel()->select(selection, command);
}

void LazyTreeView::selectAll() {
    if (selectionMode() == SingleSelection || selectionMode() == NoSelection ||
        rows_.count() == 0)
        return;
    const QRect all(0, -verticalOffset(), 1, rows_.count() * rowHeight());
    setSelection(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void LazyTreeView::keyboardSearch(const QString& search) {
    const int count = rows_.count();
    if (count == 0 || search.isEmpty() || model() == nullptr)
        return;
    const bool more = isTyping();
    lastTyped_.start();
    typed_ = more ? typed_ + search : search;
    const QModelIndex current = currentIndex();
    const int row = rows_.rowOf(current.siblingAtColumn(0));
    // More keys of one search may keep the current row; a new search starts below it.
    const int first = row < 0 ? 0 : more ? row : row + 1;
    typeAhead_ = {typed_, std::max(current.column(), 0), first % count, count};
    TypeAheadSlice();
}

bool LazyTreeView::isTyping() const {
    return !typed_.isEmpty() && lastTyped_.isValid() &&
           lastTyped_.elapsed() < QApplication::keyboardInputInterval();
}

// The rows are read a run of siblings at a time, their text alone, and a slice of them per
// turn of the event loop: a name no row holds is looked for through a million rows without
// the window waiting.
void LazyTreeView::TypeAheadSlice() {
    const int count = rows_.count();
    TurnSlice slice(kTypeAheadRowsPerTurn);
    bool more = true;
    while (typeAhead_.left > 0 && more) {
        const TreeRows::Siblings run = rows_.siblingsFrom(typeAhead_.at);
        if (run.count <= 0)
            break;
        const int runEnd =
            run.first + std::min({run.count, typeAhead_.left, count - typeAhead_.at});
        int child = run.first;
        for (; child < runEnd && more; ++child) {
            const QModelIndex cell = model()->index(child, typeAhead_.column, run.parent);
            if (cell.data(Qt::DisplayRole)
                    .toString()
                    .startsWith(typeAhead_.text, Qt::CaseInsensitive)) {
                typeAhead_.left = 0;
                setCurrentIndex(cell);
                return;
            }
            more = slice.more();
        }
        const int taken = child - run.first;
        typeAhead_.left -= taken;
        typeAhead_.at = (typeAhead_.at + taken) % count;
    }
    if (typeAhead_.left > 0)
        typeAheadTurn_.start();
}

QRegion LazyTreeView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int shown = viewport()->height() / rowHeight() + 1;
    for (const QItemSelectionRange& range : selection) {
        int first = rows_.rowOf(QModelIndex(range.topLeft()).siblingAtColumn(0));
        int last = rows_.rowOf(QModelIndex(range.bottomRight()).siblingAtColumn(0));
        if (first < 0 || last < 0)
            continue;
        first = std::max(first, TopRow());
        last = std::min(last, TopRow() + shown);
        if (first <= last)
            region += RowRect(first).united(RowRect(last));
    }
    return region;
}

QModelIndex LazyTreeView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int count = rows_.count();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    const int row = std::max(rows_.rowOf(current), 0);
    const int page = std::max(viewport()->height() / rowHeight(), 1);
    const auto at = [this, count](int wanted) {
        return rows_.indexAt(std::clamp(wanted, 0, count - 1));
    };
    if (!current.isValid() || rows_.rowOf(current) < 0)
        return at(0);
    switch (action) {
    case MoveUp:
    case MovePrevious:
        return at(row - 1);
    case MoveDown:
    case MoveNext:
        return at(row + 1);
    case MovePageUp:
        return at(row - page);
    case MovePageDown:
        return at(row + page);
    case MoveHome:
        return at(0);
    case MoveEnd:
        return at(count - 1);
    case MoveLeft:
        if (isExpanded(current)) {
            collapse(current);
            return current;
        }
        return current.parent().isValid() && current.parent() != rootIndex() ? current.parent()
                                                                              : current;
    case MoveRight:
        if (model()->hasChildren(current.siblingAtColumn(0)) && !isExpanded(current)) {
            expand(current);
            return current;
        }
        return isExpanded(current) ? at(row + 1) : current;
    }
    return current;
}

int LazyTreeView::sizeHintForColumn(int column) const {
    if (model() == nullptr || rowHeight() <= 0)
        return -1;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int width = 0;
    const int shown = viewport()->height() / rowHeight() + 1;
    for (int row = TopRow(); row < std::min(TopRow() + shown, rows_.count()); ++row) {
        const QModelIndex cell = rows_.indexAt(row).siblingAtColumn(column);
        QAbstractItemDelegate* delegate = itemDelegateForIndex(cell);
        int hint = delegate != nullptr ? delegate->sizeHint(option, cell).width() : 0;
        if (column == 0)
            hint += (rows_.levelOf(cell) + 1) * indentation();
        width = std::max(width, hint);
    }
    return width;
}

void LazyTreeView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int first = std::max(RowAtY(area.top()), 0);
    const int last = std::min(RowAtY(area.bottom()), rows_.count() - 1);
    for (int row = first; row <= last; ++row)
        PaintRow(painter, rows_.indexAt(row), row);
    if (showDropIndicator() && state() == DraggingState && !dropIndicator_.isNull()) {
        QStyleOption option;
        option.initFrom(this);
        option.rect = dropIndicator_;
        style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, &painter, this);
    }
}

void LazyTreeView::PaintRow(QPainter& painter, const QModelIndex& index, int row) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const bool selected = selectionModel() != nullptr && selectionModel()->isSelected(index);
    if (alternatingRowColors() && row % 2 == 1)
        option.features |= QStyleOptionViewItem::Alternate;
    if (selected)
        option.state |= QStyle::State_Selected;
    option.rect = RowRect(row);
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
    PaintBranch(painter, index, BranchRect(index, row));
    const QModelIndex current = currentIndex();
    for (int section = 0; section < header_->count(); ++section) {
        const int column = header_->logicalIndex(section);
        if (header_->isSectionHidden(column))
            continue;
        const QModelIndex cell = index.siblingAtColumn(column);
        QStyleOptionViewItem cellOption = option;
        cellOption.rect = visualRect(cell);
        cellOption.state.setFlag(QStyle::State_Selected,
                                 selectionModel() != nullptr && selectionModel()->isSelected(cell));
        cellOption.state.setFlag(QStyle::State_HasFocus, hasFocus() && cell == current);
        if (!(model()->flags(cell) & Qt::ItemIsEnabled))
            cellOption.state &= ~QStyle::State_Enabled;
        if (QAbstractItemDelegate* delegate = itemDelegateForIndex(cell);
            delegate != nullptr && cellOption.rect.width() > 0 && !indexWidget(cell))
            delegate->paint(&painter, cellOption, cell);
    }
}

void LazyTreeView::PaintBranch(QPainter& painter, const QModelIndex& index,
                               const QRect& rect) const {
    QStyleOption option;
    option.initFrom(this);
    option.rect = rect;
    option.state = QStyle::State_Item | (option.state & QStyle::State_Enabled);
    const QModelIndex first = index.siblingAtColumn(0);
    if (first.row() + 1 < model()->rowCount(first.parent()))
        option.state |= QStyle::State_Sibling;
    if (model()->hasChildren(first))
        option.state |= QStyle::State_Children;
    if (isExpanded(first))
        option.state |= QStyle::State_Open;
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, &painter, this);
}

// A press on a row's disclosure triangle opens or closes it, and selects nothing.
bool LazyTreeView::ToggleAt(const QPoint& point) {
    const int row = RowAtY(point.y());
    if (row < 0 || row >= rows_.count())
        return false;
    const QModelIndex index = rows_.indexAt(row);
    if (!BranchRect(index, row).contains(point) || !model()->hasChildren(index))
        return false;
    if (isExpanded(index))
        collapse(index);
    else
        expand(index);
    return true;
}

void LazyTreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && ToggleAt(event->position().toPoint()))
        return;
    QAbstractItemView::mousePressEvent(event);
}

void LazyTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && ToggleAt(at))
        return;
    const QPersistentModelIndex index = indexAt(at);
    QAbstractItemView::mouseDoubleClickEvent(event);
    if (!index.isValid() || state() != NoState)
        return;
    const QModelIndex first = QModelIndex(index).siblingAtColumn(0);
    if (!model()->hasChildren(first))
        return;
    if (isExpanded(first))
        collapse(first);
    else
        expand(first);
}

// "*", "+" and "-" open and close the current item, unless they are typed into a search:
// names hold them.
void LazyTreeView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if (current.isValid() && state() != EditingState && !(isTyping() && !event->text().isEmpty())) {
        switch (event->key()) {
        case Qt::Key_Asterisk:
            expandRecursively(current);
            return;
        case Qt::Key_Plus:
            expand(current);
            return;
        case Qt::Key_Minus:
            collapse(current);
            return;
        default:
            break;
        }
    }
    QAbstractItemView::keyPressEvent(event);
}

QRect LazyTreeView::DropIndicatorRect(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    const int row = rows_.rowOf(index);
    if (row < 0)
        return {};
    const QRect line = RowRect(row);
    switch (dropIndicatorPosition()) {
    case AboveItem:
        return {line.left(), line.top(), line.width(), 0};
    case BelowItem:
        return {line.left(), line.bottom() + 1, line.width(), 0};
    case OnItem:
        return line;
    case OnViewport:
        break;
    }
    return {};
}

void LazyTreeView::dragMoveEvent(QDragMoveEvent* event) {
    QAbstractItemView::dragMoveEvent(event);
    dropIndicator_ =
        event->isAccepted() ? DropIndicatorRect(event->position().toPoint()) : QRect();
    viewport()->update();
}

void LazyTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
    QAbstractItemView::dragLeaveEvent(event);
    dropIndicator_ = {};
    viewport()->update();
}

void LazyTreeView::dropEvent(QDropEvent* event) {
    QAbstractItemView::dropEvent(event);
    dropIndicator_ = {};
    viewport()->update();
}

}  // namespace platform::kit
