#pragma once
// A panel that slides out beside an edge of its window. Opening and closing post the will/did
// notifications with the drawer as object.

#include <QFrame>
#include <QPointer>

namespace platform::kit {

inline const QString kDrawerWillOpenNotification = QStringLiteral("DrawerWillOpenNotification");
inline const QString kDrawerDidOpenNotification = QStringLiteral("DrawerDidOpenNotification");
inline const QString kDrawerWillCloseNotification = QStringLiteral("DrawerWillCloseNotification");
inline const QString kDrawerDidCloseNotification = QStringLiteral("DrawerDidCloseNotification");

class Drawer : public QFrame {
  public:
    enum class Edge { Left, Right, Top, Bottom };
    enum class State { Closed, Open };

    Drawer(QWidget* window, Edge edge);

    Edge edge() const { return edge_; }
    void setEdge(Edge edge);
    State state() const { return state_; }
    void open();
    void close();
    void toggle();
    // The drawer's content; its size is kept across openings.
    void setContentView(QWidget* content);
    QWidget* contentView() const { return content_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Place();

    QWidget* window_;
    Edge edge_;
    State state_ = State::Closed;
    QPointer<QWidget> content_;
};

}  // namespace platform::kit
