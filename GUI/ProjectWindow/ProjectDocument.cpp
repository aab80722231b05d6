#include "GUI/ProjectWindow/ProjectDocument.h"

#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"

namespace gui {

ProjectDocument::ProjectDocument(WindowFactory makeWindow) : makeWindow_(std::move(makeWindow)) {}

ProjectDocument::~ProjectDocument() = default;

void ProjectDocument::makeWindowControllers() {
    std::unique_ptr<BaseLayoutWinCtlr> controller = makeWindow_();
    if (controller == nullptr)
        return;
    if (layoutFile_ != nullptr)
        controller->setLayoutFile(layoutFile_);
    addWindowController(std::move(controller));
}

// Any data opens: a record that holds no dictionary answers every getter as absent, and the
// window decides what missing values mean.
bool ProjectDocument::readFromData(const QByteArray& data, const QString& /*type*/) {
    layoutFile_ = std::make_shared<LayoutFileIO>(data);
    return true;
}

// Every save starts from an empty record, which the document keeps: a key the window does
// not write again is gone from the file.
std::optional<QByteArray> ProjectDocument::dataOfType(const QString& /*type*/) {
    BaseLayoutWinCtlr* controller = projectWindow();
    layoutFile_ = std::make_shared<LayoutFileIO>();
    if (controller == nullptr)
        return std::nullopt;
    controller->saveLayout(*layoutFile_);
    return layoutFile_->XMLData();
}

bool ProjectDocument::canClose() {
    for (const auto& controller : windowControllers())
        if (const auto* project = dynamic_cast<const BaseLayoutWinCtlr*>(controller.get()))
            if (project->isBusy())
                return false;
    return true;
}

BaseLayoutWinCtlr* ProjectDocument::projectWindow() const {
    const auto& controllers = windowControllers();
    return controllers.empty() ? nullptr
                               : dynamic_cast<BaseLayoutWinCtlr*>(controllers.front().get());
}

}  // namespace gui
