/*
 * Lets a drag through only when its payload offers a registered type; the drag's source is the
 * first owner found, in the order of the types passed in.
 */
#include "Platform/Kit/Widgets/Tables/DropTarget.h"

namespace platform::kit {

QObject* DraggingInfo::draggingSource(const QStringList& types) const {
    for (const QString& type : types) {
        if (QObject* owner = pasteboard_.owner(type))
            return owner;
    }
    return nullptr;
}

std::optional<DraggingInfo> acceptableDrag(const QMimeData* data, const QStringList& registered) {
    if (data == nullptr)
        return std::nullopt;
    DraggingInfo info(*data);
    if (info.draggingPasteboard().types(registered).isEmpty())
        return std::nullopt;
    return info;
}

}  // namespace platform::kit
