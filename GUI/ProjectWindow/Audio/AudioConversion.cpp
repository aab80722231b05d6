// The Convert button of the audio windows: the selected tracks' files into AIFF, WAV or MP3
// files the user keeps. AIFF and WAV are written by the audio converter on a worker with the
// process-progress sheet; MP3 by the window's MP3 encoder.

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Engine/Audio/AudioBMP_Mgr.h"
#include "GUI/ProjectWindow/Audio/ConversionNames.h"
#include "GUI/ProjectWindow/Audio/Mp3EncoderWindowController.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Panels/FilePanelDialog.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"

namespace gui {

using platform::kit::Notification;
using platform::kit::PopUpButton;
using platform::kit::Sheet;
using platform::kit::TableView;

namespace {

// The items of the two type pop-ups, in index order.
const QStringList& ConversionTypes() {
    // An item's index is its link to the pop-ups, read in both directions: the save panel looks a
    // type up to select its item, and the two pop-up actions turn the selected index back into a
    // type. The pop-ups' items must keep this order. The first entry is also the type a folder
    // conversion falls back on.
    static const QStringList types{QStringLiteral("aif"), QStringLiteral("wav"),
                                   QStringLiteral("mp3")};
    return types;
}

// The extensions a typed name may keep for a type; any other gets the type added.
QStringList NamesOfType(const QString& type) {
    return type == QLatin1String("aif") ? QStringList{type, QStringLiteral("aiff")}
                                        : QStringList{type};
}

// Gives an empty string when there is no list, no node at the row or no path for the node, and the
// callers take that as nothing to convert. The row must be a real one: the cast would turn -1 into
// 4294967295.
QString SourcePath(FS_List* list, int row) {
    FS_Node* node = list != nullptr ? NodeAtIndex(list, static_cast<uint32_t>(row)) : nullptr;
    const char* path = node != nullptr ? GetFullPathNameNode(node) : nullptr;
    return path != nullptr ? platform::kit::pathText(path) : QString();
}

}  // namespace

// One selected track asks for a file name, several ask for a folder. Both ways meet again in
// StartConversion.
void BaseLayoutWinCtlr::convert(QObject* /*sender*/) {
    auto* table = outlet<TableView>(QStringLiteral("audioLayoutView"));
    if (table == nullptr || table->numberOfSelectedRows() == 0)
        return;
    ALStopAudioPlaying();
    if (table->numberOfSelectedRows() == 1)
        convertOneFileSaveMenu();
    else
        convertMultipleFilesOpenMenu();
}

void BaseLayoutWinCtlr::DeselectAudioRows() {
    if (auto* table = outlet<TableView>(QStringLiteral("audioLayoutView")))
        for (int row : table->selectedRowIndexes())
            table->deselectRow(row);
}

// Relies on convert having found the table and exactly one selected row, as neither is checked
// again here.
void BaseLayoutWinCtlr::convertOneFileSaveMenu() {
    auto* table = outlet<TableView>(QStringLiteral("audioLayoutView"));
    AudioListModel* model = audioModel();
    const QString source =
        SourcePath(model != nullptr ? model->listData() : nullptr, table->selectedRow());
    // Only after the path is read, since the selected row is what leads to it. From here on the
    // path alone stands for the track.
    DeselectAudioRows();
    if (source.isEmpty())
        return;
    // The panel is made once and kept, so everything that depends on the track is set again below
    // on each run.
    if (convertAudioSavePanel == nullptr) {
        convertAudioSavePanel = std::make_unique<platform::kit::SavePanel>();
        // Qt::Dialog has to be passed along: setParent given a parent alone would clear the window
        // flags and turn the dialog into a plain child widget.
        convertAudioSavePanel->dialog()->setParent(window(), Qt::Dialog);
        convertAudioSavePanel->setAccessoryView(outlet<QWidget>(QStringLiteral("accessoryView")));
    }
    platform::kit::SavePanel& panel = *convertAudioSavePanel;
    const QString type = defaultConversionType(source);
    panel.setRequiredFileType(type);
    panel.setAllowedFileTypes(NamesOfType(type));
    // Keeps the pop-up in step with the panel's type: "wav" selects item 1. A type outside the
    // list would give -1.
    if (auto* popUp = outlet<PopUpButton>(QStringLiteral("accessoryButton")))
        popUp->selectItemAtIndex(static_cast<int>(ConversionTypes().indexOf(type)));
    panel.setTitle(GuiString(GuiKey("Convert Single Track Menu")));
    panel.setDirectory(QDir::homePath());
    // Only the last extension is replaced: "live.take2.wav" is offered as "live.take2.aif" when
    // the type is "aif".
    panel.setNameFieldStringValue(
        QStringLiteral("%1.%2").arg(QFileInfo(source).completeBaseName(), type));
    panel.beginSheetForDirectory(window(), [this, source](int returnCode) {
        savePanelDidEndReturnCodeContextInfo(returnCode, source);
    });
}

// The panel's type and the extension of the name typed so far follow the pop-up.
void BaseLayoutWinCtlr::saveAsFileType(QObject* sender) {
    // A sender that is no pop-up gives -1 and is turned away by the same range check as a pop-up
    // with nothing selected.
    auto* popUp = dynamic_cast<PopUpButton*>(sender);
    const int index = popUp != nullptr ? popUp->indexOfSelectedItem() : -1;
    if (convertAudioSavePanel == nullptr || index < 0 || index >= ConversionTypes().size())
        return;
    platform::kit::SavePanel& panel = *convertAudioSavePanel;
    const QString type = ConversionTypes()[index];
    panel.setRequiredFileType(type);
    panel.setAllowedFileTypes(NamesOfType(type));
    // An empty name is left alone, or the field would be filled with a bare ".wav". Any folder in
    // the typed path is dropped, so only the file name goes back into the field.
    const QStringList typed = panel.dialog()->typedPaths();
    if (!typed.isEmpty() && !typed.first().isEmpty())
        panel.setNameFieldStringValue(
            QStringLiteral("%1.%2").arg(QFileInfo(typed.first()).completeBaseName(), type));
}

// Only the type is noted here, as no names are typed in the folder panel. The destinations are
// worked out once the panel is confirmed.
void BaseLayoutWinCtlr::saveFilesAsType(QObject* sender) {
    auto* popUp = dynamic_cast<PopUpButton*>(sender);
    const int index = popUp != nullptr ? popUp->indexOfSelectedItem() : -1;
    if (convertAudioOpenPanel != nullptr && index >= 0 && index < ConversionTypes().size())
        convertAudioOpenPanel->setRequiredFileType(ConversionTypes()[index]);
}

void BaseLayoutWinCtlr::savePanelDidEndReturnCodeContextInfo(int returnCode,
                                                             const QString& source) {
    if (returnCode != platform::kit::kOKButton || convertAudioSavePanel == nullptr ||
        convertAudioSavePanel->filename().isEmpty())
        return;
    // The type is taken from the panel and not from the default, because saveAsFileType may have
    // changed it while the panel was open. A single track travels as a map of one entry, so both
    // ways share the same start.
    StartConversion({{source, convertAudioSavePanel->filename()}},
                    convertAudioSavePanel->requiredFileType());
}

void BaseLayoutWinCtlr::convertMultipleFilesOpenMenu() {
    if (convertAudioOpenPanel == nullptr) {
        convertAudioOpenPanel = std::make_unique<platform::kit::OpenPanel>();
        convertAudioOpenPanel->dialog()->setParent(window(), Qt::Dialog);
        convertAudioOpenPanel->setCanChooseFiles(false);
        convertAudioOpenPanel->setCanChooseDirectories(true);
        convertAudioOpenPanel->setAllowsMultipleSelection(false);
        convertAudioOpenPanel->setAccessoryView(
            outlet<QWidget>(QStringLiteral("accessoryFolderView")));
    }
    platform::kit::OpenPanel& panel = *convertAudioOpenPanel;
    panel.setTitle(GuiString(GuiKey("Convert Multiple Tracks Menu")));
    panel.setDirectory(QDir::homePath());
    panel.setNameFieldStringValue(QString());
    // No rows or paths are captured, unlike for a single track: the selection is left standing and
    // read when the panel ends.
    panel.beginSheetForDirectory(window(), [this](int returnCode) {
        openMultipleConvertDidEndReturnCodeContextInfo(returnCode);
    });
}

void BaseLayoutWinCtlr::openMultipleConvertDidEndReturnCodeContextInfo(int returnCode) {
    auto* table = outlet<TableView>(QStringLiteral("audioLayoutView"));
    AudioListModel* model = audioModel();
    if (returnCode != platform::kit::kOKButton || convertAudioOpenPanel == nullptr ||
        convertAudioOpenPanel->filename().isEmpty() || table == nullptr || model == nullptr)
        return;
    const QString folder = convertAudioOpenPanel->filename();
    // Opening the panel sets no type, so it can still be empty if the pop-up was never used; "aif"
    // is then taken.
    QString type = convertAudioOpenPanel->requiredFileType();
    if (type.isEmpty())
        type = ConversionTypes().first();
    QStringList sources;
    QList<int> rows = table->selectedRowIndexes();
    // Puts the sources in list order whatever order the table reports: rows 7, 2, 5 are handed on
    // as 2, 5, 7.
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        if (const QString source = SourcePath(model->listData(), row); !source.isEmpty())
            sources << source;
    // Keyed by source, so a file that stands in several selected rows is converted once, to the
    // destination paired with it last. The map also orders the work by path and no longer by row.
    std::map<QString, QString> conversionMap;
    for (const auto& [source, destination] : conversionDestinations(sources, folder, type))
        conversionMap[source] = destination;
    StartConversion(conversionMap, type);
}

// MP3 goes to the encoder, whose end is reported to ALMP3ConvertFinished. The other types run on a
// worker started here and end in FinishConversion. An empty map opens no sheet.
void BaseLayoutWinCtlr::StartConversion(const std::map<QString, QString>& conversionMap,
                                        const QString& type) {
    if (conversionMap.empty())
        return;
    if (type == QLatin1String("mp3")) {
        mp3EncoderCtrl->startEncodingFileForAudioConversionWindow(conversionMap, window());
        return;
    }
    std::map<std::string, std::string> files;
    for (const auto& [source, destination] : conversionMap)
        files[platform::kit::nativePathString(source)] =
            platform::kit::nativePathString(destination);
    // Must be cleared before the worker starts: the converter is given the address of this flag,
    // and one left set by an earlier run would reach the new one.
    cancelConvert = false;
    auto* sheet = outlet<QDialog>(QStringLiteral("PSWindow"));
    auto* cancel = outlet<QPushButton>(QStringLiteral("PSImageCancelButton"));
    outlet<QProgressBar>(QStringLiteral("PSprogressBar"))->setRange(0, 100);
    outlet<QProgressBar>(QStringLiteral("PSprogressBar"))->setValue(0);
    outlet<QLabel>(QStringLiteral("PSTitleField"))->clear();
    outlet<QLabel>(QStringLiteral("PStextField"))->clear();
    cancel->show();
    // Cancel stays disabled until the sheet is up. If the sheet cannot begin, the method leaves
    // before the working state is set or a worker exists, so nothing has to be undone.
    cancel->setEnabled(false);
    if (!Sheet::begin(sheet, window(), [this, sheet](int code) {
            sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
        }))
        return;
    cancel->setEnabled(true);
    // Set before the worker is started, and cleared by FinishConversion whatever the outcome.
    setWorking(Work::Conversion, true);
    platform::kit::detachThread(
        [this, files = std::move(files), alive = alive_.flag] { convertThread(files, alive); });
}

// On the worker: every change to the window is handed to the main thread.
void BaseLayoutWinCtlr::convertThread(const std::map<std::string, std::string>& files,
                                      const std::shared_ptr<bool>& alive) {
    // Wraps each hand-over to the main thread. With `wait` true the worker stops until the call
    // has run; with false it goes straight on.
    const auto onMain = [alive](std::function<void()> fn, bool wait) {
        platform::kit::performOnMainThread(
            [alive, fn = std::move(fn)] {
                // Tested on the main thread just before the call, not when it is handed over,
                // since the flag may change in between.
                if (*alive)
                    fn();
            },
            wait);
    };
    onMain(
        [this] {
            outlet<QLabel>(QStringLiteral("PSTitleField"))
                ->setText(GuiString(GuiKey("Converting Audio Track")));
        },
        true);
    // The bar moves by whole percents: a hand-over for each would only flood the loop.
    int shownPercent = -1;
    std::string shownFile;
    AudioBMP_Mgr converter(
        files,
        [&](double value, const std::string& file) {
            // With the same file, 41.2 and 41.9 both give 41 and the second is dropped. A new file
            // at the same percent still passes, so its name is shown. The start value of -1 lets
            // the first 0 through.
            const int percent = static_cast<int>(std::floor(value));
            if (percent == shownPercent && file == shownFile)
                return;
            shownPercent = percent;
            shownFile = file;
            // Does not wait, so drawing never holds up the conversion. Percent and name are
            // therefore copied into the call, as the worker's own variables move on meanwhile.
            onMain(
                [this, percent, name = platform::kit::pathText(file)] {
                    outlet<QProgressBar>(QStringLiteral("PSprogressBar"))->setValue(percent);
                    if (!name.isEmpty())
                        outlet<QLabel>(QStringLiteral("PStextField"))->setText(name);
                },
                false);
        },
        &cancelConvert);
    const AudioBMP_Mgr::Result result = converter.convertFile();
    onMain([this, result] { FinishConversion(static_cast<int>(result)); }, true);
}

// Runs on the main thread. After a cancel the sheet and its title are not touched here and no
// message is shown; only the working state and the selection are cleared.
void BaseLayoutWinCtlr::FinishConversion(int result) {
    const auto outcome = static_cast<AudioBMP_Mgr::Result>(result);
    if (outcome != AudioBMP_Mgr::Result::kCancelled) {
        if (window()->isMiniaturized())
            window()->deminiaturize();
        // The progress sheet is ended before the result sheet or the alert is opened on the same
        // window.
        Sheet::end(outlet<QDialog>(QStringLiteral("PSWindow")), 1);
        outlet<QLabel>(QStringLiteral("PSTitleField"))->clear();
    }
    setWorking(Work::Conversion, false);
    if (outcome == AudioBMP_Mgr::Result::kDone)
        ShowConversionResult();
    else if (outcome == AudioBMP_Mgr::Result::kFailed)
        ShowAlert(GuiKey("Audio Convert Failed"), GuiKey("Failed Audio Convert"));
    DeselectAudioRows();
}

// Notifications about other windows are ignored. A missing key reads as false or 0, so a
// notification without a count never reports success.
void BaseLayoutWinCtlr::ALMP3ConvertFinished(const Notification& notification) {
    if (notification.object != window())
        return;
    const bool cancelled = notification.userInfo.value(QStringLiteral("CancelKey")).toBool();
    const bool failed = notification.userInfo.value(QStringLiteral("EncodeFailKey")).toBool();
    const int encoded = notification.userInfo.value(QStringLiteral("NumEncodedKey")).toInt();
    DeselectAudioRows();
    // A failure is reported even if the run was also cancelled. A plain cancel, or a run that
    // encoded nothing without failing, ends silently.
    if (!cancelled && !failed && encoded >= 1)
        ShowConversionResult();
    else if (failed)
        ShowAlert(GuiKey("MP3 Encoding Failed"), GuiKey("Failed MP3 Encoding"));
}

// The burn's result sheet, reduced to the message: its OK only closes it.
void BaseLayoutWinCtlr::ShowConversionResult() {
    windowIsSmall = false;
    outlet<QLabel>(QStringLiteral("ASMsgField"))
        ->setText(GuiString(GuiKey("Audio Convert Success")));
    // The sheet is shared with the burn, whose error texts could otherwise still stand under the
    // success message.
    outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->clear();
    outlet<QLabel>(QStringLiteral("ASErrorMsgField"))->clear();
    auto* ok = outlet<QPushButton>(QStringLiteral("ASOkButton"));
    // Disabled while the sheet is being set up, and enabled as the last step once it has begun.
    ok->setEnabled(false);
    auto* label = outlet<QPushButton>(QStringLiteral("ASLabelSoftwareButton"));
    label->setEnabled(false);
    label->hide();
    // The flag records whether the bar is hidden and must change together with it.
    if (!verifyHidden)
        outlet<QProgressBar>(QStringLiteral("verifyProgress"))->hide();
    verifyHidden = true;
    auto* verifyCancel = outlet<QPushButton>(QStringLiteral("verifyCancelButton"));
    verifyCancel->setEnabled(false);
    verifyCancel->hide();
    auto* sheet = outlet<QDialog>(QStringLiteral("alertSheet"));
    retitleSheet(sheet, GuiString(GuiKey("Conversion Result Title")));
    Sheet::begin(sheet, window(), [this, sheet](int code) {
        sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
    });
    sheet->raise();
    sheet->activateWindow();
    ok->setEnabled(true);
}

}  // namespace gui
