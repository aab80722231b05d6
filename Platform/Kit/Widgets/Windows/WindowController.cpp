#include "Platform/Kit/Widgets/Windows/WindowController.h"

#include <algorithm>

#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Documents/DocumentTexts.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"

namespace platform::kit {
namespace {

// Window controllers live on the main thread only. Never destroyed: a controller may outlive
// static destruction.
std::vector<WindowController*>& Living() {
    static auto* controllers = new std::vector<WindowController*>;
    return *controllers;
}

}  // namespace

WindowController::WindowController(QString layoutName) : layoutName_(std::move(layoutName)) {
    Living().push_back(this);
}

WindowController::~WindowController() {
    std::erase(Living(), this);
    if (window_ != nullptr)
        window_->setDelegate(nullptr);
}

const std::vector<WindowController*>& WindowController::living() {
    return Living();
}

bool WindowController::canClose() {
    return document_ == nullptr || document_->canClose();
}

bool WindowController::stopWorkForQuit(std::function<void()> /*stopped*/) {
    return false;
}

QString WindowController::busyReason() const {
    if (document_ != nullptr)
        return document_->busyReason();
    const QString title = window_ != nullptr ? window_->windowTitle() : layoutName_;
    return documentText("\"%@\" is still at work. Wait until it has finished, or stop it.",
                        {title});
}

void WindowController::showBusyReason() {
    if (document_ != nullptr) {
        document_->showBusyReason();
        return;
    }
    Alert::tellAtOnce(window_.get(), AlertStyle::Warning,
                      documentText("The application cannot quit while a window is at work."),
                      busyReason());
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

bool WindowController::windowCloseWaitsForSheet(Window&) {
    return document_ != nullptr && document_->closeOnceWritten();
}

void WindowController::windowDidBecomeKey(Window&) {
    if (document_ != nullptr)
        DocumentController::shared().noteActivated(document_);
}

}  // namespace platform::kit
