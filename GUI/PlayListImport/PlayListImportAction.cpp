#include "GUI/PlayListImport/PlayListImportAction.h"

#include "GUI/PlayListImport/PlayListDocument.h"
#include "GUI/PlayListImport/PlayListImport.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"

namespace gui {

void importPlaylist() {
    platform::kit::OpenPanel panel;
    panel.setAllowedFileTypes({QStringLiteral("txt"), QStringLiteral("xml")});
    panel.setCanChooseFiles(true);
    panel.setCanChooseDirectories(false);
    panel.setAllowsMultipleSelection(false);
    if (panel.runModal() != platform::kit::kOKButton)
        return;
    importPlayListFile(panel.filename());
}

void importPlayListFile(const QString& path) {
    std::optional<PlayList> playList;
    switch (playListFormatOf(path)) {
        case PlayListFormat::Text:
            playList = parseTXTPlaylist(path);
            break;
        case PlayListFormat::Xml:
            playList = parseXMLPlaylist(path);
            break;
        case PlayListFormat::None:
            return;
    }
    if (!playList) {
        platform::kit::Alert::runModal(platform::kit::AlertStyle::Informational,
                                       GuiString(GuiKey("Invalid Playlist")),
                                       GuiString(GuiKey("Not A Valid Playlist!")),
                                       {GuiString(GuiKey("OK"))});
        return;
    }
    platform::kit::Document* document =
        platform::kit::DocumentController::shared().openUntitledDocumentOfType(
            QStringLiteral("Audio CD"), true);
    if (auto* audio = dynamic_cast<PlayListDocument*>(document))
        audio->loadPlayList(*playList);
}

}  // namespace gui
