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

bool ProjectDocument::readFromData(const QByteArray& data, const QString& /*type*/) {
    auto record = std::make_shared<LayoutFileIO>(data);
    if (!record->XMLData())
        return false;
    layoutFile_ = std::move(record);
    return true;
}

std::optional<QByteArray> ProjectDocument::dataOfType(const QString& /*type*/) {
    BaseLayoutWinCtlr* controller = projectWindow();
    if (controller == nullptr)
        return std::nullopt;
    LayoutFileIO record;
    controller->saveLayout(record);
    return record.XMLData();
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
