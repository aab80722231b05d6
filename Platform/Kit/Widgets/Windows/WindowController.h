#pragma once
// The owner of one window built from a named layout: outlets by name, actions by name, and
// the window's delegate calls, which subclasses override.

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace platform::kit {

class Document;

class WindowController : public WindowDelegate {
  public:
    explicit WindowController(QString layoutName);
    ~WindowController() override;
    WindowController(const WindowController&) = delete;
    WindowController& operator=(const WindowController&) = delete;

    const QString& layoutName() const { return layoutName_; }
    // Names another layout; ignored once the window was built.
    void setLayoutName(const QString& name) {
        if (window_ == nullptr)
            layoutName_ = name;
    }
    // Builds the window on first use, then calls awakeFromNib(); null for an unknown layout.
    Window* window();
    bool isWindowLoaded() const { return window_ != nullptr; }
    void showWindow();
    virtual void awakeFromNib() {}

    // The widget (or the window itself) named `name` with type T; null when there is none.
    template <class T>
    T* outlet(const QString& name) {
        Window* w = window();
        if (w == nullptr)
            return nullptr;
        if (w->objectName() == name)
            return dynamic_cast<T*>(static_cast<QObject*>(w));
        return dynamic_cast<T*>(w->findChild<QObject*>(name));
    }

    // Layout builders connect controls to these names; an unknown name does nothing.
    void addAction(const QString& name, Action action);
    Action action(const QString& name);
    bool hasAction(const QString& name) const { return actions_.count(name) != 0; }

    Document* document() const { return document_; }
    void setDocument(Document* document) { document_ = document; }

    // Whether the window may close now (the quit review asks every window, not only
    // documents). A window at work answers false and says why in busyReason(); a document's
    // windows answer for their document.
    virtual bool canClose();
    virtual QString busyReason() const;
    // Asked by a quit while the window is at work. A window whose work can be given up gives
    // it up and answers true; `stopped` then runs once, in a later turn, when nothing is at
    // work any more (a later call replaces it). False: the work goes on, and the quit says why.
    virtual bool stopWorkForQuit(std::function<void()> stopped);
    // Shows busyReason() at once: on the window, or free-standing while it has a sheet.
    void showBusyReason();
    // Every window controller alive, oldest first.
    static const std::vector<WindowController*>& living();

    // A document's window refuses to close while the document says so, and asks to save
    // an edited document first.
    bool windowShouldClose(Window& window) override;
    void windowWillClose(Window& window) override;
    // A document's window closed under the sheet of its save closes when the save ended.
    bool windowCloseWaitsForSheet(Window& window) override;
    void windowDidBecomeKey(Window& window) override;

  private:
    QString layoutName_;
    std::unique_ptr<Window> window_;
    std::map<QString, Action> actions_;
    Document* document_ = nullptr;
};

}  // namespace platform::kit
