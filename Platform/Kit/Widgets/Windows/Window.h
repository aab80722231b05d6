#pragma once
// A top-level window as the windows' code sees it: frames in bottom-left screen coordinates,
// a delegate asked before closing and told about key status and resizes, one sheet at most.

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace platform::kit {

class Window;

class WindowDelegate {
  public:
    virtual ~WindowDelegate() = default;
    virtual bool windowShouldClose(Window&) { return true; }
    virtual void windowWillClose(Window&) {}
    // A close refused because a sheet is up; true when the window closes once the sheet
    // ends, false when the close is refused outright (and the sheet is pointed at).
    virtual bool windowCloseWaitsForSheet(Window&) { return false; }
    virtual void windowDidBecomeKey(Window&) {}
    // The size the window may take when the user resizes it to `proposed`.
    virtual QSize windowWillResizeToSize(Window&, QSize proposed) { return proposed; }
};

class Window : public QWidget {
  public:
    explicit Window(QWidget* parent = nullptr);

    void setDelegate(WindowDelegate* delegate) { delegate_ = delegate; }
    WindowDelegate* delegate() const { return delegate_; }

    void center();
    void makeKeyAndOrderFront();
    void orderOut();
    // Asks the delegate first, as the close button does; true when the window closed.
    bool performClose();

    // The frame with its origin at the bottom-left corner, y growing upwards from the bottom
    // edge of the window's screen.
    QRect frame() const;
    void setFrameTopLeftPoint(QPoint topLeft);

    // Resizes from code, as the window's own frame change: the delegate is not asked (it
    // judges the user's resizes).
    void setFrameSize(QSize size);
    // While the delegate is asked about a resize: the size the window had before it.
    QSize sizeBeforeResize() const { return sizeBeforeResize_; }

    // The sheet shown on this window, null when none.
    QDialog* attachedSheet() const { return sheet_; }
    void setAttachedSheet(QDialog* sheet) { sheet_ = sheet; }

    void miniaturize();
    void deminiaturize();
    bool isMiniaturized() const { return isMinimized(); }
    void setZoomButtonEnabled(bool enabled);

    // The title's modified mark.
    void setDocumentEdited(bool edited) { setWindowModified(edited); }
    // Sets the title, elided in the middle to what a title bar can show; a "[*]" is added so
    // that the modified mark can show.
    void setTitle(const QString& title);

    // A panel or a window of no document: Escape and Ctrl+W close it as its close button does.
    void setClosesOnEscape(bool closes) { closesOnEscape_ = closes; }

  protected:
    // Tab follows the layout as it stands, top-left to bottom-right, whatever the order the
    // widgets were made or shown in.
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QRect ScreenGeometry() const;

    WindowDelegate* delegate_ = nullptr;
    QPointer<QDialog> sheet_;
    bool resizing_ = false;
    QSize sizeBeforeResize_;
    QSize codeSize_;  // the size setFrameSize asked for, until its resize arrives
    bool resizedByCode_ = false;
    bool closesOnEscape_ = false;
};

}  // namespace platform::kit
