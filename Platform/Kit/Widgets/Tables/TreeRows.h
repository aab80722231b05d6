#pragma once
// The visible rows of a tree model, counted from its expanded items alone: the row of an
// index, and the index at a row, are found by walking the expanded items, never the rows.
// An open folder of a million items costs its child count, not a record per row.

#include <QPersistentModelIndex>

#include <memory>
#include <vector>

class QAbstractItemModel;

namespace platform::kit {

class TreeRows {
  public:
    explicit TreeRows(const QAbstractItemModel* model = nullptr);
    ~TreeRows();

    // Everything collapsed, under `root`.
    void reset(const QAbstractItemModel* model, const QModelIndex& root = {});

    int count() const;
    // The column-0 index of a visible row; invalid past the rows.
    QModelIndex indexAt(int row) const;
    // The visible row of an index; -1 when an ancestor is collapsed or it is not below the root.
    int rowOf(const QModelIndex& index) const;
    // 0 for the root's children.
    int levelOf(const QModelIndex& index) const;

    bool isExpanded(const QModelIndex& index) const;
    // False when nothing changed. An item may be expanded below a collapsed one; it shows
    // open once its ancestors are.
    bool expand(const QModelIndex& index);
    bool collapse(const QModelIndex& index);
    // Every expanded item, parents before children.
    std::vector<QModelIndex> expanded() const;
    // The rows, below `parent`, of its expanded children, in order.
    std::vector<int> expandedChildRows(const QModelIndex& parent) const;

    // Visible rows from `row` on that are siblings with no open item between them: their
    // parent, the first one's row in it, and how many. Used to turn a band of rows into
    // selection ranges without visiting each row.
    struct Siblings {
        QModelIndex parent;
        int first = 0;
        int count = 0;
    };
    Siblings siblingsFrom(int row) const;

    // After rows were inserted or removed under `parent`, or moved anywhere (`parent`
    // invalid with `all`): child counts are read again and lost items dropped.
    void recount(const QModelIndex& parent);
    void recountAll();

  private:
    struct Node;
    Node* Find(const QModelIndex& index) const;
    Node* Make(const QModelIndex& index);
    // The rows below `node`, from its child count and its open children's.
    static void Sum(Node* node);
    static void Update(Node* node);
    void Prune(Node* node);
    int RowIn(const Node* node, int childRow) const;
    int StartOf(const Node* node) const;
    void Recount(Node* node);

    const QAbstractItemModel* model_ = nullptr;
    std::unique_ptr<Node> root_;
};

}  // namespace platform::kit
