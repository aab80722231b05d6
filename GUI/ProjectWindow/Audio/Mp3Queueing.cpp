#include "GUI/ProjectWindow/Audio/Mp3Queueing.h"

#include <QFileInfo>
#include <QString>

#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

namespace gui {
namespace {

uint64_t EstimateOf(FS_Node* node) {
    return dataActualSizeNode(node) / 10;
}

}  // namespace

void titleForEncoding(FS_Node* node) {
    const QString source = platform::kit::pathText(GetFullPathNameNode(node));
    setDataSize(node, EstimateOf(node));
    // A tree read from a project already carries the titles: re-keying each anyway would move
    // its folder's entries once a file.
    const QByteArray title =
        platform::kit::nativePath((QFileInfo(source).completeBaseName() + QStringLiteral(".mp3")));
    if (title != GetTitleNode(node))
        SetTitleNode(node, title.constData(), true);
}

bool queueForEncoding(Mp3LayoutModel& model, FS_Node* node) {
    if (tmpFolderMgr == nullptr || !tmpFolderMgr->hasRoomFor(EstimateOf(node)))
        return false;
    titleForEncoding(node);
    model.encodeNodeDict().insert_or_assign(node, QString());
    model.nodesToEncodeArray().push_back(node);
    return true;
}

}  // namespace gui
