/*
 * Opens the burn log in the desktop's viewer and deletes it on request. Viewing first makes a
 * missing log as an empty file, so that there is something to open. Failures of either command end
 * in Tell, which writes a diagnostic line and shows an alert.
 */
#include "GUI/Shell/BurnLogFile.h"

#include <QFile>
#include <QFileInfo>

#include "Base/Diagnostics.h"
#include "GUI/BurnLog/BurnLogPath.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Workspace/Workspace.h"

namespace gui {
namespace {

// Empty when it was made; else why not.
QString CreateEmpty(const QString& path) {
    QString error;
    if (!makeBurnLogFolder(&error))
        return error;
    QFile file(path);
    // Append keeps WriteOnly from truncating: if a log has appeared since the caller looked, its
    // text survives.
    return file.open(QIODevice::WriteOnly | QIODevice::Append) ? QString() : file.errorString();
}

// The menu's command did nothing the user can see: said, with where the log is.
void Tell(const char* titleKey, const QString& why, const QString& log) {
    engine::DiagLine("burn log %s: %s", qPrintable(log), qPrintable(why));
    platform::kit::Alert::showFreeStanding(
        platform::kit::AlertStyle::Warning, GuiString(titleKey),
        platform::kit::format(GuiString(GuiKey("Burn Log Is At")), why, log), {});
}

}  // namespace

QString BurnLogFile::path() {
    return burnLogPath();
}

void BurnLogFile::view() {
    const QString log = path();
    if (!QFileInfo::exists(log)) {
        if (const QString error = CreateEmpty(log); !error.isEmpty()) {
            Tell(GuiKey("Burn Log Not Shown"), error, log);
            return;
        }
    }
    if (!platform::kit::Workspace::openFile(log))
        Tell(GuiKey("Burn Log Not Shown"), GuiString(GuiKey("Burn Log No Viewer")), log);
}

void BurnLogFile::clear() {
    const QString log = path();
    QFile file(log);
    // A missing log counts as cleared and raises no alert. The file is removed rather than
    // emptied; the next view makes it anew.
    if (QFileInfo::exists(log) && !file.remove())
        Tell(GuiKey("Burn Log Not Cleared"), file.errorString(), log);
}

}  // namespace gui
