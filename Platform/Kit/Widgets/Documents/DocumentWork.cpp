#include "Platform/Kit/Widgets/Documents/DocumentWork.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Widgets/Documents/DocumentTexts.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace platform::kit {
namespace {

constexpr double kPollSeconds = 0.1;
// The panel shows on the third poll of work still running: quick work shows nothing.
constexpr int kPollsBeforePanel = 3;

std::vector<const DocumentWork*>& Running() {
    static std::vector<const DocumentWork*> running;
    return running;
}

}  // namespace

DocumentWork::DocumentWork(const QString& text, Window* window, Work work, Finish finish)
    : text_(text), window_(window), finish_(std::move(finish)) {
    Running().push_back(this);
    poll_ = Timer::scheduled(kPollSeconds, true, [this](Timer&) { Poll(); });
    worker_ = std::jthread([this, work = std::move(work)] {
        done_ = work(cancelled_);
        // What the work made and let go (a file's bytes, a record's blocks) lies scattered in
        // this thread's arena; the freeing worker gives it back.
        askToReturnFreedMemory();
        ended_ = true;
    });
}

DocumentWork::~DocumentWork() {
    cancelled_ = true;
    if (worker_.joinable())
        worker_.join();
    if (poll_ != nullptr)
        poll_->invalidate();
    HidePanel();
    std::erase(Running(), this);
}

bool DocumentWork::anyRunning() {
    return !Running().empty();
}

void DocumentWork::Poll() {
    if (!ended_) {
        if (++polls_ == kPollsBeforePanel && !cancelled_)
            ShowPanel();
        return;
    }
    poll_->invalidate();
    // The work has returned and touches nothing of ours again; the thread's own ending is
    // not waited for.
    worker_.detach();
    HidePanel();
    std::erase(Running(), this);
    // The owner may delete this work from its finish.
    const Finish finish = std::move(finish_);
    finish(done_, cancelled_);
}

void DocumentWork::ShowPanel() {
    auto* panel =
        new QDialog(window_ != nullptr && window_->isVisible() ? window_.data() : nullptr);
    panel->setWindowTitle(text_);
    auto* label = new QLabel(text_, panel);
    auto* bar = new QProgressBar(panel);
    bar->setRange(0, 0);
    bar->setAccessibleName(text_);
    auto* cancel = new QPushButton(documentText("Cancel"), panel);
    QObject::connect(cancel, &QPushButton::clicked, panel, [this] { Cancel(); });
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(label);
    layout->addWidget(bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    panel->setMinimumWidth(360);
    panel_ = panel;
    // Hiding the panel when the work ends runs the handler too; that ending is no Cancel.
    if (panel->parentWidget() != nullptr && Sheet::begin(panel, window_, [this](int) {
            if (panel_ != nullptr)
                Cancel();
        }))
        return;
    panel->setParent(nullptr);
    // Escape and the window's close button cancel too.
    QObject::connect(panel, &QDialog::rejected, panel, [this] { Cancel(); });
    panel->show();
}

void DocumentWork::HidePanel() {
    const QPointer<QDialog> panel = panel_;
    panel_ = nullptr;
    if (panel == nullptr)
        return;
    if (Sheet::isAttached(panel))
        Sheet::end(panel, 0);
    if (panel != nullptr) {
        panel->hide();
        panel->deleteLater();
    }
}

// The panel goes at once; the worker ends at its next look at the flag.
void DocumentWork::Cancel() {
    cancelled_ = true;
    HidePanel();
}

}  // namespace platform::kit
