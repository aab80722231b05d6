#include "Platform/Kit/Widgets/Windows/WindowController.h"

#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"

namespace platform::kit {

WindowController::WindowController(QString layoutName) : layoutName_(std::move(layoutName)) {}

WindowController::~WindowController() {
    if (window_ != nullptr)
        window_->setDelegate(nullptr);
}

Window* WindowController::window() {
    if (window_ == nullptr) {
        window_ = LayoutRegistry::shared().build(layoutName_, *this);
        if (window_ == nullptr)
            return nullptr;
        window_->setDelegate(this);
        awakeFromNib();
    }
    return window_.get();
}

void WindowController::showWindow() {
    if (Window* w = window())
        w->makeKeyAndOrderFront();
}

void WindowController::addAction(const QString& name, Action action) {
    actions_.insert_or_assign(name, std::move(action));
}

Action WindowController::action(const QString& name) {
    // Looked up at the time of the click, so that actions added after building still count.
    return [this, name](QObject* sender) {
        const auto it = actions_.find(name);
        if (it != actions_.end())
            it->second(sender);
    };
}

bool WindowController::windowShouldClose(Window&) {
    return document_ == nullptr || document_->shouldCloseWindowController(*this);
}

void WindowController::windowWillClose(Window&) {
    if (document_ != nullptr)
        document_->windowControllerWillClose(*this);
}

void WindowController::windowDidBecomeKey(Window&) {
    if (document_ != nullptr)
        DocumentController::shared().noteActivated(document_);
}

}  // namespace platform::kit
