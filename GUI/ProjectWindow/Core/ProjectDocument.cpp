#include "GUI/ProjectWindow/Core/ProjectDocument.h"

#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"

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

// A property list with a dictionary at its top opens, whatever keys it holds or lacks: the
// window decides what missing values mean. Anything else is refused rather than opened as an
// empty project that a save would write over the damaged file.
bool ProjectDocument::readFromData(const QByteArray& data, const QString& /*type*/) {
    auto file = std::make_shared<LayoutFileIO>(data);
    if (!file->hasDictionary())
        return false;
    layoutFile_ = std::move(file);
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
