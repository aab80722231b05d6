#pragma once
// Where the project kinds become document types. Each kind is registered by its type name
// with its one file extension; a kind is registered only once its window exists, so that no
// type is offered that cannot open.

#include <QString>
#include <QStringList>

#include <memory>

#include "Platform/Kit/Widgets/Documents/DocumentController.h"

namespace gui {

// The extensions of a type name ("Data CD" -> "qmdata"); empty for a name that is no kind.
QStringList documentTypeExtensions(const QString& typeName);

// Registers `typeName` with its extensions; documents are made as `Doc`.
template <class Doc>
void registerDocumentType(const QString& typeName) {
    platform::kit::DocumentController::shared().registerType(
        typeName, documentTypeExtensions(typeName),
        [] { return std::unique_ptr<platform::kit::Document>(std::make_unique<Doc>()); });
}

// Called once at launch, before any document opens: registers every kind whose window exists.
void registerProjectDocumentTypes();

}  // namespace gui
