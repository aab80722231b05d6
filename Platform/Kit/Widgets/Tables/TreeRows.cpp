/*
 * Converts between visible row numbers and model indexes with a sparse tree of nodes: the open
 * items and the closed ones that lead to them. Expanding or collapsing flips a node's open flag,
 * then sums again from it up to the root, so lookups can step over a whole open branch by adding
 * its stored total. Each kept list stays sorted by model row, which the binary searches and early
 * exits rely on. After the model's rows change, a recount must run before the next lookup, since
 * child counts are cached.
 */
#include "Platform/Kit/Widgets/Tables/TreeRows.h"

#include <QAbstractItemModel>

#include <algorithm>

namespace platform::kit {

// An item that is expanded, or that holds expanded items below it. Its children are counted
// once, when it is made or the model says they changed.
struct TreeRows::Node {
    // Persistent, so the node follows its item when rows are inserted or removed above it, and
    // turns invalid when the item is removed.
    QPersistentModelIndex index;
    Node* parent = nullptr;
    int children = 0;
    bool open = false;
    // Visible rows below this item while it and its ancestors are open.
    int shown = 0;
    // By row.
    std::vector<std::unique_ptr<Node>> kept;
};

TreeRows::TreeRows(const QAbstractItemModel* model) {
    reset(model);
}

// Defined here because the header only declares Node, and unique_ptr needs the complete type to
// destroy it.
TreeRows::~TreeRows() = default;

void TreeRows::reset(const QAbstractItemModel* model, const QModelIndex& root) {
    model_ = model;
    root_ = std::make_unique<Node>();
    root_->index = root;
    // The root counts as open, and having no parent it can be neither collapsed nor pruned.
    root_->open = true;
    root_->children = model_ != nullptr ? model_->rowCount(root) : 0;
    Update(root_.get());
}

int TreeRows::count() const {
    return root_->shown;
}

// A closed child adds nothing but keeps its own total. With 5 children, one of them open and
// showing 3 rows, the sum is 8.
void TreeRows::Sum(Node* node) {
    node->shown = node->children;
    for (const auto& child : node->kept)
        node->shown += child->open ? child->shown : 0;
}

// Goes from the node upwards, because each ancestor's total is built from the totals of its
// children.
void TreeRows::Update(Node* node) {
    for (; node != nullptr; node = node->parent)
        Sum(node);
}

// The row, counted from the first child of `node`, of its child at `childRow`.
int TreeRows::RowIn(const Node* node, int childRow) const {
    int row = childRow;
    for (const auto& child : node->kept) {
        if (child->index.row() >= childRow)
            break;
        row += child->open ? child->shown : 0;
    }
    return row;
}

// The visible row of a node's first child; the node must be shown open.
int TreeRows::StartOf(const Node* node) const {
    int start = 0;
    // The extra 1 steps past the node's own row to its first child.
    for (; node->parent != nullptr; node = node->parent)
        start += RowIn(node->parent, node->index.row()) + 1;
    return start;
}

// Descends one open branch per turn, making the row relative to that branch each time. With child
// 1 open and showing 3 rows, row 3 becomes row 1 inside it, while row 6 skips those 3 and is child
// 3.
QModelIndex TreeRows::indexAt(int row) const {
    if (model_ == nullptr || row < 0 || row >= count())
        return {};
    const Node* node = root_.get();
    for (;;) {
        int skipped = 0;
        const Node* into = nullptr;
        for (const auto& child : node->kept) {
            if (!child->open)
                continue;
            const int at = child->index.row() + skipped;
            // Equality is the open child's own row, which belongs to this level, so the descent
            // stops here too.
            if (row <= at)
                break;
            if (row <= at + child->shown) {
                row -= at + 1;
                into = child.get();
                break;
            }
            skipped += child->shown;
        }
        if (into == nullptr)
            return model_->index(row - skipped, 0, node->index);
        node = into;
    }
}

TreeRows::Node* TreeRows::Find(const QModelIndex& index) const {
    // Ends the recursion: at the root, or with null when the climb ran out of parents without
    // meeting it.
    if (!index.isValid() || index == root_->index)
        return index == root_->index ? root_.get() : nullptr;
    Node* parent = Find(index.parent());
    if (parent == nullptr)
        return nullptr;
    const int row = index.row();
    const auto at = std::lower_bound(parent->kept.begin(), parent->kept.end(), row,
                                     [](const auto& node, int r) { return node->index.row() < r; });
    return at != parent->kept.end() && (*at)->index.row() == row ? at->get() : nullptr;
}

// Also makes the missing ancestors, left closed, so an item can be expanded below a collapsed one.
// New nodes have no total until the caller runs Update.
TreeRows::Node* TreeRows::Make(const QModelIndex& index) {
    if (Node* found = Find(index))
        return found;
    if (!index.isValid())
        return nullptr;
    Node* parent = Make(index.parent());
    if (parent == nullptr)
        return nullptr;
    auto node = std::make_unique<Node>();
    node->index = index.siblingAtColumn(0);
    node->parent = parent;
    node->children = model_->rowCount(node->index);
    const auto at =
        std::lower_bound(parent->kept.begin(), parent->kept.end(), index.row(),
                         [](const auto& kept, int r) { return kept->index.row() < r; });
    return parent->kept.insert(at, std::move(node))->get();
}

int TreeRows::rowOf(const QModelIndex& index) const {
    if (model_ == nullptr || !index.isValid() || index == root_->index)
        return -1;
    const Node* parent = Find(index.parent());
    // Without a node the parent is not open, so its children are not visible.
    if (parent == nullptr || index.row() >= parent->children)
        return -1;
    for (const Node* up = parent; up->parent != nullptr; up = up->parent) {
        if (!up->open)
            return -1;
    }
    return StartOf(parent) + RowIn(parent, index.row());
}

int TreeRows::levelOf(const QModelIndex& index) const {
    int level = 0;
    for (QModelIndex up = index.parent(); up.isValid() && up != root_->index; up = up.parent())
        ++level;
    return level;
}

bool TreeRows::isExpanded(const QModelIndex& index) const {
    const Node* node = index.isValid() ? Find(index.siblingAtColumn(0)) : nullptr;
    // The root has no parent node and is not reported as expanded.
    return node != nullptr && node->parent != nullptr && node->open;
}

bool TreeRows::expand(const QModelIndex& index) {
    if (model_ == nullptr || !index.isValid() || isExpanded(index) ||
        !model_->hasChildren(index.siblingAtColumn(0)))
        return false;
    Node* node = Make(index.siblingAtColumn(0));
    if (node == nullptr)
        return false;
    node->open = true;
    Update(node);
    return true;
}

bool TreeRows::collapse(const QModelIndex& index) {
    Node* node = index.isValid() ? Find(index.siblingAtColumn(0)) : nullptr;
    if (node == nullptr || node->parent == nullptr || !node->open)
        return false;
    node->open = false;
    // Must come before Prune, which may free the node. Pruning removes only closed nodes, which
    // add nothing, so the totals stay right.
    Update(node);
    Prune(node);
    return true;
}

// A closed item holding nothing open is forgotten, and so are closed ancestors it leaves
// empty: only open items and the way to them are kept.
void TreeRows::Prune(Node* node) {
    while (node != nullptr && node->parent != nullptr && !node->open && node->kept.empty()) {
        // Read first, because the erase destroys the node.
        Node* parent = node->parent;
        auto& siblings = parent->kept;
        siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                                    [node](const auto& kept) { return kept.get() == node; }));
        node = parent;
    }
}

std::vector<QModelIndex> TreeRows::expanded() const {
    std::vector<QModelIndex> items;
    std::vector<const Node*> pending{root_.get()};
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        if (node->parent != nullptr && node->open)
            items.push_back(node->index);
        // Pushed in reverse so that the first child is popped first, giving parents before
        // children and siblings in row order.
        for (auto child = node->kept.rbegin(); child != node->kept.rend(); ++child)
            pending.push_back(child->get());
    }
    return items;
}

std::vector<int> TreeRows::expandedChildRows(const QModelIndex& parent) const {
    std::vector<int> rows;
    const Node* node = Find(parent.siblingAtColumn(0));
    if (node == nullptr)
        return rows;
    for (const auto& child : node->kept) {
        if (child->open)
            rows.push_back(child->index.row());
    }
    return rows;
}

TreeRows::Siblings TreeRows::siblingsFrom(int row) const {
    const QModelIndex first = indexAt(row);
    if (!first.isValid())
        return {};
    const Node* parent = Find(first.parent());
    int last = parent->children - 1;
    for (const auto& child : parent->kept) {
        if (child->open && child->index.row() >= first.row()) {
            // The open item ends the run but is part of it, since its children come after its own
            // row. With 5 children and child 1 open, a run from child 0 has 2 rows and one from
            // child 2 has 3.
            last = child->index.row();
            break;
        }
    }
    return {first.parent(), first.row(), last - first.row() + 1};
}

void TreeRows::Recount(Node* node) {
    // Erasing a lost item's node drops everything kept below it as well.
    node->kept.erase(std::remove_if(node->kept.begin(), node->kept.end(),
                                    [](const auto& kept) { return !kept->index.isValid(); }),
                     node->kept.end());
    // Moves can change the order of siblings, and the searches need it by row.
    std::sort(node->kept.begin(), node->kept.end(),
              [](const auto& a, const auto& b) { return a->index.row() < b->index.row(); });
    node->children = model_ != nullptr ? model_->rowCount(node->index) : 0;
    for (const auto& child : node->kept)
        Recount(child.get());
    // Comes after the children are recounted, as it reads their totals.
    Sum(node);
}

void TreeRows::recount(const QModelIndex& parent) {
    Node* node = Find(parent.siblingAtColumn(0));
    // A parent without a node has no cached count to refresh.
    if (node == nullptr && parent != root_->index)
        return;
    if (node == nullptr)
        node = root_.get();
    Recount(node);
    // Recount has already summed the node itself, so only its ancestors remain.
    Update(node->parent);
}

void TreeRows::recountAll() {
    Recount(root_.get());
}

}  // namespace platform::kit
